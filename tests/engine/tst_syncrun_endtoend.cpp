// End-to-end check, not a unit test: a few thousand files through the whole engine
// and the HeadlessWindow. A left-to-right run with deletion to the trash, then a
// test run, then a manual run of part of its rows. It checks the trees afterwards
// and prints the protocols (to ORDOVIX_E2E_OUT, a folder, when set) so that they can
// be read by eye.

#include "testmain.h"

#include "filesystem.h"
#include "headlesswindow.h"
#include "localfilesystem.h"
#include "messagetable.h"
#include "protocol.h"
#include "syncengine.h"
#include "treefixture.h"

#include <QElapsedTimer>

using Side = SyncWindow::Side;

namespace {

constexpr qint64 T0 = 1700000000;

QByteArray name(const char *format, int n)
{
    return QString::asprintf(format, n).toLatin1();
}

QStringList lineTexts(const Protocol &protocol)
{
    QStringList texts;
    for (const ProtocolLine &line : protocol.lines())
        texts.append(line.text);
    return texts;
}

void dump(const Protocol &protocol, const QString &title)
{
    const QString out = qEnvironmentVariable("ORDOVIX_E2E_OUT");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        QFile file(out + QLatin1Char('/') + title + QStringLiteral(".txt"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(protocol.plainText().toUtf8());
    }
    // The frame and the summary, and a sample of the entry lines.
    const QStringList lines = lineTexts(protocol);
    qInfo().noquote() << "==== " << title << "(" << lines.size() << "lines )";
    const qsizetype summary = lines.lastIndexOf(QString(41, QLatin1Char('=')));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < 30 || i >= summary - 1 || i % 400 == 0 || lines[i].startsWith(MessageTable::text(1017)))
            qInfo().noquote() << QString::number(i).rightJustified(5) << lines[i];
    }
}

} // namespace

class TestSyncRunEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fewThousandFiles();
};

