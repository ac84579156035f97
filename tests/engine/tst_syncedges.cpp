// The run at its edges: times beyond what FILETIME units hold, FAT targets, folders
// swapped for links between the look and the act (a run as root in other users'
// trees), a target folder that is not there yet, and read-only copies made by an
// ordinary user. Real folders; the file system is the local one with hooks between
// the look and the act.

#include "testmain.h"
#include "tmpfsmounts.h"

#include "filesystem.h"
#include "folderhandles.h"
#include "headlesswindow.h"
#include "localfilesystem.h"
#include "messagetable.h"
#include "syncengine.h"
#include "todolist.h"
#include "treefixture.h"

#include <QThread>
#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Side = SyncWindow::Side;

namespace {

constexpr qint64 Base = 1700000000; // an even second

QString msg(int id)
{
    return MessageTable::text(id);
}

QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// The local file system with hooks, a pretended FAT volume and a pretended fstab.
class HookFileSystem : public LocalFileSystem
{
public:
    // Called before a folder is listed, a file copied (before and after), an item
    // trashed or deleted; the argument is the path the call is about (for a copy the
    // target).
    std::function<void(const QByteArray &)> beforeList;
    std::function<void(const QByteArray &)> beforeCopy;
    std::function<void(const QByteArray &)> afterCopy;
    std::function<void(const QByteArray &)> beforeRemove;
    // Everything at or below it is on FAT: times cut down to the even second, as
    // Linux's vfat keeps them.
    QByteArray fatRoot;
    QByteArray fstab;

    bool listFolder(const QByteArray &folder, QList<Entry> &entries) override
    {
        if (beforeList)
            beforeList(folder);
        return LocalFileSystem::listFolder(folder, entries);
    }
    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details) override
    {
        if (beforeCopy)
            beforeCopy(target);
        bool ok = LocalFileSystem::copyFile(source, target, progress, cancel, details);
        if (ok && onFat(target)) {
            qint64 seconds = 0, nanoseconds = 0;
            ok = modificationTime(target, seconds, nanoseconds)
                && setModificationTime(target, seconds - (seconds & 1), 0);
        }
        if (afterCopy)
            afterCopy(target);
        return ok;
    }
    bool moveToTrash(const QByteArray &path) override
    {
        if (beforeRemove)
            beforeRemove(path);
        return LocalFileSystem::moveToTrash(path);
    }
    bool removePermanently(const QByteArray &path) override
    {
        if (beforeRemove)
            beforeRemove(path);
        return LocalFileSystem::removePermanently(path);
    }
    bool isFat(const QByteArray &path) override
    {
        if (onFat(path))
            return succeed();
        return LocalFileSystem::isFat(path);
    }
    QByteArray fstabText() override { return fstab; }

private:
    bool onFat(const QByteArray &path) const
    {
        return !fatRoot.isEmpty() && (path == fatRoot || path.startsWith(fatRoot + '/'));
    }
};

// One window with its engine, left and right folders of a fresh tree.
struct Rig
{
    TreeFixture tree;
    HookFileSystem fs;
    HeadlessWindow win{fs};
    SyncEngine engine{win, fs};

    Rig(const QByteArray &left = "L", const QByteArray &right = "R")
    {
        win.setSelectedFolder(Side::Left, tree.path(left));
        win.setSelectedFolder(Side::Right, tree.path(right));
    }
    SyncOptions &options() { return win.options(); }
    void run(SyncDirection direction = SyncDirection::LeftToRight)
    {
        win.protocol().clear();
        win.setSyncButtonChecked(direction, true);
        engine.RunSync(direction);
    }
    const RunStatistics &stats() const { return engine.statistics(); }
    // The lines of the last run, without its header and summary: those of the items.
    QStringList itemLines() const
    {
        QStringList out;
        for (const ProtocolLine &line : const_cast<HeadlessWindow &>(win).protocol().lines()) {
            if (line.text.startsWith(msg(1018)) || line.text.startsWith(msg(1017)))
                out.append(line.text);
            else if (line.colour == ProtocolColour::Black
                     && (line.text.startsWith(msg(1024)) || line.text.startsWith(msg(1025))))
                out.append(line.text);
        }
        return out;
    }
    QStringList allLines() const
    {
        QStringList out;
        for (const ProtocolLine &line : const_cast<HeadlessWindow &>(win).protocol().lines())
            out.append(line.text);
        return out;
    }
    // A folder replaced by a link to `to`; the folder itself moves aside.
    bool swapForLink(const QByteArray &folder, const QByteArray &to)
    {
        return ::rename(folder.constData(), (folder + ".moved").constData()) == 0
            && ::symlink(to.constData(), folder.constData()) == 0;
    }
};

