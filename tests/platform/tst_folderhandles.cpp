// LocalFileSystem's shortcuts for walks and copies: with folders kept open the same
// results as by path, folders replaced meanwhile are noticed, nothing stays open
// afterwards; a copy's mode under any umask; the attributes set after a copy.
#include "testmain.h"

#include "folderhandles.h"
#include "folderscanner.h"
#include "localfilesystem.h"
#include "treefixture.h"

#include <QThread>
#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray xattrOf(const QByteArray &path)
{
    char buffer[256];
    const ssize_t n = ::lgetxattr(path.constData(), "user.DOSATTRIB", buffer, sizeof buffer);
    return n < 0 ? QByteArray("<none>") : QByteArray(buffer, n);
}

bool setXattr(const QByteArray &path, const QByteArray &value)
{
    // Sets the attribute on the entry itself; a link is not followed.
    return ::lsetxattr(path.constData(), "user.DOSATTRIB", value.constData(), size_t(value.size()), 0) == 0;
}

quint32 modeOf(const QByteArray &path)
{
    struct stat st;
    // Permission, set-id and sticky bits of the entry itself; 0xffffffff for a failed lstat, which
    // no real mode equals.
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0xffffffff;
}

// Builds what exercise expects: sources of every kind, an old target file to overwrite, a folder
// standing where a file would be copied, a file to list and to look below, and one source with a
// known time.
bool makeTree(TreeFixture &t)
{
    return t.file("src/a/one.txt", "one") && t.file("src/a/two.txt", "second")
           && t.link("src/a/link", "one.txt") && t.fifo("src/a/pipe")
           && t.file("src/b/deep/three.txt", "3") && t.file("dst/a/one.txt", "old")
           && t.folder("dst/a/two.txt") && t.file("dst/file", "x")
           && t.setTime("src/a/one.txt", 1'600'000'000, 123'456'700);
}

// Every kind of call a sync pass makes, each result written down; paths are given
// relative to the root so that two trees give comparable logs.
QStringList exercise(TreeFixture &t)
{
    LocalFileSystem &fs = t.fs();
    QStringList log;
    // Each step logs its name, its result and lastError, so two runs differ as soon as any call
    // fails differently or leaves another error behind.
    const auto note = [&](const char *what, bool ok) {
        log << QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(ok).arg(fs.lastError());
    };
    const auto p = [&](const char *relative) { return t.path(relative); };

    QList<FileSystem::Entry> entries;
    note("list src/a", fs.listFolder(p("src/a"), entries));
    for (const FileSystem::Entry &e : entries) {
        FileSystem::Info info;
        // info with attributes is asked for every entry, the link and the fifo included.
        note("info", fs.info(p("src/a") + '/' + e.name, info, FileSystem::WithAttributes));
        // Only one.txt has a time set; the others carry their creation time, which differs between
        // two fixtures, so zero is logged for them.
        log << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(QString::fromLatin1(e.name))
                   .arg(int(info.kind))
                   .arg(info.size)
                   .arg(e.name == "one.txt" ? info.lastWriteTime : 0) // the others: now
                   .arg(info.attributes);
        // The same name under dst/a meets each kind of target: an old file, a folder, or nothing.
        log << QString::number(int(fs.kind(p("dst/a") + '/' + e.name)));
    }
    // Listing a missing folder and a file must fail with the same errors whether folders are kept
    // open or not.
    note("list missing", fs.listFolder(p("src/none"), entries));
    note("list file", fs.listFolder(p("dst/file"), entries));
    // A path below a missing folder and one below a file; each kind is logged with the error it
    // leaves.
    log << QString::number(int(fs.kind(p("src/none/x")))) + QString::number(fs.lastError());
    log << QString::number(int(fs.kind(p("dst/file/x")))) + QString::number(fs.lastError());

    // Copies over a file, onto a folder, of a link, of a fifo, from a missing source and into a
    // missing folder; every failure's error goes into the log.
    note("copy over file", fs.copyFile(p("src/a/one.txt"), p("dst/a/one.txt"), {}, nullptr));
    note("copy onto folder", fs.copyFile(p("src/a/two.txt"), p("dst/a/two.txt"), {}, nullptr));
    note("copy link", fs.copyFile(p("src/a/link"), p("dst/a/link"), {}, nullptr));
    note("copy fifo", fs.copyFile(p("src/a/pipe"), p("dst/a/pipe"), {}, nullptr));
    note("copy missing", fs.copyFile(p("src/a/none"), p("dst/a/none"), {}, nullptr));
    note("copy into missing", fs.copyFile(p("src/a/one.txt"), p("dst/none/one.txt"), {}, nullptr));
    // dst/b/deep is made here so that the next copy has somewhere to land.
    note("create", fs.createFolders(p("dst/b/deep")));
    note("copy deep", fs.copyFile(p("src/b/deep/three.txt"), p("dst/b/deep/three.txt"), {}, nullptr));
    note("attributes", fs.setAttributes(p("dst/a/one.txt"), FileSystem::ReadOnly | FileSystem::Archive));
    note("permissions", fs.setPermissions(p("dst/b/deep/three.txt"), 0640));
    note("time", fs.setLastWriteTime(p("dst/b/deep/three.txt"), 132'000'000'000'000'000));
    qint64 seconds = 0, nanoseconds = 0;
    note("mtime", fs.modificationTime(p("dst/a/one.txt"), seconds, nanoseconds));
    log << QStringLiteral("%1.%2").arg(seconds).arg(nanoseconds);
    // The final tree of dst closes the log, so a difference in what was written on disk shows up
    // too.
    log << QString::fromLatin1(TreeFixture::listTree(p("dst")).join(' '));
    return log;
}

} // namespace

class TestFolderHandles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameResultsAsByPath();
    void sameResultsBelowRoots();
    void noLinkFollowedBelowRoots();
    void replacedFolderIsNoticed();
    void removedFolderIsForgotten();
    void nothingStaysOpen();
    void deepChainOpensEachLevelOnce_data();
    void deepChainOpensEachLevelOnce();
    void deepChainLooksAhead();
    void copyModeUnderUmask_data();
    void copyModeUnderUmask();
    void attributesAfterCopy();
};

// With folders kept open every call must give the log that plain path calls give on an identical
// tree.
void TestFolderHandles::sameResultsAsByPath()
{
    TreeFixture byPath, kept;
    QVERIFY(makeTree(byPath));
    QVERIFY(makeTree(kept));
    kept.fs().keepFoldersOpen(true);
    const QStringList expected = exercise(byPath);
    const QStringList got = exercise(kept);
    // Turned off before the compare, since a failing QCOMPARE returns at once and would leave the
    // handles open.
    kept.fs().keepFoldersOpen(false);
    QCOMPARE(got, expected);
}

// With roots set, the same calls must still give the log made by path.
void TestFolderHandles::sameResultsBelowRoots()
{
    TreeFixture byPath, confined;
    QVERIFY(makeTree(byPath));
    QVERIFY(makeTree(confined));
    const QStringList expected = exercise(byPath);
    confined.fs().setRoots({confined.path("src"), confined.path("dst")});
    const QStringList got = exercise(confined);
    // roots() returns the roots in the order they were set; they are cleared again before the
    // compare, for the same reason as above.
    QCOMPARE(confined.fs().roots(), (QByteArrayList{confined.path("src"), confined.path("dst")}));
    confined.fs().setRoots({});
    QCOMPARE(got, expected);
}

void TestFolderHandles::noLinkFollowedBelowRoots()
{
    // The root may be a link; below it, a link on the way is never followed.
    TreeFixture t;
    QVERIFY(t.file("real/a/f", "f"));
    QVERIFY(t.link("root", t.path("real")));
    QVERIFY(t.file("outside/x", "outside"));
    QVERIFY(t.link("real/inner", t.path("outside")));
    LocalFileSystem &fs = t.fs();
    const QByteArray root = t.path("root");
    // Without roots the path is taken as a whole, so the link inner is followed to outside/x.
    QCOMPARE(fs.kind(root + "/inner/x"), FileSystem::Kind::File); // no roots: as paths go

    fs.setRoots({root});
    QList<FileSystem::Entry> entries;
    QVERIFY(fs.listFolder(root, entries));
    // Listing the root through its own link works and shows a and inner.
    QCOMPARE(entries.size(), 2);
    QVERIFY(fs.listFolder(root + "/a", entries));
    // inner itself reads as a link; anything through it is None with ELOOP, not the file outside.
    QCOMPARE(fs.kind(root + "/inner"), FileSystem::Kind::Link);
    QCOMPARE(fs.kind(root + "/inner/x"), FileSystem::Kind::None);
    QCOMPARE(fs.lastError(), ELOOP);
    FileSystem::Info info;
    QVERIFY(!fs.info(root + "/inner/x", info, FileSystem::WithAttributes));
    QCOMPARE(fs.lastError(), ELOOP);
    QVERIFY(!fs.listFolder(root + "/inner", entries));
    QCOMPARE(fs.lastError(), ELOOP);
    // A copy can neither write through the link nor read through it.
    QVERIFY(!fs.copyFile(root + "/a/f", root + "/inner/f", {}, nullptr));
    QCOMPARE(fs.lastError(), ELOOP);
    QVERIFY(!fs.copyFile(root + "/inner/x", root + "/a/x", {}, nullptr));
    QCOMPARE(fs.lastError(), ELOOP);
    QVERIFY(!fs.createFolders(root + "/inner/new/deeper"));
    QCOMPARE(fs.lastError(), ELOOP);
    // For these three setters only the failure is checked, not the error left behind.
    QVERIFY(!fs.setAttributes(root + "/inner/x", FileSystem::ReadOnly));
    QVERIFY(!fs.setPermissions(root + "/inner/x", 0400));
    QVERIFY(!fs.setLastWriteTime(root + "/inner/x", 132'000'000'000'000'000));
    QVERIFY(!fs.moveToTrash(root + "/inner/x"));
    QCOMPARE(fs.lastError(), ELOOP);
    fs.setRoots({});
    // Outside, nothing was touched.
    QCOMPARE(TreeFixture::listTree(t.path("outside")), QByteArrayList{"x"});
    QCOMPARE(t.read("outside/x"), QByteArray("outside"));
    // 0644 shows that setPermissions(0400) never reached the file outside.
    QCOMPARE(modeOf(t.path("outside/x")), 0644u);
    QCOMPARE(TreeFixture::listTree(t.path("real/a")), QByteArrayList{"f"});
}

// A folder kept open is renamed away and replaced by an empty one under the same name.
void TestFolderHandles::replacedFolderIsNoticed()
{
    TreeFixture t;
    QVERIFY(t.file("a/x", "x"));
    LocalFileSystem &fs = t.fs();
    fs.keepFoldersOpen(true);
    QCOMPARE(fs.kind(t.path("a/x")), FileSystem::Kind::File);

    // Someone renames the folder away and puts an empty one in its place.
    QCOMPARE(::rename(t.path("a").constData(), t.path("a.old").constData()), 0);
    QVERIFY(t.folder("a"));
    // The wait goes past FolderHandles::TrustMilliseconds; only after it does the test require the
    // new folder to be seen.
    QThread::msleep(FolderHandles::TrustMilliseconds + 20);
    QCOMPARE(fs.kind(t.path("a/x")), FileSystem::Kind::None);
    // ENOENT is what the empty folder now standing under the name gives for x.
    QCOMPARE(fs.lastError(), ENOENT);
    // A copy lands in the folder that has the name now.
    QVERIFY(fs.copyFile(t.path("a.old/x"), t.path("a/y"), {}, nullptr));
    QCOMPARE(t.read("a/y"), QByteArray("x"));
    fs.keepFoldersOpen(false);
}

// Removing a folder through the same object must drop the handle it kept for it.
void TestFolderHandles::removedFolderIsForgotten()
{
    TreeFixture t;
    QVERIFY(t.file("src/x", "new"));
    QVERIFY(t.file("dst/sub/x", "old"));
    LocalFileSystem &fs = t.fs();
    fs.keepFoldersOpen(true);
    QCOMPARE(fs.kind(t.path("dst/sub/x")), FileSystem::Kind::File);
    QVERIFY(fs.removePermanently(t.path("dst/sub")));
    QVERIFY(fs.createFolders(t.path("dst/sub")));
    // At once, without waiting: the removal itself let go of the old folder.
    QCOMPARE(fs.kind(t.path("dst/sub/x")), FileSystem::Kind::None);
    // The copy must land in the new dst/sub, not in the removed folder.
    QVERIFY(fs.copyFile(t.path("src/x"), t.path("dst/sub/x"), {}, nullptr));
    QCOMPARE(t.read("dst/sub/x"), QByteArray("new"));
    fs.keepFoldersOpen(false);
}

// Kept folder handles are bounded by FolderHandles::Slots and all closed when keeping is turned
// off and when the object is destroyed.
void TestFolderHandles::nothingStaysOpen()
{
    TreeFixture t;
    for (int i = 0; i < 12; ++i)
        QVERIFY(t.file("f" + QByteArray::number(i) + "/x", "x"));
    // Counted before the object exists, so every later count compares with what the process has
    // open without it.
    const int before = TreeFixture::openDescriptors();
    {
        LocalFileSystem fs;
        fs.keepFoldersOpen(true);
        QList<FileSystem::Entry> entries;
        for (int i = 0; i < 12; ++i) {
            const QByteArray folder = t.path("f" + QByteArray::number(i));
            QVERIFY(fs.listFolder(folder, entries));
            QCOMPARE(fs.kind(folder + "/x"), FileSystem::Kind::File);
        }
        // Some are kept, never more than the slots.
        QVERIFY(TreeFixture::openDescriptors() > before);
        QVERIFY(TreeFixture::openDescriptors() <= before + FolderHandles::Slots);
        fs.keepFoldersOpen(false);
        // Turning keeping off closes every kept handle at once.
        QCOMPARE(TreeFixture::openDescriptors(), before);

        // Off: nothing is kept at all.
        QVERIFY(fs.listFolder(t.path("f0"), entries));
        QCOMPARE(fs.kind(t.path("f0/x")), FileSystem::Kind::File);
        QCOMPARE(TreeFixture::openDescriptors(), before);

        // Turned on again and used once, so that the destructor has something kept to close.
        fs.keepFoldersOpen(true);
        QCOMPARE(fs.kind(t.path("f1/x")), FileSystem::Kind::File);
    }
    // The file system object closes what it kept when it goes.
    QCOMPARE(TreeFixture::openDescriptors(), before);
}

// A copy gets the source's permission bits whatever the umask: under 077 a file made with mode
// 0755 would have become 0700.
void TestFolderHandles::copyModeUnderUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("usual umask") << 022 << 0644;
    QTest::newRow("umask takes group and other") << 077 << 0755;
    QTest::newRow("no umask") << 0 << 0666;
    QTest::newRow("read-only source") << 022 << 0444;
    QTest::newRow("no bits at all") << 022 << 0;
}

void TestFolderHandles::copyModeUnderUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    TreeFixture t;
    QVERIFY(t.file("src/f", "data"));
    QVERIFY(t.folder("dst"));
    // The source gets the row's mode after it exists, so the fixture's own creation mode does not
    // matter.
    QCOMPARE(::chmod(t.path("src/f").constData(), mode_t(mode)), 0);
    // The old umask is put back right after the copy, before any check can return early.
    const mode_t old = ::umask(mode_t(umask));
    const bool ok = t.fs().copyFile(t.path("src/f"), t.path("dst/f"), {}, nullptr);
    ::umask(old);
    QVERIFY(ok);
    QCOMPARE(modeOf(t.path("dst/f")), quint32(mode));
    QCOMPARE(t.read("dst/f"), QByteArray("data"));
}

// After a copy, setAttributes writes the copy's word fresh, while for any other file the bits
// already stored are kept.
void TestFolderHandles::attributesAfterCopy()
{
    TreeFixture t;
    QVERIFY(t.file("src/f", "new"));
    QVERIFY(t.file("dst/f", "old"));
    QVERIFY(setXattr(t.path("dst/f"), "0x27"));
    LocalFileSystem &fs = t.fs();

    // The old target's word does not live on in the copy.
    QVERIFY(fs.copyFile(t.path("src/f"), t.path("dst/f"), {}, nullptr));
    FileSystem::Info info;
    QVERIFY(fs.info(t.path("src/f"), info, FileSystem::WithAttributes));
    QVERIFY(fs.setAttributes(t.path("dst/f"), FileSystem::ReadOnly | FileSystem::System));
    // The old target's 0x27 is gone: only S remains, as 0x4, and ReadOnly lives in the mode.
    QCOMPARE(xattrOf(t.path("dst/f")), QByteArray("0x4"));
    // ReadOnly clears the write bits of owner, group and other alike.
    QCOMPARE(modeOf(t.path("dst/f")) & 0222, 0u);

    // Another file set right after a copy is read as usual.
    QVERIFY(t.file("other", "x"));
    QVERIFY(setXattr(t.path("other"), "0x81"));
    QVERIFY(fs.copyFile(t.path("src/f"), t.path("dst/g"), {}, nullptr));
    // 0x81 keeps its bits and gains A's 0x20, giving 0xa1.
    QVERIFY(fs.setAttributes(t.path("other"), FileSystem::Archive));
    QCOMPARE(xattrOf(t.path("other")), QByteArray("0xa1"));

    // So is the copy itself once something else has been done since.
    QVERIFY(fs.copyFile(t.path("src/f"), t.path("dst/h"), {}, nullptr));
    QVERIFY(setXattr(t.path("dst/h"), "0x80"));
    // With createFolders called in between, 0x80 set meanwhile is kept and gains A's 0x20, giving
    // 0xa0.
    QVERIFY(fs.createFolders(t.path("dst/sub")));
    QVERIFY(fs.setAttributes(t.path("dst/h"), FileSystem::Archive));
    QCOMPARE(xattrOf(t.path("dst/h")), QByteArray("0xa0"));
}

ORDOVIX_TEST_MAIN(TestFolderHandles)
#include "tst_folderhandles.moc"

void TestFolderHandles::deepChainOpensEachLevelOnce_data()
{
    // ChainHandles / 2 levels stay within the handles kept for a chain; 3000 levels give paths
    // longer than PATH_MAX, which cannot be handed to the system as one path.
    QTest::addColumn<int>("levels");
    QTest::newRow("within the open handles") << FolderHandles::ChainHandles / 2;
    QTest::newRow("deeper than PATH_MAX") << 3000;
}

void TestFolderHandles::deepChainOpensEachLevelOnce()
{
    // A pass down a chain and back up: every level is opened once inside the one above
    // (not again from the root at every step), and only a bounded number stay open.
    QFETCH(int, levels);
    TreeFixture t;
    QVERIFY(t.folder("dst"));
    QVERIFY(t.chain("src", levels));
    const int before = TreeFixture::openDescriptors();
    LocalFileSystem fs;
    // Both trees are set as roots and kept open, as in a sync pass.
    fs.setRoots({t.path("src"), t.path("dst")});
    fs.keepFoldersOpen(true);
    // folderOpens counts the folders this object opened; only the difference over the walk is
    // checked.
    const quint64 opensBefore = fs.folderOpens();
    int mostOpen = 0;
    QList<FileSystem::Entry> entries;
    for (int i = 0; i < levels; ++i) {
        const QByteArray source = TreeFixture::chainLevel(t.path("src"), i);
        const QByteArray target = TreeFixture::chainLevel(t.path("dst"), i);
        QVERIFY(fs.listFolder(source, entries));
        // Each chain level holds f and the next level's folder.
        QCOMPARE(entries.size(), 2);
        // The target level was made in the step before, so f is not there yet.
        QCOMPARE(fs.kind(target + "/f"), FileSystem::Kind::None);
        // lastErrorText goes into the failure message.
        QVERIFY2(fs.copyFile(source + "/f", target + "/f", {}, nullptr), qPrintable(fs.lastErrorText()));
        QVERIFY(fs.createFolders(target + "/d"));
        // Descriptors are sampled every 100 levels to keep the walk fast; mostOpen keeps the
        // highest count above the start.
        if (i % 100 == 0)
            mostOpen = std::max(mostOpen, TreeFixture::openDescriptors() - before);
    }
    // Back up, as the walk returns: the levels let go come back one step each.
    for (int i = levels - 1; i >= 0; --i) {
        FileSystem::Info info;
        QVERIFY(fs.info(TreeFixture::chainLevel(t.path("dst"), i) + "/f", info, FileSystem::WithoutAttributes));
        // Each f holds its level number as text, so at level 123 it is 3 bytes long.
        QCOMPARE(info.size, qint64(QByteArray::number(i).size()));
    }
    const quint64 opens = fs.folderOpens() - opensBefore;
    // About six opens per level, down and back up; reopening from the root at every step would
    // grow with the square of the depth.
    QVERIFY2(opens <= quint64(6 * levels + 10), qPrintable(QStringLiteral("%1 opens for %2 levels").arg(opens).arg(levels)));
    // The peak of open descriptors must stay within a bound that does not grow with the depth.
    QVERIFY2(mostOpen <= 2 * FolderHandles::ChainHandles + FolderHandles::Slots + 4, qPrintable(QString::number(mostOpen)));
    fs.keepFoldersOpen(false);
    fs.setRoots({});
    // Everything is closed once keeping is off and the roots are cleared.
    QCOMPARE(TreeFixture::openDescriptors(), before);
}

void TestFolderHandles::deepChainLooksAhead()
{
    // The looks ahead down a chain open each folder inside the one looked at before.
    const int levels = 3000;
    TreeFixture t;
    QVERIFY(t.folder("dst"));
    QVERIFY(t.chain("src", levels));
    QVERIFY(t.chain("dst", levels));
    // The scanner works below the two roots; each scan gives a Look with an error and the items of
    // one source and target level.
    const FolderScanner scanner({t.path("src"), t.path("dst")});
    for (int i = 0; i < levels; ++i) {
        const FolderScanner::Look look = scanner.scan(TreeFixture::chainLevel(t.path("src"), i), TreeFixture::chainLevel(t.path("dst"), i), nullptr);
        QCOMPARE(look.error, 0);
        // f sorts second; a targetError of 0 means looking at f in the target gave no error.
        QCOMPARE(look.items.size(), 2);
        QCOMPARE(look.items.at(1).entry.name, QByteArray("f"));
        QCOMPARE(look.items.at(1).targetError, 0);
    }
    // A target folder not made yet: the deepest one there is serves as the start.
    const FolderScanner::Look missing = scanner.scan(TreeFixture::chainLevel(t.path("src"), levels),
                                                     TreeFixture::chainLevel(t.path("dst"), levels + 5), nullptr);
    QCOMPARE(missing.error, 0);
    // Level levels is the end of the source chain and holds nothing, so no items come back.
    QVERIFY(missing.items.isEmpty());
    // At most about four opens per level for all the looks, linear in the depth.
    QVERIFY2(scanner.opens() <= quint64(4 * levels + 10),
             qPrintable(QStringLiteral("%1 opens for %2 levels").arg(scanner.opens()).arg(levels)));
}
