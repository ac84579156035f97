/*
 * Qt Test cases that run FileTransfer and FileDeletion against real folders. They check what a
 * move leaves behind when the source changes while it runs, how an item copied into its own folder
 * is renamed, and that trees holding mount points are left alone. ScriptedPrompts answers replace
 * questions from a list and counts them. BusySourceFileSystem runs a test callback after each copy
 * or rename that succeeded, so a test can change the source in mid-run. failureLines turns the
 * collected failures into sorted, root-relative lines for comparison, and tests needing a second
 * volume mount tmpfs or skip.
 */
#include "filedeletion.h"
#include "filetransfer.h"
#include "localfilesystem.h"
#include "messagetable.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "transferprompts.h"
#include "treefixture.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Answers the replace question from a script (Abbrechen when it runs out).
class ScriptedPrompts : public TransferPrompts
{
public:
    // Taken from the front, one per question; once the list is empty every further question gets
    // Cancel.
    QList<Answer> answers;
    // Tests expect this to stay 0, which shows that no name clash arose during the run.
    int asked = 0;

    Answer confirmReplace(const QByteArray &, const FileSystem::Info &, const FileSystem::Info &) override
    {
        ++asked;
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    // Never asks to stop, so only the scripted answers can end a transfer early.
    bool cancelRequested() override { return false; }
};

// Another program at work in the source: `afterStep` runs after each copy or rename
// that succeeded, with its source.
class BusySourceFileSystem : public LocalFileSystem
{
public:
    // Left empty, the file system behaves exactly like LocalFileSystem.
    std::function<void(const QByteArray &source)> afterStep;

    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details = {}) override
    {
        // The callback fires only after the base copy succeeded, so the test's change reaches the
        // source after its content has been taken.
        const bool ok = LocalFileSystem::copyFile(source, target, progress, cancel, details);
        if (ok && afterStep)
            afterStep(source);
        return ok;
    }
    bool renameEntry(const QByteArray &from, const QByteArray &to) override
    {
        const bool ok = LocalFileSystem::renameEntry(from, to);
        // On success `from` names the old, now vacated path, so the callback can create new
        // entries where the moved one was.
        if (ok && afterStep)
            afterStep(from);
        return ok;
    }
};

// Strips the root and its separator, so root "/t" and path "/t/dir/a" with reason R give "dir/a:
// R". Sorting makes the comparison independent of the order failures were recorded; every path is
// expected under root.
QStringList failureLines(const FileOperationFailures &failures, const QByteArray &root)
{
    QStringList lines;
    for (const FileOperationFailure &f : failures)
        lines.append(QString::fromUtf8(f.path.mid(root.size() + 1)) + u": "_s + f.reason);
    lines.sort();
    return lines;
}

} // namespace

class TestFileOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lateEntriesStayInTheSource_data();
    void lateEntriesStayInTheSource();
    void writerDuringAMoveLosesNothing();
    void changedFileStays_data();
    void changedFileStays();
    void intoItsOwnFolder_data();
    void intoItsOwnFolder();
    void mountPointsStay_data();
    void mountPointsStay();
};

void TestFileOperations::lateEntriesStayInTheSource_data()
{
    // True mounts tmpfs on dst, so the move must copy and delete; false keeps dst on the same
    // volume, next to an existing "dir".
    QTest::addColumn<bool>("otherVolume");
    QTest::newRow("to another volume: copied and removed one by one") << true;
    QTest::newRow("onto a folder of the same name: merged by renames") << false;
}