QString created(const QByteArray &folder)
{
    return msg(1018) + msg(1024) + shown(folder) + u'/';
}

QString copied(const QByteArray &file, const QByteArray &into, int action = 1024)
{
    return msg(1018) + msg(action) + shown(file) + u"  in  "_s + shown(into);
}

QByteArray xattrOf(const QByteArray &path)
{
    char buffer[64];
    const ssize_t n = ::lgetxattr(path.constData(), "user.DOSATTRIB", buffer, sizeof buffer);
    return n < 0 ? QByteArray("<none>") : QByteArray(buffer, n);
}

quint32 modeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0xffffffff;
}

} // namespace

class TestSyncEdges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void farFutureTimeNeverWraps();
    void fatTargetKeepsRoundedTimes();
    void deepChain_data();
    void deepChain();
    void testRunListsAlikeWithWorkers();

    void sourceFolderSwappedForLink();
    void targetFolderSwappedForLink();
    void attributesNeverSetByPathAfterCopy();
    void removalNeverThroughSwappedFolder_data();
    void removalNeverThroughSwappedFolder();
    void deletionNeverComparesThroughSwappedSource_data();
    void deletionNeverComparesThroughSwappedSource();

    void missingTargetIsMade();
    void missingTargetInTestAndManualRun();
    void missingTargetRefused_data();
    void missingTargetRefused();
    void missingTargetOnMountedVolume();

    void readOnlyCopiesKeepArchiveAndSystemAsUser();
};

void TestSyncEdges::farFutureTimeNeverWraps()
{
    // tmpfs keeps 2^40 s; in 100 ns units that wrapped and looked older than today.
    Rig rig("vol/L", "vol/R");
    TmpfsMounts tmpfs;
    if (!tmpfs.mount(rig.tree.path("vol"), "4m"))
        QSKIP("tmpfs cannot be mounted here (needs root)");
    QVERIFY(rig.tree.file("vol/L/f", "far future"));
    QVERIFY(rig.tree.file("vol/R/f", "today"));
    QVERIFY(rig.tree.setTime("vol/L/f", qint64(1) << 40));
    QVERIFY(rig.tree.setTime("vol/R/f", Base));
    qint64 seconds = 0, nanoseconds = 0;
    QVERIFY(rig.fs.modificationTime(rig.tree.path("vol/L/f"), seconds, nanoseconds));
    QCOMPARE(seconds, qint64(1) << 40);

    rig.run(SyncDirection::LeftToRightBack);
    QCOMPARE(rig.itemLines(), QStringList{copied(rig.tree.path("vol/L/f"), rig.tree.path("vol/R"), 1025)});
    QCOMPARE(rig.tree.read("vol/L/f"), QByteArray("far future"));
    QCOMPARE(rig.tree.read("vol/R/f"), QByteArray("far future"));
    // Both now beyond the range: the same, latest time; nothing goes back and forth.
    rig.run(SyncDirection::LeftToRightBack);
    QCOMPARE(rig.itemLines(), QStringList());
}

