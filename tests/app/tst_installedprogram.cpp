// The program as `cmake --install` lays it out (DESTDIR inside the build tree, prefix
// /usr): started from there, with nothing of the build tree on its paths, it runs a
// batch job on real folders and leaves its protocol, and it finds its installed help.

#include "helpfile.h"
#include "localfilesystem.h"
#include "memorysettingstarget.h"
#include "messagetable.h"
#include "programversion.h"
#include "programrunner.h"
#include "rtftext.h"
#include "settingsfile.h"
#include "testmain.h"
#include "treefixture.h"

using namespace Qt::StringLiterals;

class TestInstalledProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void layout();
    void runsBatchJob_data();
    void runsBatchJob();
};

namespace {

QString installed(const QString &relative)
{
    return QStringLiteral(ORDOVIX_DESTDIR) + u"/usr/"_s + relative;
}

QString str(const QByteArray &path)
{
    return QFile::decodeName(path);
}

} // namespace

void TestInstalledProgram::initTestCase()
{
    QVERIFY2(QFileInfo(installed(u"bin/ordovix"_s)).isExecutable(),
             "the install_destdir test installs the program first");
    QVERIFY2(!QStandardPaths::findExecutable(u"unrtf"_s).isEmpty(),
             "unrtf is needed to read protocol files back (tools/deps.sh installs it)");
}

void TestInstalledProgram::layout()
{
    // Help (F1) of an installed program: share/doc beside its bin folder.
    QCOMPARE(HelpFile::locate(installed(u"bin/ordovix"_s)), installed(u"share/doc/ordovix/ordovix.html"_s));

    ProgramRunner runner;
    QVERIFY(runner.isValid());
    runner.environment().remove(u"LD_LIBRARY_PATH"_s);
    const ProgramRunner::Result result = runner.run({u"--version"_s});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, MessageTable::text(1000) + u' ' + ProgramVersion::fourPart() + u'\n');
}

void TestInstalledProgram::runsBatchJob_data()
{
    QTest::addColumn<bool>("display");
    QTest::newRow("no display") << false;
    // Then the window part comes from the installed library folder (tray icon).
    QTest::newRow("with a display") << true;
}

void TestInstalledProgram::runsBatchJob()
{
    QFETCH(bool, display);
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    runner.environment().remove(u"LD_LIBRARY_PATH"_s);
    runner.environment().insert(u"LD_DEBUG"_s, u"libs"_s);
    if (display)
        runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QVERIFY(tree.file("left/a.txt", "alpha"));
    QVERIFY(tree.file("left/sub/b.txt", "beta"));
    QVERIFY(tree.folder("right"));
    const QString job = str(tree.path("job.syn"));
    MemorySettingsTarget target;
    target.setLeftFolder(tree.path("left"));
    target.setRightFolder(tree.path("right"));
    LocalFileSystem fs;
    QVERIFY(SettingsFile(target, fs).SaveSettingsFile(job));
    const QString protocol = str(tree.path("job.rtf"));

    // Started from the root folder: nothing relative to the build tree can help it.
    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + protocol}, u"/"_s);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("alpha"));
    QCOMPARE(tree.read("right/sub/b.txt"), QByteArray("beta"));

    const QStringList lines = rtfTextLines(protocol);
    QCOMPARE(lines.mid(0, 2), (QStringList{MessageTable::text(1034).trimmed(), job}));
    QVERIFY2(lines.contains(MessageTable::text(1004)), qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(u"2 Dateien erfolgreich synchronisiert (2 erzeugt, 0 kopiert),"_s));

    // The dynamic linker names every library it loads.
    QCOMPARE(result.err.contains(u"calling init: "_s + installed(QStringLiteral(ORDOVIX_GUI_LIBRARY))), display);
    QCOMPARE(result.err.contains(u"libQt6Widgets.so"_s), display);
}

ORDOVIX_TEST_MAIN(TestInstalledProgram)
#include "tst_installedprogram.moc"