void TestFileOperations::lateEntriesStayInTheSource()
{
    QFETCH(bool, otherVolume);

    TreeFixture t;
    TmpfsMounts volume;
    // Mounting can need privileges, so the case is skipped rather than failed.
    if (otherVolume && !volume.mount(t.path("dst"), "4m"))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.file("src/dir/a", "A"));
    QVERIFY(t.file("src/dir/b", "B"));
    QVERIFY(t.file("src/dir/sub/c", "C"));
    // A same-named "dir" and "sub" already in dst make the move merge into them instead of
    // renaming the whole folder.
    if (!otherVolume) {
        QVERIFY(t.file("dst/dir/there", "T"));
        QVERIFY(t.folder("dst/dir/sub"));
    }
    BusySourceFileSystem fs;
    fs.afterStep = [&](const QByteArray &source) {
        // Folders already listed get new entries; "sub", not listed yet, gets one it moves.
        if (source == t.path("src/dir/a")) {
            QVERIFY(t.file("src/dir/late1", "L1"));
            QVERIFY(t.file("src/dir/sub/early", "E"));
        } else if (source == t.path("src/dir/sub/c")) {
            QVERIFY(t.file("src/dir/sub/late2", "L2"));
            QVERIFY(t.file("src/dir/latefolder/x", "X"));
        }
    };
    ScriptedPrompts prompts;
    FileTransfer transfer(fs, prompts);
    // The run still returns true; the entries left behind show up only in failures().
    QVERIFY(transfer.run({t.path("src/dir")}, t.path("dst"), FileTransfer::Mode::Move));

    // "early" arrives before "sub" is listed, so it moves; "late1", "late2" and "latefolder"
    // arrive after their folder was listed and stay.
    QByteArrayList moved = {"dir/", "dir/a", "dir/b", "dir/sub/", "dir/sub/c", "dir/sub/early"};
    if (!otherVolume)
        moved.append("dir/there");
    QCOMPARE(TreeFixture::listTree(t.path("dst")), moved);
    QCOMPARE(TreeFixture::listTree(t.path("src")),
             QByteArrayList({"dir/", "dir/late1", "dir/latefolder/", "dir/latefolder/x", "dir/sub/", "dir/sub/late2"}));
    QCOMPARE(t.read("src/dir/sub/late2"), QByteArray("L2"));
    // Each entry that stayed behind carries this same message.
    const QString late = MessageTable::text(1141);
    QCOMPARE(failureLines(transfer.failures(), t.path("src")),
             QStringList({u"dir/late1: "_s + late, u"dir/latefolder: "_s + late, u"dir/sub/late2: "_s + late}));
    // No names clash, since "there" exists only in dst, so no question is asked even while
    // merging.
    QCOMPARE(prompts.asked, 0);
}

void TestFileOperations::writerDuringAMoveLosesNothing()
{
    TreeFixture t;
    TmpfsMounts volume;
    if (!volume.mount(t.path("dst"), "32m"))
        QSKIP("tmpfs cannot be mounted here");
    // 300 files of 8192 bytes, about 2.4 MB, fit the 32m tmpfs and make the move last long enough
    // for the writer to interleave.
    for (int i = 0; i < 300; ++i)
        QVERIFY(t.file("src/dir/f" + QByteArray::number(i), QByteArray(8192, 'x')));
    // A download still adding files to the folder while it is moved; each file appears
    // whole (written aside, then renamed in).
    QVERIFY(t.folder("staging"));
    // Atomic so the writer thread sees the stop set by the main thread.
    std::atomic<bool> stop = false;
    // Appended only by the writer; the main thread reads it after wait(), which orders the two.
    QByteArrayList written;
    QThread *writer = QThread::create([&] {
        for (int i = 0; !stop; ++i) {
            const QByteArray name = "w" + QByteArray::number(i);
            const QByteArray aside = t.path("staging/" + name);
            const int fd = ::open(aside.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // Each file's content is its own name, so the later check can tell a whole file from a
            // missing or truncated one.
            if (fd < 0 || ::write(fd, name.constData(), size_t(name.size())) != name.size() || ::close(fd) != 0)
                break;
            // Renaming within one volume is atomic, so the mover never sees a half-written file.
            if (::rename(aside.constData(), t.path("src/dir/" + name).constData()) != 0)
                break; // the folder is gone
            written.append(name);
        }
    });
    writer->start();
    LocalFileSystem fs;
    ScriptedPrompts prompts;
    FileTransfer transfer(fs, prompts);
    QVERIFY(transfer.run({t.path("src/dir")}, t.path("dst"), FileTransfer::Mode::Move));
    // The writer must be stopped and joined before `written` is read.
    stop = true;
    writer->wait();
    delete writer;

    // Every file is in one place or the other, with its content.
    for (const QByteArray &name : std::as_const(written)) {
        // A file counts as kept when its full content is in either place; it may be in either one.
        const QByteArray there = TreeFixture(t.path("dst")).read("dir/" + name);
        const QByteArray here = t.read("src/dir/" + name);
        QVERIFY2(there == name || here == name, name.constData());
    }
    // Every file present before the move started must arrive complete.
    for (int i = 0; i < 300; ++i)
        QCOMPARE(TreeFixture(t.path("dst")).read("dir/f" + QByteArray::number(i)).size(), 8192);
    // Failures are allowed, but only of the kind reported for entries that came in late.
    for (const FileOperationFailure &f : transfer.failures())
        QCOMPARE(f.reason, MessageTable::text(1141));
}

void TestFileOperations::changedFileStays_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stays");

    QTest::newRow("unchanged: moved") << u"none"_s << false;
    // "changed!" has the same 8 bytes as "original", so size alone cannot reveal this change.
    QTest::newRow("rewritten in place, same size") << u"rewrite"_s << true;
    QTest::newRow("rewritten, data time set back") << u"rewrite, time back"_s << true;
    QTest::newRow("appended to") << u"append"_s << true;
    QTest::newRow("replaced by another file") << u"replace"_s << true;
}