void TestSyncEdges::fatTargetKeepsRoundedTimes()
{
    Rig rig;
    QVERIFY(rig.tree.file("L/odd", "odd"));
    QVERIFY(rig.tree.file("L/even", "even"));
    QVERIFY(rig.tree.file("L/sub/deep", "deep"));
    QVERIFY(rig.tree.setTime("L/odd", Base + 1, 400'000'000));
    QVERIFY(rig.tree.setTime("L/even", Base + 2, 400'000'000));
    QVERIFY(rig.tree.setTime("L/sub/deep", Base + 3, 0));
    QVERIFY(rig.tree.folder("R"));
    rig.fs.fatRoot = rig.tree.path("R");

    rig.run();
    QCOMPARE(rig.stats().FilesSynced, 3);
    // The time FAT keeps exactly: the source's moved up to the next even second.
    qint64 seconds = 0, nanoseconds = 0;
    QVERIFY(rig.fs.modificationTime(rig.tree.path("R/odd"), seconds, nanoseconds));
    QCOMPARE(seconds, Base + 2);
    QVERIFY(rig.fs.modificationTime(rig.tree.path("R/sub/deep"), seconds, nanoseconds));
    QCOMPARE(seconds, Base + 4);

    // Every later run finds them equal.
    rig.run();
    QCOMPARE(rig.itemLines(), QStringList());
    QCOMPARE(rig.stats().FilesSynced, 0);
}

void TestSyncEdges::sourceFolderSwappedForLink()
{
    // Between the listing of L and the descent into L/sub, sub becomes a link to a
    // folder outside: nothing from there is read.
    Rig rig;
    QVERIFY(rig.tree.file("L/sub/mine", "mine"));
    QVERIFY(rig.tree.file("outside/secret", "not yours"));
    QVERIFY(rig.tree.folder("R"));
    const QByteArray sub = rig.tree.path("L/sub");
    rig.fs.beforeList = [&](const QByteArray &folder) {
        if (folder == sub)
            QVERIFY(rig.swapForLink(sub, rig.tree.path("outside")));
    };
    rig.run();
    QCOMPARE(TreeFixture::listTree(rig.tree.path("R")), QByteArrayList{"sub/"});
    QVERIFY(!rig.allLines().join(u'\n').contains(u"secret"_s));
    // A red line says why, and the folder's content counts as not synchronised.
    QVERIFY2(rig.allLines().contains(msg(1017) + QString(13, u' ') + shown(sub) + u"/ ("_s
                                     + FileSystem::errorText(ELOOP) + u')'),
             qPrintable(rig.allLines().join(u'\n')));
    QCOMPARE(rig.stats().FilesFailed, 1);
}

void TestSyncEdges::targetFolderSwappedForLink()
{
    // R/sub was checked as a folder; before anything inside it is looked at it
    // becomes a link to a folder outside: nothing is written there.
    Rig rig;
    QVERIFY(rig.tree.file("L/sub/f", "new"));
    QVERIFY(rig.tree.folder("R/sub"));
    QVERIFY(rig.tree.folder("outside"));
    const QByteArray sourceSub = rig.tree.path("L/sub");
    rig.fs.beforeList = [&](const QByteArray &folder) {
        if (folder == sourceSub)
            QVERIFY(rig.swapForLink(rig.tree.path("R/sub"), rig.tree.path("outside")));
    };
    rig.run();
    QCOMPARE(TreeFixture::listTree(rig.tree.path("outside")), QByteArrayList());
    QCOMPARE(rig.itemLines(), QStringList{msg(1017) + msg(1024) + shown(rig.tree.path("L/sub/f")) + u" ("_s
                                          + FileSystem::errorText(ELOOP) + u')'});
    QCOMPARE(rig.stats().FilesFailed, 1);
}