void TestSyncRunEndToEnd::fewThousandFiles()
{
    TreeFixture tree;
    // Left: 20 folders of 5 subfolders of 30 files, and some special entries.
    for (int d = 0; d < 20; ++d) {
        for (int s = 0; s < 5; ++s) {
            for (int f = 0; f < 30; ++f) {
                const QByteArray rel = "left/" + name("dir%02d", d) + "/" + name("sub%d", s) + "/" + name("f%03d.txt", f);
                QVERIFY(tree.file(rel, rel + QByteArray(f * 37, 'x')));
                QVERIFY(tree.setTime(rel, T0));
            }
        }
    }
    QVERIFY(tree.file("left/.hidden", "h"));
    QVERIFY(tree.file("left/.hiddendir/inside.txt", "i"));
    QVERIFY(tree.file("left/caf\xe9.txt", "latin-1 name"));
    QVERIFY(tree.file("left/readonly.txt", "r"));
    QVERIFY(tree.setAttributes("left/readonly.txt", FileSystem::ReadOnly));
    QVERIFY(tree.file("left/big.bin", QByteArray(3 << 20, 'b')));
    QVERIFY(tree.link("left/link-to-dir00", "dir00"));
    QVERIFY(tree.fifo("left/pipe"));
    QVERIFY(tree.file("left/clash", "a file here, a folder on the right"));

    // Right: half of it already there, equal, older and newer; things to delete.
    for (int d = 0; d < 10; ++d) {
        for (int s = 0; s < 5; ++s) {
            for (int f = 0; f < 30; ++f) {
                const QByteArray rel = name("dir%02d", d) + "/" + name("sub%d", s) + "/" + name("f%03d.txt", f);
                QVERIFY(tree.file("right/" + rel, d == 5 ? QByteArray("old") : "left/" + rel + QByteArray(f * 37, 'x')));
                QVERIFY(tree.setTime("right/" + rel, d == 5 ? T0 - 1000 : d == 6 ? T0 + 1000 : T0));
            }
        }
    }
    for (int f = 0; f < 50; ++f)
        QVERIFY(tree.file("right/old-stuff/" + name("o%02d", f), "old"));
    for (int f = 0; f < 10; ++f)
        QVERIFY(tree.file("right/dir07/sub0/" + name("extra%d.txt", f), "extra"));
    QVERIFY(tree.file("right/clash/inside.txt", "a folder where the source has a file"));
    QVERIFY(tree.fs().removePermanently(tree.path("right/dir08/sub1")));
    QVERIFY(tree.file("right/dir08/sub1", "a file where the source has a folder"));

    LocalFileSystem fs;
    HeadlessWindow win(fs);
    SyncEngine engine(win, fs);
    win.setTimerHandler([&] { engine.Timer1Timer(); });
    win.setSelectedFolder(Side::Left, tree.path("left"));
    win.setSelectedFolder(Side::Right, tree.path("right"));
    SyncOptions &o = win.options();
    o.Delete = true; // to the trash

    // 1. Left to right with deletion.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(engine.RunSync(SyncDirection::LeftToRight));
    qInfo() << "run 1:" << clock.elapsed() << "ms," << win.pumps() << "pumps";
    dump(win.protocol(), QStringLiteral("1-left-to-right-with-deletion"));
    QCOMPARE(win.unscriptedQuestions(), 0);
    QCOMPARE(win.statusText(0), MessageTable::text(1004) + MessageTable::text(1003));

    // The right side mirrors the left, but for the fifo; newer targets stay newer.
    QByteArrayList expected;
    for (const QByteArray &entry : TreeFixture::listTree(tree.path("left")))
        if (entry != "pipe|")
            expected.append(entry);
    QCOMPARE(TreeFixture::listTree(tree.path("right")), expected);
    qint64 time = 0;
    QVERIFY(fs.lastWriteTime(tree.path("right/dir06/sub0/f000.txt"), time));
    QCOMPARE(time, FileSystem::fileTimeFromUnix(T0 + 1000, 0));
    QCOMPARE(tree.read("right/dir05/sub4/f029.txt"), "left/dir05/sub4/f029.txt" + QByteArray(29 * 37, 'x'));
    const QByteArray trash = qgetenv("XDG_DATA_HOME") + "/Trash/files";
    const QByteArrayList trashed = TreeFixture::listTree(trash);
    QVERIFY2(trashed.contains("old-stuff/") && trashed.contains("clash/") && trashed.contains("sub1"),
             trashed.join(' ').constData());
    const RunStatistics s1 = engine.statistics();
    QCOMPARE(s1.FilesDeleted, 11);
    QCOMPARE(s1.FoldersDeleted, 2);

    // 2. Test run after changes on the left: 100 newer files, a new folder of 20 files,
    //    a stray file on the right.
    for (int s = 0; s < 5; ++s)
        for (int f = 0; f < 20; ++f)
            QVERIFY(tree.setTime("left/dir10/" + name("sub%d", s) + "/" + name("f%03d.txt", f), T0 + 500));
    for (int f = 0; f < 20; ++f)
        QVERIFY(tree.file("left/dir11/new/" + name("n%02d.txt", f), "new"));
    QVERIFY(tree.file("right/stray.txt", "stray"));
    const QByteArrayList beforeTest = TreeFixture::listTree(tree.path("right"));
    o.Test = true;
    win.clearRecords();
    QVERIFY(engine.RunSync(SyncDirection::LeftToRight));
    dump(win.protocol(), QStringLiteral("2-test-run"));
    QCOMPARE(TreeFixture::listTree(tree.path("right")), beforeTest);
    ToDoList &rows = win.toDoList();
    QCOMPARE(rows.rowCount(), 1 + 100 + 1 + 20); // stray, updates, new folder, new files
    QVERIFY(win.manualTabShown());
    QCOMPARE(engine.state().RunButton, std::optional(SyncDirection::LeftToRight));

    // 3. Manual run of every second row.
    int ticked = 0;
    int tickedFiles = 0;
    for (int i = 0; i < rows.rowCount(); i += 2, ++ticked) {
        rows.setChecked(i, true);
        if (rows.row(i).kind != RowKind::CreateFolder && rows.row(i).kind != RowKind::DeleteFolder)
            ++tickedFiles;
    }
    win.setManualPageShown(true);
    win.clearRecords();
    QVERIFY(engine.RunSync(SyncDirection::LeftToRight));
    dump(win.protocol(), QStringLiteral("3-manual-run"));
    QCOMPARE(rows.rowCount(), 122 - ticked);
    QVERIFY(!rows.anyRowChecked());
    const RunStatistics s3 = engine.statistics();
    qInfo() << "manual run: synced" << s3.FilesSynced << "created folders" << s3.FoldersCreated << "deleted"
            << s3.FilesDeleted << "failed" << s3.FilesFailed << s3.FoldersNotCreated;
    QCOMPARE(s3.FilesFailed, 0);
    QCOMPARE(s3.FilesSynced + s3.FilesDeleted, tickedFiles);
    QCOMPARE(lineTexts(win.protocol()).first(), MessageTable::text(1044));
}

ORDOVIX_TEST_MAIN(TestSyncRunEndToEnd)
#include "tst_syncrun_endtoend.moc"