void TestFileOperations::changedFileStays()
{
    QFETCH(QString, change);
    QFETCH(bool, stays);

    TreeFixture t;
    TmpfsMounts volume;
    if (!volume.mount(t.path("dst"), "4m"))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.file("src/f", "original"));
    QVERIFY(t.file("src/g", "other"));
    BusySourceFileSystem fs;
    fs.afterStep = [&](const QByteArray &source) {
        if (source != t.path("src/f"))
            return;
        // The times are saved before the rewrite so the next case can put the data time back.
        struct stat before;
        QCOMPARE(::stat(source.constData(), &before), 0);
        if (change == u"rewrite"_s || change == u"rewrite, time back"_s)
            QVERIFY(t.file("src/f", "changed!"));
        if (change == u"rewrite, time back"_s) {
            // utimensat takes the access time first and the modification time second.
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, source.constData(), times, 0), 0);
        }
        if (change == u"append"_s)
            QVERIFY(t.file("src/f", "original, and more"));
        if (change == u"replace"_s) {
            // Same content under a new file, so only the file's identity differs from what was
            // copied.
            QVERIFY(t.file("src/new", "original"));
            QCOMPARE(::rename(t.path("src/new").constData(), source.constData()), 0);
        }
    };
    ScriptedPrompts prompts;
    FileTransfer transfer(fs, prompts);
    QVERIFY(transfer.run({t.path("src/f"), t.path("src/g")}, t.path("dst"), FileTransfer::Mode::Move));

    // The copy stays either way; the source stays with its change.
    QCOMPARE(TreeFixture(t.path("dst")).read("f"), QByteArray("original"));
    QCOMPARE(TreeFixture(t.path("dst")).read("g"), QByteArray("other"));
    // f stays in src only when it was changed after its copy.
    QCOMPARE(t.list(), stays ? QByteArrayList({"dst/", "dst/f", "dst/g", "src/", "src/f"})
                             : QByteArrayList({"dst/", "dst/f", "dst/g", "src/"}));
    QCOMPARE(failureLines(transfer.failures(), t.path("src")),
             stays ? QStringList{u"f: "_s + MessageTable::text(1142)} : QStringList());
}

void TestFileOperations::intoItsOwnFolder_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QByteArrayList>("after");

    const QByteArrayList before = {".hidden", "a (Kopie).txt", "a.txt", "d.x/", "d.x/in", "noext"};
    // "a (Kopie).txt" is taken, so the count goes up to 2, placed before the extension.
    QTest::newRow("a file: (Kopie 2) when (Kopie) is taken")
        << QByteArray("a.txt") << false
        << QByteArrayList({".hidden", "a (Kopie 2).txt", "a (Kopie).txt", "a.txt", "d.x/", "d.x/in", "noext"});
    QTest::newRow("without an extension") << QByteArray("noext") << false << QByteArrayList(before) + QByteArrayList{"noext (Kopie)"};
    // A leading dot does not start an extension, so the suffix goes after the whole name.
    QTest::newRow("a hidden file has no extension")
        << QByteArray(".hidden") << false
        << QByteArrayList({".hidden", ".hidden (Kopie)", "a (Kopie).txt", "a.txt", "d.x/", "d.x/in", "noext"});
    // A dot in a folder name is ignored and the suffix goes at the end; the content is copied too.
    QTest::newRow("a folder with its content, no extension")
        << QByteArray("d.x") << false
        << QByteArrayList({".hidden", "a (Kopie).txt", "a.txt", "d.x (Kopie)/", "d.x (Kopie)/in", "d.x/", "d.x/in", "noext"});
    // Moving into the folder it already sits in changes nothing and is reported as a failure.
    QTest::newRow("a move: nothing happens, and it says why") << QByteArray("a.txt") << true << before;
}