void TestSyncEdges::attributesNeverSetByPathAfterCopy()
{
    // Between the copy and anything set afterwards R/sub becomes a link to a folder
    // holding a file of the same name: that file keeps its mode and attributes.
    Rig rig;
    QVERIFY(rig.tree.file("L/sub/f", "read-only source"));
    QVERIFY(rig.tree.setAttributes("L/sub/f", FileSystem::ReadOnly));
    QVERIFY(rig.tree.folder("R/sub"));
    QVERIFY(rig.tree.file("outside/f", "outside"));
    const QByteArray target = rig.tree.path("R/sub/f");
    rig.fs.afterCopy = [&](const QByteArray &copiedTo) {
        if (copiedTo != target)
            return;
        QVERIFY(rig.swapForLink(rig.tree.path("R/sub"), rig.tree.path("outside")));
        // Long enough that a kept folder handle is looked up by its path again.
        QThread::msleep(FolderHandles::TrustMilliseconds + 20);
    };
    rig.run();
    QCOMPARE(modeOf(rig.tree.path("outside/f")), 0644u);
    QCOMPARE(rig.tree.read("outside/f"), QByteArray("outside"));
    // The copy itself got them, before it had its name.
    QCOMPARE(modeOf(rig.tree.path("R/sub.moved/f")) & 0222, 0u);
    QCOMPARE(rig.tree.read("R/sub.moved/f"), QByteArray("read-only source"));
}

void TestSyncEdges::removalNeverThroughSwappedFolder_data()
{
    QTest::addColumn<bool>("trash");
    QTest::addColumn<QByteArray>("item");
    QTest::newRow("trash, file") << true << QByteArray("x");
    QTest::newRow("trash, folder") << true << QByteArray("d");
    QTest::newRow("for good, file") << false << QByteArray("x");
    QTest::newRow("for good, folder") << false << QByteArray("d");
}

void TestSyncEdges::removalNeverThroughSwappedFolder()
{
    // The mirror deletion removes R/keep/<item>; just before, R/keep becomes a link
    // to a folder outside that holds an item of that name as well: that one stays.
    QFETCH(bool, trash);
    QFETCH(QByteArray, item);
    Rig rig;
    QVERIFY(rig.tree.folder("L/keep"));
    QVERIFY(rig.tree.file("R/keep/x", "superfluous"));
    QVERIFY(rig.tree.file("R/keep/d/inner", "superfluous"));
    QVERIFY(rig.tree.file("outside/x", "outside"));
    QVERIFY(rig.tree.file("outside/d/inner", "outside"));
    rig.options().Delete = true;
    rig.options().RecycleBin = trash;
    rig.win.scriptAnswers({SyncWindow::Button::Yes}); // permanent deletion: 1058
    const QByteArray removed = rig.tree.path("R/keep/" + item);
    rig.fs.beforeRemove = [&](const QByteArray &path) {
        if (path == removed)
            QVERIFY(rig.swapForLink(rig.tree.path("R/keep"), rig.tree.path("outside")));
    };
    rig.run();
    QCOMPARE(TreeFixture::listTree(rig.tree.path("outside")), (QByteArrayList{"d/", "d/inner", "x"}));
    QCOMPARE(rig.tree.read("outside/" + (item == "x" ? item : item + "/inner")), QByteArray("outside"));
    // The item itself stays where it went with its folder; a red line says so.
    QVERIFY(TreeFixture::listTree(rig.tree.path("R/keep.moved")).contains(item == "x" ? item : item + '/'));
    // After d, x (its folder now a link) cannot go either.
    QCOMPARE(rig.stats().FilesNotDeleted + rig.stats().FoldersNotDeleted, item == "d" ? 2 : 1);
}

void TestSyncEdges::deletionNeverComparesThroughSwappedSource_data()
{
    QTest::addColumn<bool>("trash");
    QTest::newRow("trash") << true;
    QTest::newRow("for good") << false;
}

void TestSyncEdges::deletionNeverComparesThroughSwappedSource()
{
    // While the mirror deletion compares R/docs with L/docs, L/docs becomes a link to
    // an empty folder: compared through it, everything in R/docs would look
    // superfluous. The look-up fails instead, and nothing is deleted.
    QFETCH(bool, trash);
    Rig rig;
    QVERIFY(rig.tree.file("L/docs/a", "a"));
    QVERIFY(rig.tree.file("R/docs/a", "a"));
    QVERIFY(rig.tree.file("R/docs/b", "b"));
    QVERIFY(rig.tree.folder("empty"));
    rig.options().Delete = true;
    rig.options().RecycleBin = trash;
    rig.win.scriptAnswers({SyncWindow::Button::Yes}); // permanent deletion: 1058
    const QByteArray targetDocs = rig.tree.path("R/docs");
    rig.fs.beforeList = [&](const QByteArray &folder) {
        if (folder == targetDocs)
            QVERIFY(rig.swapForLink(rig.tree.path("L/docs"), rig.tree.path("empty")));
    };
    rig.run();
    QCOMPARE(TreeFixture::listTree(targetDocs), (QByteArrayList{"a", "b"}));
    QCOMPARE(rig.stats().FilesDeleted, 0);
}

