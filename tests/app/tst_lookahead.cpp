// A batch job run with one thread (ORDOVIX_THREADS=1) and with worker threads looking
// ahead must give the same protocol file, byte for byte (the clock times of start and
// end masked), and leave the same target tree. The tree has what takes the walk off
// its straight way: unreadable files and folders (the job runs as an ordinary user,
// since root may read everything), a folder that can be listed but not searched,
// links, a fifo, excluded files and folders, files older, newer and as old as their
// copies, a folder where a file belongs and a file where a folder belongs. Stops
// come at several moments and from a full target disk. Without a file filter the
// workers also copy new files ahead, which the walk then only links: the same
// protocol again, also where the disk fills only because of the copies ahead, and
// where another volume is mounted inside the target (its own file stays).

#include "batchrun.h"
#include "commandline.h"
#include "headlesswindow.h"
#include "localfilesystem.h"
#include "memorysettingstarget.h"
#include "settingsfile.h"
#include "startmode.h"
#include "syncengine.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "treefixture.h"
#include "unprivilegedchild.h"

#include <QRegularExpression>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestLookahead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsOneThread_data();
    void sameAsOneThread();
};

namespace {

constexpr qint64 Base = 1700000000;

enum class Fill
{
    None,
    BigFile,    // one file larger than the disk
    ThreeFiles, // two fit, the third does not; all three at once do not either
};

// Builds the two trees afresh under `root` (right is a small tmpfs, emptied here).
bool buildTrees(TreeFixture &tree, Fill fill)
{
    LocalFileSystem &fs = tree.fs();
    if (tree.fs().kind(tree.path("left")) != FileSystem::Kind::None && !fs.removePermanently(tree.path("left")))
        return false;
    QList<FileSystem::Entry> entries;
    fs.listFolder(tree.path("right"), entries);
    for (const FileSystem::Entry &e : entries) {
        if (!fs.removePermanently(tree.path("right/" + e.name)))
            return false;
    }
    // Enough folders and files that the workers run ahead of the walk.
    for (int m = 0; m < 30; ++m) {
        const QByteArray folder = "left/m" + QByteArray::number(m).rightJustified(2, '0');
        for (int f = 0; f < 12; ++f) {
            const QByteArray file = folder + (f % 4 == 3 ? "/deep/f" : "/f") + QByteArray::number(f) + ".txt";
            if (!tree.file(file, "content " + file) || !tree.setTime(file, Base + m * 100 + f))
                return false;
        }
    }
    bool ok = tree.file("left/a/f00.txt", "a0") && tree.file("left/a/f01.txt", "a1, newer")
              && tree.file("left/a/f02.txt", "a2, older") && tree.file("left/a/f03.txt", "a3, same")
              && tree.file("left/a/f04.txt", "a4, a folder on the right") && tree.file("left/a/x.tmp", "excluded")
              && tree.file("left/a/x/y.txt", "y") && tree.file("left/b/hidden.txt", "in an unreadable folder")
              && tree.file("left/c/one.txt", "listable, not searchable")
              && tree.file("left/d/target.txt", "t") && tree.link("left/d/link-file", "target.txt")
              && tree.link("left/d/link-dangling", "nowhere") && tree.link("left/d/link-folder", "../a")
              && tree.fifo("left/e/pipe") && tree.file("left/e/plain.txt", "p")
              && tree.file("left/f/open.txt", "o") && tree.file("left/f/secret.txt", "unreadable")
              && tree.file("left/g-excluded/z.txt", "z")
              && tree.file("right/a/f01.txt", "old") && tree.file("right/a/f02.txt", "newer")
              && tree.file("right/a/f03.txt", "same") && tree.folder("right/a/f04.txt")
              && tree.file("right/m06", "a file where a folder belongs") && tree.file("left/top.txt", "top")
              && tree.file("left/top2.txt", "top 2") && tree.file("right/top2.txt", "there") && tree.file("left/zz.txt", "last");
    ok = ok && tree.setTime("left/a/f01.txt", Base + 50) && tree.setTime("right/a/f01.txt", Base)
         && tree.setTime("left/a/f02.txt", Base) && tree.setTime("right/a/f02.txt", Base + 50)
         && tree.setTime("left/a/f03.txt", Base + 7) && tree.setTime("right/a/f03.txt", Base + 7);
    // Sorted between m05 and m06 in a folder that fills the disk when it is there.
    if (ok && fill == Fill::BigFile)
        ok = tree.file("left/m05x/big.bin", QByteArray(3 * 1024 * 1024, 'b'));
    for (const char *name : {"a", "b", "c"}) {
        if (ok && fill == Fill::ThreeFiles)
            ok = tree.file("left/m05x/" + QByteArray(name) + ".bin", QByteArray(700 * 1024, name[0]));
    }
    if (!ok || !UnprivilegedChild::handOver(tree.root()))
        return false;
    return ::chmod(tree.path("left/b").constData(), 0) == 0 && ::chmod(tree.path("left/c").constData(), 0600) == 0
           && ::chmod(tree.path("left/f/secret.txt").constData(), 0) == 0;
}

// The protocol file with the clock times of start, end and duration masked.
QByteArray maskedTimes(QByteArray rtf)
{
    static const QRegularExpression times(u"(Start|Ende|Dauer): [^\\\\]*"_s);
    return QString::fromLatin1(rtf).replace(times, u"\\1: #"_s).toLatin1();
}

// Runs the job in a child as an ordinary user; gives back the protocol file and the
// target tree (names, links, and each file's bytes).
bool runJob(TreeFixture &tree, const QByteArray &threads, int stopAt, bool test, bool fileFilter, QByteArray &result)
{
    MemorySettingsTarget target;
    SyncOptions o;
    o.Test = test;
    o.NonfilterFile = u"*.tmp"_s;
    o.NonfilterFileOn = fileFilter;
    o.NonfilterFileAll = true;
    o.NonfilterFolder = u"g-*"_s;
    o.NonfilterFolderOn = true;
    o.NonfilterFolderAll = true;
    target.setOptions(o);
    target.setLeftFolder(tree.path("left"));
    target.setRightFolder(tree.path("right"));
    const QByteArray settings = tree.path("job.syn");
    const QByteArray protocol = tree.path("job.rtf");
    QFile::remove(QFile::decodeName(protocol));
    if (!SettingsFile(target, tree.fs()).SaveSettingsFile(QFile::decodeName(settings)))
        return false;
    ::chmod(settings.constData(), 0644);
    return UnprivilegedChild::run(
        [&] {
            qputenv("ORDOVIX_THREADS", threads);
            const QByteArray cwd = QFile::encodeName(QDir::currentPath());
            const CommandLine line = CommandLine::parse({"/S" + settings, "/P" + protocol}, cwd);
            BatchRun run(StartMode::decide(line, cwd), line);
            // A stop as the batch run's icon sends it.
            if (stopAt > 0)
                run.window().atPump(stopAt, [&run] { run.engine().RunSync(SyncDirection::LeftToRight, false); });
            run.run();
            QFile file(QFile::decodeName(protocol));
            QByteArray out = file.open(QIODevice::ReadOnly) ? maskedTimes(file.readAll()) : "no protocol file";
            out += "\n--- target tree ---\n";
            for (const QByteArray &entry : TreeFixture::listTree(tree.path("right"))) {
                out += entry + '\n';
                if (!entry.endsWith('/') && !entry.contains(" -> ") && !entry.endsWith('|'))
                    out += "  " + tree.read("right/" + entry) + '\n';
            }
            return out;
        },
        result);
}

} // namespace