void TestFileOperations::intoItsOwnFolder()
{
    QFETCH(QByteArray, item);
    QFETCH(bool, move);
    QFETCH(QByteArrayList, after);

    TreeFixture t;
    QVERIFY(t.file("a.txt", "A"));
    QVERIFY(t.file("a (Kopie).txt", "older copy"));
    QVERIFY(t.file(".hidden", "H"));
    QVERIFY(t.file("noext", "N"));
    QVERIFY(t.file("d.x/in", "I"));
    ScriptedPrompts prompts;
    FileTransfer transfer(t.fs(), prompts);
    // The target is the item's own parent folder.
    QVERIFY(transfer.run({t.path(item)}, t.root(), move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy));
    QCOMPARE(t.list(), after);
    QCOMPARE(failureLines(transfer.failures(), t.root()),
             move ? QStringList{QString::fromUtf8(item) + u": "_s + MessageTable::text(1140)} : QStringList());
    QCOMPARE(prompts.asked, 0);
    // Checks that the new copy holds a.txt's content and not the older copy's.
    if (item == "a.txt" && !move)
        QCOMPARE(t.read("a (Kopie 2).txt"), QByteArray("A"));
}

void TestFileOperations::mountPointsStay_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("reason");

    // The full reason is this text followed by the path of the mount point found inside.
    const QString holds = MessageTable::text(1116) + u": "_s;
    QTest::newRow("deleted for good") << u"delete"_s << QByteArray("victim") << holds;
    QTest::newRow("into the trash") << u"trash"_s << QByteArray("victim") << holds;
    // Here the item is the mount point itself, so its reason carries no path.
    QTest::newRow("the mount point itself, for good") << u"delete"_s << QByteArray("victim/m") << MessageTable::text(1115);
    QTest::newRow("moved to another volume") << u"move"_s << QByteArray("victim") << holds;
}

void TestFileOperations::mountPointsStay()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, item);
    QFETCH(QString, reason);

    TreeFixture t;
    TmpfsMounts volumes;
    QVERIFY(t.folder("victim/m"));
    // "other" is a separate volume, so the move must copy and then delete.
    if (!volumes.mount(t.path("victim/m")) || !volumes.mount(t.path("other")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.file("victim/a", "A"));
    QVERIFY(t.file("victim/m/inner", "I"));
    QVERIFY(t.file("victim/z", "Z"));
    QVERIFY(t.file("plain", "P"));
    // Taken after setup; every case must leave the tree exactly as it is here.
    const QByteArrayList before = t.list();
    FileOperationFailures failures;
    if (operation == u"move"_s) {
        ScriptedPrompts prompts;
        FileTransfer transfer(t.fs(), prompts);
        QVERIFY(transfer.run({t.path(item)}, t.path("other"), FileTransfer::Mode::Move));
        failures = transfer.failures();
        // Nothing may reach the target, not even a partial copy.
        QCOMPARE(TreeFixture::listTree(t.path("other")), QByteArrayList());
    } else {
        // With another item before it: nothing at all is deleted.
        FileDeletion deletion(t.fs());
        // The second argument is true for deletion for good and false for the trash.
        QVERIFY(!deletion.run({t.path("plain"), t.path(item)}, operation == u"delete"_s));
        failures = deletion.failures();
    }
    QCOMPARE(t.list(), before);
    // The mount path is appended only when the item contains the mount point rather than being it.
    const QString mount = item == "victim" ? QString::fromUtf8(t.path("victim/m")) : QString();
    QCOMPARE(failureLines(failures, t.root()), QStringList{QString::fromUtf8(item) + u": "_s + reason + mount});
}

ORDOVIX_TEST_MAIN(TestFileOperations)
#include "tst_fileoperations.moc"