void TestSyncEdges::missingTargetIsMade()
{
    Rig rig("L", "new/deeper");
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    QVERIFY(rig.tree.file("L/sub/b.txt", "b"));
    const QByteArray target = rig.tree.path("new/deeper");
    rig.run();

    QVERIFY(rig.win.questions().empty());
    QCOMPARE(rig.itemLines(), (QStringList{
                                  created(target),
                                  copied(rig.tree.path("L/a.txt"), target),
                                  created(target + "/sub"),
                                  copied(rig.tree.path("L/sub/b.txt"), target + "/sub"),
                              }));
    QCOMPARE(rig.stats().FoldersCreated, 2);
    QCOMPARE(rig.stats().FilesCreated, 2);
    QCOMPARE(TreeFixture::listTree(target), (QByteArrayList{"a.txt", "sub/", "sub/b.txt"}));
    QCOMPARE(rig.win.statusText(0), msg(1004) + msg(1003));
}

void TestSyncEdges::missingTargetInTestAndManualRun()
{
    Rig rig("L", "new");
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    const QByteArray target = rig.tree.path("new");
    rig.options().Test = true;
    rig.run();

    QCOMPARE(rig.itemLines(), (QStringList{msg(1024) + shown(target) + u'/',
                                           msg(1024) + shown(rig.tree.path("L/a.txt")) + u"  in  "_s + shown(target)}));
    QVERIFY(!QFile::exists(shown(target)));
    ToDoList &list = rig.win.toDoList();
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.row(0).kind, RowKind::CreateFolder);
    QCOMPARE(list.row(0).sourcePath, rig.tree.path("L") + '/');
    QCOMPARE(list.row(0).targetFolder, target + '/');
    QCOMPARE(list.row(1).kind, RowKind::CreateFile);

    // The manual run replays both rows.
    list.setAllChecked(true);
    rig.win.setManualPageShown(true);
    rig.run();
    QCOMPARE(TreeFixture::listTree(target), QByteArrayList{"a.txt"});
    QCOMPARE(rig.stats().FoldersCreated, 1);
}

void TestSyncEdges::missingTargetRefused_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right"); // "@mnt/": below a fresh name in /mnt
    QTest::addColumn<bool>("createFolders");
    QTest::addColumn<int>("direction");

    QTest::newRow("folder creation off") << QByteArray("L") << QByteArray("new") << false
                                         << int(SyncDirection::LeftToRight);
    QTest::newRow("source missing") << QByteArray("L") << QByteArray("gone") << true
                                    << int(SyncDirection::RightToLeft);
    QTest::newRow("a file in the way") << QByteArray("L") << QByteArray("L/a.txt/new") << true
                                       << int(SyncDirection::LeftToRight);
    QTest::newRow("where an absent stick would be") << QByteArray("L") << QByteArray("@mnt/backup") << true
                                                   << int(SyncDirection::LeftToRight);
    QTest::newRow("fstab mount point not mounted") << QByteArray("L") << QByteArray("disk/backup/new") << true
                                                   << int(SyncDirection::LeftToRight);
    QTest::newRow("fstab mount point itself") << QByteArray("L") << QByteArray("disk") << true
                                              << int(SyncDirection::LeftToRight);
}