void TestLookahead::sameAsOneThread_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("test");
    QTest::addColumn<int>("fill");
    QTest::addColumn<bool>("fileFilter");
    QTest::addColumn<bool>("mountInside");
    const int none = int(Fill::None);
    QTest::newRow("whole run") << 0 << false << none << true << false;
    QTest::newRow("test run") << 0 << true << none << true << false;
    QTest::newRow("stop at the 2nd pump") << 2 << false << none << true << false;
    QTest::newRow("stop at the 9th pump") << 9 << false << none << true << false;
    QTest::newRow("stop at the 40th pump") << 40 << false << none << true << false;
    QTest::newRow("stop at the 200th pump") << 200 << false << none << true << false;
    QTest::newRow("stop in a test run") << 77 << true << none << true << false;
    QTest::newRow("full target disk") << 0 << false << int(Fill::BigFile) << true << false;
    QTest::newRow("copied ahead: whole run") << 0 << false << none << false << false;
    QTest::newRow("copied ahead: test run") << 0 << true << none << false << false;
    QTest::newRow("copied ahead: stop at the 9th pump") << 9 << false << none << false << false;
    QTest::newRow("copied ahead: stop at the 40th pump") << 40 << false << none << false << false;
    QTest::newRow("copied ahead: stop at the 111th pump") << 111 << false << none << false << false;
    QTest::newRow("copied ahead: full target disk") << 0 << false << int(Fill::BigFile) << false << false;
    QTest::newRow("copied ahead: disk full with them") << 0 << false << int(Fill::ThreeFiles) << false << false;
    QTest::newRow("copied ahead: a volume mounted inside") << 0 << false << none << false << true;
}

void TestLookahead::sameAsOneThread()
{
    QFETCH(int, stopAt);
    QFETCH(bool, test);
    QFETCH(int, fill);
    QFETCH(bool, fileFilter);
    QFETCH(bool, mountInside);
    if (!UnprivilegedChild::available())
        QSKIP("needs root to run the job as an ordinary user");
    TreeFixture tree;
    TmpfsMounts mounts;
    if (!mounts.mount(tree.path("right"), "2m"))
        QSKIP("cannot mount a tmpfs here");

    // A folder of new files is another volume, which holds a file of its own.
    const auto run = [&](const QByteArray &threads, QByteArray &result) {
        if (!buildTrees(tree, Fill(fill)))
            return false;
        TmpfsMounts inside;
        if (mountInside && (!inside.mount(tree.path("right/m10"), "1m") || !tree.file("right/m10/kept.txt", "kept")))
            return false;
        return runJob(tree, threads, stopAt, test, fileFilter, result);
    };
    QByteArray oneThread;
    QVERIFY(run("1", oneThread));
    // The tree is what the test means it to be.
    QCOMPARE(oneThread.contains("Fehler bei"), stopAt == 0 || stopAt > 20);
    QVERIFY(!oneThread.contains("g-excluded"));
    if (stopAt == 0)
        QCOMPARE(oneThread.contains("x.tmp"), !fileFilter);
    QCOMPARE(oneThread.contains("Abgebrochen"), stopAt > 0 || fill != int(Fill::None));
    // Two of the three fit, the third does not.
    if (Fill(fill) == Fill::ThreeFiles)
        QVERIFY(oneThread.contains("m05x/b.bin\n  bbbb") && !oneThread.contains("m05x/c.bin\n"));
    if (mountInside)
        QVERIFY(oneThread.contains("m10/kept.txt\n  kept") && oneThread.contains("m10/f0.txt\n  content"));

    for (const QByteArray threads : {"2", "3", "5"}) {
        QByteArray workers;
        QVERIFY(run(threads, workers));
        QCOMPARE(workers, oneThread);
    }
}

ORDOVIX_TEST_MAIN(TestLookahead)
#include "tst_lookahead.moc"
