// Finding the help file beside the program or in an installed program's share folder.
#include "testmain.h"

#include "helpfile.h"

using namespace Qt::StringLiterals;

class TestHelpFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locate_data();
    void locate();
    void runningProgram();
};

// The help file is the program's path with its extension replaced by .html; failing that, a
// program in a bin folder uses share/doc/ordovix/ordovix.html beside that bin.
void TestHelpFile::locate_data()
{
    // Paths are relative to a fresh temporary folder; "" means no help.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");

    const QString installed = u"usr/share/doc/ordovix/ordovix.html"_s;
    QTest::newRow("beside a program without extension")
        << u"build/ordovix"_s << QStringList{u"build/ordovix.html"_s} << QStringList{} << u"build/ordovix.html"_s;
    // With both names present, the extension is replaced, not added to: ordovix.bin gives
    // ordovix.html.
    QTest::newRow("extension replaced")
        << u"build/ordovix.bin"_s << QStringList{u"build/ordovix.html"_s, u"build/ordovix.bin.html"_s}
        << QStringList{} << u"build/ordovix.html"_s;
    QTest::newRow("dots in the folder are no extension")
        << u"v4.6/ordovix"_s << QStringList{u"v4.6/ordovix.html"_s} << QStringList{} << u"v4.6/ordovix.html"_s;
    // A name that is a leading dot and a word has no extension to replace.
    QTest::newRow("hidden program name keeps its dot")
        << u"build/.ordovix"_s << QStringList{u"build/.ordovix.html"_s} << QStringList{} << u"build/.ordovix.html"_s;
    QTest::newRow("renamed program finds its own name")
        << u"build/sync"_s << QStringList{u"build/ordovix.html"_s, u"build/sync.html"_s} << QStringList{}
        << u"build/sync.html"_s;
    QTest::newRow("installed")
        << u"usr/bin/ordovix"_s << QStringList{installed} << QStringList{} << installed;
    // The installed file keeps the package's name, whatever the program is called.
    QTest::newRow("installed, renamed program still finds the package's help")
        << u"usr/bin/ordovix-4"_s << QStringList{installed} << QStringList{} << installed;
    QTest::newRow("beside the program wins over installed")
        << u"usr/bin/ordovix"_s << QStringList{u"usr/bin/ordovix.html"_s, installed} << QStringList{}
        << u"usr/bin/ordovix.html"_s;
    // The share path is tried only when the program lies in a folder named bin.
    QTest::newRow("share folder only beside a bin folder")
        << u"usr/lib/ordovix"_s << QStringList{installed} << QStringList{} << QString();
    QTest::newRow("absent") << u"usr/bin/ordovix"_s << QStringList{} << QStringList{} << QString();
    // Only regular files count; folders with the help file's names are passed over.
    QTest::newRow("a folder of that name is no help")
        << u"usr/bin/ordovix"_s << QStringList{} << QStringList{u"usr/bin/ordovix.html"_s, installed} << QString();
    QTest::newRow("empty program path") << QString() << QStringList{installed} << QStringList{} << QString();
}

void TestHelpFile::locate()
{
    QFETCH(QString, program);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    // An empty program path creates no program file, and locate is then called with an empty
    // string.
    if (!program.isEmpty()) {
        QVERIFY(dir.mkpath(QFileInfo(program).path()));
        QFile exe(dir.filePath(program));
        QVERIFY(exe.open(QIODevice::WriteOnly));
    }
    for (const QString &file : std::as_const(files)) {
        QVERIFY(dir.mkpath(QFileInfo(file).path()));
        QFile help(dir.filePath(file));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write("<html></html>");
    }
    for (const QString &folder : std::as_const(folders))
        QVERIFY(dir.mkpath(folder));

    // Absolute paths inside the temporary folder go in and must come out.
    const QString found = HelpFile::locate(program.isEmpty() ? QString() : dir.filePath(program));
    QCOMPARE(found, expected.isEmpty() ? QString() : dir.filePath(expected));
}

// The test program itself has no help beside it.
void TestHelpFile::runningProgram()
{
    // Without an argument locate starts from the running test program.
    QCOMPARE(HelpFile::locate(), QString());
    const QString beside = QCoreApplication::applicationFilePath() + u".html"_s;
    QFile help(beside);
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    const QString found = HelpFile::locate();
    // Removed before the compare, so a failure leaves nothing beside the program.
    help.remove();
    QCOMPARE(found, beside);
}

ORDOVIX_TEST_MAIN(TestHelpFile)
#include "tst_helpfile.moc"