void TestSyncEdges::missingTargetRefused()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(bool, createFolders);
    QFETCH(int, direction);

    Rig rig;
    QByteArray mntPath;
    if (right.startsWith("@mnt/")) {
        struct stat mnt, root;
        if (::stat("/mnt", &mnt) != 0 || ::stat("/", &root) != 0 || mnt.st_dev != root.st_dev)
            QSKIP("/mnt is missing or a mount point here");
        mntPath = "/mnt/ordovix-absent-" + FileSystem::fileName(rig.tree.root());
        right = mntPath + right.mid(4);
    }
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    if (!mntPath.isEmpty())
        rig.win.setSelectedFolder(Side::Right, right);
    else
        rig.win.setSelectedFolder(Side::Right, rig.tree.path(right));
    rig.fs.fstab = "# <file system> <mount point> <type>\n/dev/sdz1 " + rig.tree.path("disk")
        + " ext4 noauto,user 0 2\nUUID=1 / ext4 defaults 0 1\nswap none swap sw 0 0\n";
    rig.options().CreateFolders = createFolders;
    const QByteArrayList before = rig.tree.list();

    rig.run(SyncDirection(direction));

    QCOMPARE(rig.win.questionTexts(), QStringList{msg(1113)});
    QCOMPARE(rig.stats(), RunStatistics());
    QCOMPARE(rig.tree.list(), before);
    if (!mntPath.isEmpty())
        QVERIFY(!QFile::exists(shown(mntPath)));
}

void TestSyncEdges::missingTargetOnMountedVolume()
{
    // The fstab's mount point is mounted: the missing folder on it is made.
    Rig rig("L", "disk/new/deeper");
    TmpfsMounts tmpfs;
    if (!tmpfs.mount(rig.tree.path("disk"), "1m"))
        QSKIP("tmpfs cannot be mounted here (needs root)");
    rig.fs.fstab = "tmpfs " + rig.tree.path("disk") + " tmpfs defaults 0 0\n";
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    rig.run();
    QVERIFY(rig.win.questions().empty());
    QCOMPARE(rig.tree.read("disk/new/deeper/a.txt"), QByteArray("a"));
}

void TestSyncEdges::readOnlyCopiesKeepArchiveAndSystemAsUser()
{
    // An ordinary user may not write user xattrs of a file without write permission,
    // so A and S must be on the copy before R is. The copy runs in a child process
    // that has dropped to an unprivileged user and owns the whole tree.
    if (::geteuid() != 0)
        QSKIP("needs root to become another user for the copy");
    constexpr uid_t User = 65534;
    constexpr gid_t Group = 65534;
    TreeFixture tree;
    QVERIFY(tree.file("L/new", "new"));
    QVERIFY(tree.file("L/update", "newer"));
    QVERIFY(tree.file("R/update", "older"));
    QVERIFY(tree.setTime("L/update", Base + 10));
    QVERIFY(tree.setTime("R/update", Base));
    quint32 check = 0;
    QVERIFY(tree.setAttributes("R/update", FileSystem::ReadOnly | FileSystem::Archive));
    QVERIFY(tree.fs().attributes(tree.path("R/update"), check));
    if (!(check & FileSystem::Archive))
        QSKIP("no user extended attributes on this file system");
    for (const char *name : {"L/new", "L/update"})
        QVERIFY(tree.setAttributes(name, FileSystem::ReadOnly | FileSystem::Archive | FileSystem::System));
    for (const QByteArray &entry : QByteArrayList{"", "L", "R", "L/new", "L/update", "R/update"})
        QCOMPARE(::lchown(tree.path(entry).constData(), User, Group), 0);

    LocalFileSystem fs;
    HeadlessWindow win{fs};
    SyncEngine engine{win, fs};
    win.setSelectedFolder(Side::Left, tree.path("L"));
    win.setSelectedFolder(Side::Right, tree.path("R"));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Group) != 0 || ::setuid(User) != 0 || ::geteuid() != User)
            ::_exit(77);
        win.setSyncButtonChecked(SyncDirection::LeftToRight, true);
        engine.RunSync(SyncDirection::LeftToRight);
        ::_exit(engine.statistics().FilesSynced == 2 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QSKIP("cannot become an unprivileged user here");
    QCOMPARE(WEXITSTATUS(status), 0);
    for (const char *name : {"R/new", "R/update"}) {
        QCOMPARE(modeOf(tree.path(name)), 0444u);
        QCOMPARE(xattrOf(tree.path(name)), QByteArray("0x24"));
        struct stat st;
        QCOMPARE(::lstat(tree.path(name).constData(), &st), 0);
        QCOMPARE(st.st_uid, User);
    }
    QCOMPARE(tree.read("R/update"), QByteArray("newer"));
}

ORDOVIX_TEST_MAIN(TestSyncEdges)
#include "tst_syncedges.moc"

void TestSyncEdges::deepChain_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("the pass alone") << 1;
    QTest::newRow("with workers looking and copying ahead") << 3;
}

void TestSyncEdges::deepChain()
{
    // A chain of folders far deeper than PATH_MAX, a file on each level: every level
    // is made and every file copied; a second run finds nothing to do.
    QFETCH(int, threads);
    const int levels = 3000;
    Rig rig;
    QVERIFY(rig.tree.chain("L", levels));
    QVERIFY(rig.tree.folder("R"));
    rig.engine.context().threads = threads;
    rig.run();
    QCOMPARE(rig.stats().FilesFailed, 0);
    QCOMPARE(rig.stats().FoldersNotCreated, 0);
    QCOMPARE(rig.stats().FilesSynced, levels);
    QCOMPARE(rig.stats().FoldersCreated, levels);
    QVERIFY(TreeFixture::isChain(rig.tree.path("R"), levels));

    rig.run();
    QCOMPARE(rig.stats().actionTotal(), 0);
    QCOMPARE(rig.stats().FilesFailed, 0);
}

void TestSyncEdges::testRunListsAlikeWithWorkers()
{
    // A test run lists the same lines, rows and sums whether workers looked ahead
    // (and saw files missing in the target) or the pass looked at each file itself.
    struct Listing
    {
        QStringList lines;
        QByteArrayList rows;
        int synced = 0;
        int created = 0;
        double bytes = 0;
    };
    const auto list = [](int threads) {
        Rig rig;
        for (const char *name : {"L/a.txt", "L/sub/b.txt", "L/sub/deep/c.txt", "L/new/d.txt", "L/new/e/f.txt",
                                 "L/same.txt", "L/older.txt"})
            rig.tree.file(name, QByteArray(name).repeated(3));
        rig.tree.folder("R/sub");
        rig.tree.file("R/same.txt", "L/same.txt");
        rig.tree.file("R/older.txt", "old");
        rig.tree.setTime("L/same.txt", 1'600'000'000);
        rig.tree.setTime("R/same.txt", 1'600'000'000);
        rig.tree.setTime("L/older.txt", 1'600'000'100);
        rig.tree.setTime("R/older.txt", 1'600'000'000);
        rig.options().Test = true;
        rig.engine.context().threads = threads;
        rig.run();
        // Without the fixture's own folder, which differs from rig to rig.
        const QByteArray root = rig.tree.path("L").chopped(1);
        Listing out;
        for (const QString &line : rig.itemLines())
            out.lines << QString(line).replace(QFile::decodeName(root), u"<root>/"_s);
        const ToDoList &rows = rig.win.toDoList();
        for (int i = 0; i < rows.rowCount(); ++i) {
            QByteArray row = rows.sourcePath(i) + " | " + QByteArray::number(rows.actionCode(i)) + " | "
                + rows.targetFolder(i);
            out.rows << row.replace(root, "<root>/");
        }
        out.synced = rig.stats().FilesSynced;
        out.created = rig.stats().FilesCreated;
        out.bytes = rig.stats().BytesCopied;
        return out;
    };
    const Listing alone = list(1);
    const Listing ahead = list(3);
    QCOMPARE(alone.rows.size(), 9); // five new files, an older one, three new folders
    QCOMPARE(ahead.lines, alone.lines);
    QCOMPARE(ahead.rows, alone.rows);
    QCOMPARE(ahead.synced, alone.synced);
    QCOMPARE(ahead.created, alone.created);
    QCOMPARE(ahead.bytes, alone.bytes);
}
