// LocalFileSystem on real folders in temporary directories.
#include "testmain.h"
#include "tmpfsmounts.h"

#include "folderscanner.h"
#include "localfilesystem.h"
#include "trash.h"
#include "treefixture.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using Kind = FileSystem::Kind;
// Lets QtTest data columns and QFETCH carry FileSystem::Kind.
Q_DECLARE_METATYPE(FileSystem::Kind)

namespace {

// Not valid UTF-8: must survive every operation byte for byte.
const QByteArray BadName = QByteArray("bad") + char(0xff) + char(0xfe) + QByteArray(".txt");

// Permission, set-id and sticky bits of the entry itself; 0xffffffff for a failed lstat, which no
// real mode equals.
quint32 modeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0xffffffff;
}

QByteArray xattrOf(const QByteArray &path)
{
    char buffer[256];
    const ssize_t n = ::lgetxattr(path.constData(), "user.DOSATTRIB", buffer, sizeof buffer);
    return n < 0 ? QByteArray("<none>") : QByteArray(buffer, n);
}

// Every entry whose relative path contains LocalFileSystem::TempPrefix anywhere, so temporary
// files in subfolders count too.
QByteArrayList tempFilesIn(const QByteArray &folder)
{
    QByteArrayList found;
    for (const QByteArray &e : TreeFixture::listTree(folder)) {
        if (e.contains(LocalFileSystem::TempPrefix))
            found.append(e);
    }
    return found;
}

QByteArray readFile(const QByteArray &path)
{
    // Reads a file outside the test's own fixture, such as one in the trash, through a fixture on
    // its parent folder.
    return TreeFixture(FileSystem::parentPath(path)).read(FileSystem::fileName(path));
}


} // namespace

class TestLocalFileSystem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void listFolderInByteOrderWithKinds();
    void listFolderFailures();
    void kinds_data();
    void kinds();
    void attributeRoundTrip_data();
    void attributeRoundTrip();
    void dosAttribXattr();
    void lastWriteTimeExact();
    void createFolders_data();
    void createFolders();
    void copyKeepsModeAndTime();
    void copyReplacesReadOnlyTarget();
    void copyAheadNamedOnlyWhenLinked();
    void copyFailuresLeaveNothing_data();
    void copyFailuresLeaveNothing();
    void copyCancelledHalfWay();
    void copyProgress();
    void copyNamesOnlyWhenComplete_data();
    void copyNamesOnlyWhenComplete();
    void linkToOutsideFolder();
    void trashUnderTestHome();
    void trashFailureDeletesNothing();
    void nonUtf8Name();
    void removePermanentlyTree();
    void removeDeepTree();
    void mountsNeverEntered();
    void ownTemporaryFiles_data();
    void ownTemporaryFiles();
    void staleTemporaryFiles();
    void volumeTrashFolders();
    void sameFolder();
    void renameNeverReplaces();
    void smallVolume();
    void sparseFileKeepsHoles();
};

// QtTest runs init before each test function; removing the whole trash folder keeps the trash
// listings below exact.
void TestLocalFileSystem::init()
{
    // Every test starts with an empty trash of its own (the test home's, never the user's).
    LocalFileSystem fs;
    // A trash that does not exist yet needs nothing removed.
    if (fs.kind(Trash::homeTrash()) != Kind::None)
        QVERIFY(fs.removePermanently(Trash::homeTrash()));
}

// listFolder sorts by unsigned byte value, not by locale or case, and takes each kind from the
// entry itself.
void TestLocalFileSystem::listFolderInByteOrderWithKinds()
{
    TreeFixture t;
    QVERIFY(t.file("b"));
    QVERIFY(t.file("a"));
    QVERIFY(t.file("Z"));
    QVERIFY(t.file(".hidden"));
    // BadName sorts after "b": it starts with that byte and is longer.
    QVERIFY(t.file(BadName));
    QVERIFY(t.file("\xc3\xa4.txt")); // "ä": UTF-8 bytes sort above ASCII
    QVERIFY(t.folder("dir"));
    QVERIFY(t.file("dir/inner"));
    // A dangling link is still listed, as a link.
    QVERIFY(t.link("lnk", "/nonexistent/target"));
    QVERIFY(t.fifo("pipe"));

    QList<FileSystem::Entry> entries;
    QVERIFY(t.fs().listFolder(t.root(), entries));
    QCOMPARE(t.fs().lastError(), 0);
    QByteArrayList names;
    QList<Kind> kinds;
    for (const auto &e : entries) {
        names.append(e.name);
        kinds.append(e.kind);
    }
    // '.' sorts before 'Z' and 'Z' before 'a', as their ASCII bytes 0x2e, 0x5a and 0x61 do.
    QCOMPARE(names, (QByteArrayList{".hidden", "Z", "a", "b", BadName, "dir", "lnk", "pipe", "\xc3\xa4.txt"}));
    QCOMPARE(kinds, (QList<Kind>{Kind::File, Kind::File, Kind::File, Kind::File, Kind::File, Kind::Folder,
                                 Kind::Link, Kind::Other, Kind::File}));
}

// A failed listing empties the list it was given and tells a missing folder from a file by its
// error.
void TestLocalFileSystem::listFolderFailures()
{
    TreeFixture t;
    QVERIFY(t.file("file"));
    // Filled beforehand so that the test sees failure clear old entries.
    QList<FileSystem::Entry> entries{{"stale", Kind::File}};
    QVERIFY(!t.fs().listFolder(t.path("missing"), entries));
    QCOMPARE(t.fs().lastError(), ENOENT);
    QVERIFY(entries.isEmpty());
    QVERIFY(!t.fs().listFolder(t.path("file"), entries));
    QCOMPARE(t.fs().lastError(), ENOTDIR);
}

// kind never follows a link; fileExists holds for anything but a folder or nothing, folderExists
// only for a real folder.
void TestLocalFileSystem::kinds_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("folderExists");

    QTest::newRow("file") << QByteArray("file") << Kind::File << true << false;
    QTest::newRow("folder") << QByteArray("folder") << Kind::Folder << false << true;
    // A link to a folder counts as a file for fileExists, since it is not followed.
    QTest::newRow("link to folder") << QByteArray("folderlink") << Kind::Link << true << false;
    QTest::newRow("dangling link") << QByteArray("dangling") << Kind::Link << true << false;
    QTest::newRow("fifo") << QByteArray("pipe") << Kind::Other << true << false;
    QTest::newRow("missing") << QByteArray("missing") << Kind::None << false << false;
    // A path below a file is absent, though the error may be ENOTDIR rather than ENOENT.
    QTest::newRow("below a file") << QByteArray("file/x") << Kind::None << false << false;
}

void TestLocalFileSystem::kinds()
{
    QFETCH(QByteArray, name);
    QFETCH(Kind, kind);
    QFETCH(bool, fileExists);
    QFETCH(bool, folderExists);

    TreeFixture t;
    QVERIFY(t.file("file", "12345"));
    QVERIFY(t.folder("folder"));
    QVERIFY(t.link("folderlink", t.path("folder")));
    QVERIFY(t.link("dangling", "nowhere"));
    QVERIFY(t.fifo("pipe"));

    const QByteArray path = t.path(name);
    QCOMPARE(t.fs().kind(path), kind);
    QCOMPARE(t.fs().fileExists(path), fileExists);
    QCOMPARE(t.fs().folderExists(path), folderExists);
    FileSystem::Info info;
    // info succeeds exactly when something is there, and sets info.kind to None when it fails.
    QCOMPARE(t.fs().info(path, info, FileSystem::WithoutAttributes), kind != Kind::None);
    QCOMPARE(info.kind, kind);
    if (kind == Kind::None) {
        QVERIFY(t.fs().lastError() == ENOENT || t.fs().lastError() == ENOTDIR);
        // fileSize gives 0 both for nothing and for a folder; the file's "12345" gives 5.
        QCOMPARE(t.fs().fileSize(path), qint64(0));
    }
    if (kind == Kind::File)
        QCOMPARE(t.fs().fileSize(path), qint64(5));
    if (kind == Kind::Folder)
        QCOMPARE(t.fs().fileSize(path), qint64(0));
}

// R lives in the write bits, A and S in the user.DOSATTRIB word as hex text, H comes from a
// leading dot and D from being a folder.
void TestLocalFileSystem::attributeRoundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<quint32>("set");
    QTest::addColumn<quint32>("read");
    QTest::addColumn<QByteArray>("xattr");

    const quint32 R = FileSystem::ReadOnly, H = FileSystem::Hidden, S = FileSystem::System,
                  D = FileSystem::Directory, A = FileSystem::Archive;
    QTest::newRow("none") << QByteArray("f") << false << 0u << 0u << QByteArray("<none>");
    QTest::newRow("R") << QByteArray("f") << false << R << R << QByteArray("<none>");
    QTest::newRow("A") << QByteArray("f") << false << A << A << QByteArray("0x20");
    QTest::newRow("S") << QByteArray("f") << false << S << S << QByteArray("0x4");
    // R|A|S stores only A and S: 0x20 | 0x4 gives "0x24".
    QTest::newRow("R A S") << QByteArray("f") << false << (R | A | S) << (R | A | S) << QByteArray("0x24");
    // H and the other bits of this row are dropped: H cannot be set on a name without a leading
    // dot.
    QTest::newRow("H, T, O, C, E ignored") << QByteArray("f") << false << (H | 0x100u | 0x1000u | 0x800u | 0x4000u)
                                           << 0u << QByteArray("<none>");
    QTest::newRow("H from the name") << QByteArray(".f") << false << A << (H | A) << QByteArray("0x20");
    QTest::newRow("folder") << QByteArray("d") << true << A << (D | A) << QByteArray("0x20");
    // On a folder R is ignored, so its write bits stay.
    QTest::newRow("R on a folder ignored") << QByteArray("d") << true << R << D << QByteArray("<none>");
    QTest::newRow("hidden folder") << QByteArray(".d") << true << 0u << (D | H) << QByteArray("<none>");
}

void TestLocalFileSystem::attributeRoundTrip()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, folder);
    QFETCH(quint32, set);
    QFETCH(quint32, read);
    QFETCH(QByteArray, xattr);

    TreeFixture t;
    QVERIFY(folder ? t.folder(name) : t.file(name, "x"));
    const QByteArray path = t.path(name);
    QVERIFY(t.fs().setAttributes(path, set));
    // Starts at 0xdead, so attributes must overwrite it for the compare to pass.
    quint32 attributes = 0xdead;
    QVERIFY(t.fs().attributes(path, attributes));
    QCOMPARE(attributes, read);
    QCOMPARE(xattrOf(path), xattr);

    // Clearing everything: owner may write again, A and S gone, nothing else touched.
    QVERIFY(t.fs().setAttributes(path, 0));
    QVERIFY(t.fs().attributes(path, attributes));
    // D and H stay after clearing, since they come from the kind and the name, not from stored
    // bits.
    QCOMPARE(attributes, read & (FileSystem::Directory | FileSystem::Hidden));
    QVERIFY(modeOf(path) & S_IWUSR);
    // Clearing A and S removes the attribute altogether instead of writing an empty word.
    QCOMPARE(xattrOf(path), QByteArray("<none>"));
}

void TestLocalFileSystem::dosAttribXattr()
{
    TreeFixture t;
    QVERIFY(t.file("samba"));
    const QByteArray path = t.path("samba");
    // Samba's blob: the word as text, a NUL, then binary data. Bits other than A and
    // S (here R 0x1 and H 0x2 as Samba keeps them) are not ours to read or drop.
    const QByteArray blob = QByteArray("0x27\0\3\0\1\0\xff\xfe", 11);
    QCOMPARE(::lsetxattr(path.constData(), "user.DOSATTRIB", blob.constData(), size_t(blob.size()), 0), 0);
    quint32 attributes = 0;
    QVERIFY(t.fs().attributes(path, attributes));
    // 0x27 has both the 0x20 and the 0x4 bit, so A and S are read.
    QCOMPARE(attributes, quint32(FileSystem::Archive | FileSystem::System));
    QVERIFY(t.fs().setAttributes(path, FileSystem::Archive));
    // Setting only A clears S and keeps the rest: 0x27 without 0x4 is 0x23, and the binary part
    // after the NUL is not written back.
    QCOMPARE(xattrOf(path), QByteArray("0x23"));

    // Junk without the "0x" form reads as no A/S.
    QCOMPARE(::lsetxattr(path.constData(), "user.DOSATTRIB", "junk", 4, 0), 0);
    QVERIFY(t.fs().attributes(path, attributes));
    QCOMPARE(attributes, 0u);

    // A link is neither changed nor followed.
    QVERIFY(t.file("target"));
    QVERIFY(t.link("lnk", t.path("target")));
    // Setting attributes on a link succeeds without changing anything behind it.
    QVERIFY(t.fs().setAttributes(t.path("lnk"), FileSystem::ReadOnly | FileSystem::Archive));
    QCOMPARE(xattrOf(t.path("target")), QByteArray("<none>"));
    QVERIFY(modeOf(t.path("target")) & S_IWUSR);
    QVERIFY(t.fs().attributes(t.path("lnk"), attributes));
    // A link reads as 0, whatever word or mode its target has.
    QCOMPARE(attributes, 0u);

    // A missing entry fails with ENOENT when setting and fails when reading.
    QVERIFY(!t.fs().setAttributes(t.path("missing"), 0));
    QCOMPARE(t.fs().lastError(), ENOENT);
    QVERIFY(!t.fs().attributes(t.path("missing"), attributes));
}

// Write times go both ways exactly in 100 ns units, before 1970 too, and a link has a time of its
// own.
void TestLocalFileSystem::lastWriteTimeExact()
{
    TreeFixture t;
    QVERIFY(t.file("f"));
    QVERIFY(t.link("lnk", "f"));
    // Ten years of 365 days before 1970, plus 100 ns, one unit.
    const qint64 pre1970 = FileSystem::fileTimeFromUnix(-86400 * 365 * 10, 100);
    const qint64 now = FileSystem::fileTimeFromUnix(1700000000, 123456700);
    // now + 1 differs by a single 100 ns unit, so any rounding would show.
    for (const qint64 ft : {now, pre1970, now + 1}) {
        QVERIFY(t.fs().setLastWriteTime(t.path("f"), ft));
        qint64 back = 0;
        QVERIFY(t.fs().lastWriteTime(t.path("f"), back));
        QCOMPARE(back, ft);
    }
    // A link has its own time, and setting it leaves the target's alone.
    QVERIFY(t.fs().setLastWriteTime(t.path("lnk"), now - 10000000));
    qint64 linkTime = 0, fileTime = 0;
    QVERIFY(t.fs().lastWriteTime(t.path("lnk"), linkTime));
    QVERIFY(t.fs().lastWriteTime(t.path("f"), fileTime));
    QCOMPARE(linkTime, now - 10000000);
    // The file keeps now + 1, the last value set on it in the loop.
    QCOMPARE(fileTime, now + 1);
    // Nanoseconds below 100 are cut when read as FILETIME.
    QVERIFY(t.setTime("f", 1700000000, 123456789));
    QVERIFY(t.fs().lastWriteTime(t.path("f"), fileTime));
    // 123456789 ns becomes 1234567 units, the same as now's 123456700.
    QCOMPARE(fileTime, now);
}

// Paths are relative to the fixture; the tree lists folders with a trailing slash and links as
// "name -> target".
void TestLocalFileSystem::createFolders_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArrayList>("tree");

    const QByteArrayList base{"file", "folder/", "lnk -> folder"};
    QTest::newRow("three new levels") << QByteArray("a/b/c") << true << 0
                                      << QByteArrayList{"a/", "a/b/", "a/b/c/", "file", "folder/", "lnk -> folder"};
    QTest::newRow("exists already") << QByteArray("folder") << true << 0 << base;
    // A file on the way gives ENOTDIR and no level is made below it.
    QTest::newRow("file in the middle") << QByteArray("file/b/c") << false << int(ENOTDIR) << base;
    // Here n already exists and holds the file, so the tree shows only what the test made.
    QTest::newRow("file below an existing folder") << QByteArray("n/file2/x") << false << int(ENOTDIR)
                                         << QByteArrayList{"file", "folder/", "lnk -> folder", "n/", "n/file2"};
    // A file or a link at the end gives EEXIST; the link is not followed to its folder.
    QTest::newRow("file at the end") << QByteArray("file") << false << int(EEXIST) << base;
    QTest::newRow("link at the end") << QByteArray("lnk") << false << int(EEXIST) << base;
}

void TestLocalFileSystem::createFolders()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, ok);
    QFETCH(int, error);
    QFETCH(QByteArrayList, tree);

    TreeFixture t;
    QVERIFY(t.file("file"));
    QVERIFY(t.folder("folder"));
    QVERIFY(t.link("lnk", "folder"));
    // Only the row whose path begins with "n/" needs the folder n with a file in it.
    if (path.startsWith("n/"))
        QVERIFY(t.file("n/file2"));
    QCOMPARE(t.fs().createFolders(t.path(path)), ok);
    // lastError is 0 after success, also when the folder was there already.
    QCOMPARE(t.fs().lastError(), error);
    QCOMPARE(t.list(), tree);
}

// A copy keeps the permission bits but not set-uid, and the modification time to the nanosecond.
void TestLocalFileSystem::copyKeepsModeAndTime()
{
    TreeFixture t;
    QVERIFY(t.file("src/tool", "#!/bin/sh\n"));
    QVERIFY(t.folder("dst"));
    ::chmod(t.path("src/tool").constData(), 04751); // set-uid must not travel
    QVERIFY(t.setTime("src/tool", 1600000000, 987654321));
    QVERIFY(t.fs().copyFile(t.path("src/tool"), t.path("dst/tool"), {}, nullptr));
    QCOMPARE(t.fs().lastError(), 0);
    QCOMPARE(t.read("dst/tool"), QByteArray("#!/bin/sh\n"));
    // 04751 loses the set-uid bit 04000 and keeps 0751.
    QCOMPARE(modeOf(t.path("dst/tool")), 0751u);
    qint64 s = 0, ns = 0;
    QVERIFY(t.fs().modificationTime(t.path("dst/tool"), s, ns));
    QCOMPARE(s, qint64(1600000000));
    // 987654321 ns comes back whole, not cut to 100 ns steps as a FILETIME would be.
    QCOMPARE(ns, qint64(987654321));
    // No temporary file is left in dst.
    QCOMPARE(t.list(), (QByteArrayList{"dst/", "dst/tool", "src/", "src/tool"}));
}

void TestLocalFileSystem::copyReplacesReadOnlyTarget()
{
    // On Linux replacing depends on the folder, not on the old file: a read-only
    // target is replaced, and the new file carries the source's bits.
    TreeFixture t;
    QVERIFY(t.file("new", "new content"));
    QVERIFY(t.fs().setPermissions(t.path("new"), 0640));
    QVERIFY(t.file("old", "old"));
    // ReadOnly clears the write bits, as the next line checks, and A goes into the stored word.
    QVERIFY(t.fs().setAttributes(t.path("old"), FileSystem::ReadOnly | FileSystem::Archive));
    QCOMPARE(modeOf(t.path("old")) & 0222, 0u);
    QVERIFY(t.fs().copyFile(t.path("new"), t.path("old"), {}, nullptr));
    QCOMPARE(t.read("old"), QByteArray("new content"));
    // The old target's cleared write bits are gone; the mode is the source's 0640.
    QCOMPARE(modeOf(t.path("old")), 0640u);
    quint32 attributes = 0;
    QVERIFY(t.fs().attributes(t.path("old"), attributes));
    QCOMPARE(attributes, 0u); // the copy brings no A/S; the caller sets the word afterwards
}

void TestLocalFileSystem::copyAheadNamedOnlyWhenLinked()
{
    // A copy made on another thread into an unnamed file: the same file copyFile
    // makes, with no name before the link, never over a taken name, gone when dropped.
    TreeFixture t;
    QVERIFY(t.file("src/tool", "#!/bin/sh\n"));
    QVERIFY(t.file("src/second", "second"));
    QVERIFY(t.file("dst/taken", "old"));
    ::chmod(t.path("src/tool").constData(), 04751);
    QVERIFY(t.fs().setAttributes(t.path("src/tool"), FileSystem::ReadOnly | FileSystem::Archive));
    QVERIFY(t.setTime("src/tool", 1600000000, 987654321));
    FileSystem::CopyDetails details;
    // fromSource gets the source's Info and here copies its attributes into the details used for
    // the copy, so the new file carries R and A.
    details.withSourceAttributes = true;
    details.fromSource = [](const FileSystem::Info &seen, FileSystem::CopyDetails &own) { own.attributes = seen.attributes; };
    const FolderScanner scanner({t.path("src"), t.path("dst")});
    // scanner.copy below is handed the folders opened here.
    const auto folders = scanner.openFolders(t.path("src"), t.path("dst"));
    QList<qint64> reports;
    const auto progress = [&reports](qint64 total, qint64 copied) { reports << total << copied; };
    int error = -1;
    // The copy has no name in the target folder yet: the listing right after shows dst unchanged.
    UnnamedCopy copy = scanner.copy(*folders, t.path("src/tool"), details, progress, nullptr, error);
    QCOMPARE(error, 0);
    QVERIFY(copy.isValid());
    QCOMPARE(copy.source().size, qint64(10));
    // One progress report for the 10 bytes of "#!/bin/sh\n": total 10, copied 10.
    QCOMPARE(reports, (QList<qint64>{10, 10}));
    QCOMPARE(t.list(), (QByteArrayList{"dst/", "dst/taken", "src/", "src/second", "src/tool"}));

    QVERIFY(t.fs().linkUnnamedCopy(copy, t.path("dst/tool")));
    // Once linked, the copy object is used up.
    QVERIFY(!copy.isValid());
    QCOMPARE(t.read("dst/tool"), QByteArray("#!/bin/sh\n"));
    // 04751 with R set: write bits cleared and set-uid dropped, leaving 0551.
    QCOMPARE(modeOf(t.path("dst/tool")), 0551u);
    qint64 s = 0, ns = 0;
    QVERIFY(t.fs().modificationTime(t.path("dst/tool"), s, ns));
    QCOMPARE(s, qint64(1600000000));
    QCOMPARE(ns, qint64(987654321));
    quint32 attributes = 0;
    QVERIFY(t.fs().attributes(t.path("dst/tool"), attributes));
    QCOMPARE(attributes & (FileSystem::ReadOnly | FileSystem::Archive), FileSystem::ReadOnly | FileSystem::Archive);

    copy = scanner.copy(*folders, t.path("src/second"), {}, {}, nullptr, error);
    QVERIFY(copy.isValid());
    // Linking never replaces: the taken name fails with EEXIST and keeps "old".
    QVERIFY(!t.fs().linkUnnamedCopy(copy, t.path("dst/taken")));
    QCOMPARE(t.fs().lastError(), EEXIST);
    QCOMPARE(t.read("dst/taken"), QByteArray("old"));
    // Dropping the unlinked copy leaves no file under any name.
    copy = UnnamedCopy();
    QCOMPARE(t.list(), (QByteArrayList{"dst/", "dst/taken", "dst/tool", "src/", "src/second", "src/tool"}));

    // What is no regular file is not copied.
    QVERIFY(t.link("src/link", "tool"));
    copy = scanner.copy(*folders, t.path("src/link"), {}, {}, nullptr, error);
    QVERIFY(!copy.isValid());
    // A link as source fails with ELOOP, being no regular file.
    QCOMPARE(error, ELOOP);
}

// Failed copies leave the tree exactly as it was, each with its own error.
void TestLocalFileSystem::copyFailuresLeaveNothing_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("error");

    QTest::newRow("folder at the target") << QByteArray("file") << QByteArray("out/folder") << int(EISDIR);
    QTest::newRow("folder as source") << QByteArray("dir") << QByteArray("out/dir") << int(EISDIR);
    // A fifo is refused before it is opened, since opening one for reading can wait for a writer.
    QTest::newRow("fifo as source, never opened") << QByteArray("pipe") << QByteArray("out/pipe") << int(EOPNOTSUPP);
    QTest::newRow("missing source") << QByteArray("missing") << QByteArray("out/old") << int(ENOENT);
    // The source exists but the target's folder does not.
    QTest::newRow("missing target folder") << QByteArray("file") << QByteArray("nowhere/file") << int(ENOENT);
}

void TestLocalFileSystem::copyFailuresLeaveNothing()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(int, error);

    TreeFixture t;
    QVERIFY(t.file("file", "data"));
    QVERIFY(t.folder("dir"));
    QVERIFY(t.fifo("pipe"));
    QVERIFY(t.file("out/old", "old"));
    QVERIFY(t.file("out/folder/keep", "keep"));
    const QByteArrayList before = t.list();
    QVERIFY(!t.fs().copyFile(t.path(source), t.path(target), {}, nullptr));
    QCOMPARE(t.fs().lastError(), error);
    QCOMPARE(t.list(), before);
}

// A cancel flag set during the copy stops it with ECANCELED and leaves the old target's content,
// time and name untouched.
void TestLocalFileSystem::copyCancelledHalfWay()
{
    TreeFixture t;
    // Five chunks and 17 bytes give several progress reports, so half way is reached before the
    // end.
    const QByteArray big(5 * LocalFileSystem::CopyChunk + 17, 'x');
    QVERIFY(t.file("src/big", big));
    QVERIFY(t.file("dst/big", "old target"));
    QVERIFY(t.setTime("dst/big", 1000000000, 0));

    qint32 cancel = 0;
    qint64 lastCopied = -1, lastTotal = -1;
    const auto progress = [&](qint64 total, qint64 copied) {
        lastTotal = total;
        lastCopied = copied;
        if (copied >= total / 2)
            cancel = 1; // as a stop request arriving during the copy does
    };
    QVERIFY(!t.fs().copyFile(t.path("src/big"), t.path("dst/big"), progress, &cancel));
    QCOMPARE(t.fs().lastError(), ECANCELED);
    QCOMPARE(lastTotal, qint64(big.size()));
    // The stop comes at or after the half, so lastCopied is at least half the size.
    QVERIFY(lastCopied >= big.size() / 2);
    QCOMPARE(t.read("dst/big"), QByteArray("old target"));
    qint64 s = 0, ns = 0;
    QVERIFY(t.fs().modificationTime(t.path("dst/big"), s, ns));
    QCOMPARE(s, qint64(1000000000));
    // No temporary file remains.
    QCOMPARE(t.list(), (QByteArrayList{"dst/", "dst/big", "src/", "src/big"}));

    // A missing target stays missing; a flag already set stops before anything is written.
    QVERIFY(!t.fs().copyFile(t.path("src/big"), t.path("dst/new"), progress, &cancel));
    QCOMPARE(t.fs().lastError(), ECANCELED);
    QCOMPARE(t.list(), (QByteArrayList{"dst/", "dst/big", "src/", "src/big"}));
}

// An empty file gets a single (0, 0) report; a larger one gets strictly rising counts ending at
// its size.
void TestLocalFileSystem::copyProgress()
{
    TreeFixture t;
    QVERIFY(t.file("empty"));
    // Two chunks and 5 bytes take more than one chunk to copy.
    const QByteArray data(2 * LocalFileSystem::CopyChunk + 5, 'y');
    QVERIFY(t.file("data", data));
    QList<QPair<qint64, qint64>> calls;
    const auto progress = [&](qint64 total, qint64 copied) { calls.append({total, copied}); };

    QVERIFY(t.fs().copyFile(t.path("empty"), t.path("empty2"), progress, nullptr));
    QCOMPARE(calls, (QList<QPair<qint64, qint64>>{{0, 0}}));

    calls.clear();
    QVERIFY(t.fs().copyFile(t.path("data"), t.path("data2"), progress, nullptr));
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.last(), (QPair<qint64, qint64>(data.size(), data.size())));
    for (qsizetype i = 1; i < calls.size(); ++i)
        QVERIFY(calls.at(i).second > calls.at(i - 1).second);
    QCOMPARE(t.read("data2"), data);
}

// Both ways of writing, unnamed file and named temporary file, each with a new target, an update,
// a name taken during the copy, and cancellation.
void TestLocalFileSystem::copyNamesOnlyWhenComplete_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("oldTarget");
    QTest::addColumn<bool>("appears");
    QTest::addColumn<bool>("cancelled");
    for (const bool unnamed : {true, false}) {
        const QByteArray way = unnamed ? "unnamed file: " : "named temporary file: ";
        QTest::newRow((way + "new").constData()) << unnamed << false << false << false;
        QTest::newRow((way + "update").constData()) << unnamed << true << false << false;
        QTest::newRow((way + "name taken meanwhile").constData()) << unnamed << false << true << false;
        QTest::newRow((way + "new, cancelled").constData()) << unnamed << false << false << true;
        QTest::newRow((way + "update, cancelled").constData()) << unnamed << true << false << true;
    }
}

// No half-written file ever stands under any name of the target's folder with the
// unnamed file, under its own temporary name with the named one; the target's name
// shows the old file until the new one is complete. A link never replaces: a name
// taken meanwhile is replaced by rename, as in an update (its hard link keeps the old
// data).
void TestLocalFileSystem::copyNamesOnlyWhenComplete()
{
    QFETCH(bool, unnamed);
    QFETCH(bool, oldTarget);
    QFETCH(bool, appears);
    QFETCH(bool, cancelled);
    TreeFixture t;
    const QByteArray data(3 * LocalFileSystem::CopyChunk + 9, 'n');
    QVERIFY(t.file("src/f", data));
    QVERIFY(t.setTime("src/f", 1600000000, 123456789));
    QVERIFY(t.fs().setPermissions(t.path("src/f"), 0640));
    QVERIFY(t.folder("dst"));
    if (oldTarget)
        QVERIFY(t.file("dst/f", "old"));
    QByteArrayList before = TreeFixture::listTree(t.path("dst"));
    // Chooses the unnamed file or the named temporary file for this row.
    t.fs().setUnnamedFiles(unnamed);

    qint32 cancel = 0;
    QSet<QByteArray> seen;
    bool oldShown = true;
    // At every progress report the names in dst are gathered and, for an update, the old content
    // is checked under the target's name.
    const auto progress = [&](qint64 total, qint64 copied) {
        for (const QByteArray &name : TreeFixture::listTree(t.path("dst")))
            seen.insert(name);
        if (oldTarget)
            oldShown = oldShown && t.read("dst/f") == "old";
        // While f is still missing mid-copy, a file f with a second hard link g is made; before is
        // reset to the names the copy must leave alone.
        if (appears && !QFileInfo::exists(QFile::decodeName(t.path("dst/f")))) {
            QVERIFY(t.file("dst/f", "old"));
            QVERIFY(::link(t.path("dst/f").constData(), t.path("dst/g").constData()) == 0);
            // Once f exists this branch runs no more.
            before = {"f", "g"};
        }
        if (cancelled && copied >= total / 2)
            cancel = 1;
    };
    const bool copied = t.fs().copyFile(t.path("src/f"), t.path("dst/f"), progress, &cancel);
    QCOMPARE(copied, !cancelled);
    QVERIFY(oldShown);
    const QSet<QByteArray> beforeSet(before.cbegin(), before.cend());
    if (unnamed) {
        // No name beyond those present before ever appeared.
        QCOMPARE(seen - beforeSet, QSet<QByteArray>()); // no name while writing
    } else {
        // Exactly one extra name was seen, the temporary file, and none remains.
        QCOMPARE(seen.size(), beforeSet.size() + 1);
        QVERIFY(tempFilesIn(t.path("dst")).isEmpty());
    }
    if (cancelled) {
        QCOMPARE(t.fs().lastError(), ECANCELED);
        // A cancelled copy leaves dst as it was before, or as the progress callback made it.
        QCOMPARE(TreeFixture::listTree(t.path("dst")), before);
        if (oldTarget)
            QCOMPARE(t.read("dst/f"), QByteArray("old"));
        return;
    }
    QCOMPARE(t.read("dst/f"), data);
    // Mode and time to the nanosecond come from the source.
    QCOMPARE(modeOf(t.path("dst/f")), 0640u);
    qint64 s = 0, ns = 0;
    QVERIFY(t.fs().modificationTime(t.path("dst/f"), s, ns));
    QCOMPARE(s, qint64(1600000000));
    QCOMPARE(ns, qint64(123456789));
    const QByteArrayList after = appears ? QByteArrayList{"f", "g"} : QByteArrayList{"f"};
    QCOMPARE(TreeFixture::listTree(t.path("dst")), after);
    // g still reads "old": the rename replaced only the name f, and the old file lives on under
    // its hard link.
    if (appears)
        QCOMPARE(t.read("dst/g"), QByteArray("old"));
}

void TestLocalFileSystem::linkToOutsideFolder()
{
    TreeFixture outside;
    QVERIFY(outside.file("precious.txt", "keep me"));
    TreeFixture t;
    QVERIFY(t.file("tree/a.txt", "a"));
    QVERIFY(t.link("tree/out", outside.root()));
    // setTime here sets the link's own time, which the copy must carry.
    QVERIFY(t.setTime("tree/out", 1500000000, 500));

    // Enumeration reports the link as a link, not as the folder behind it.
    QList<FileSystem::Entry> entries;
    QVERIFY(t.fs().listFolder(t.path("tree"), entries));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(1).name, QByteArray("out"));
    QCOMPARE(entries.at(1).kind, Kind::Link);
    quint32 attributes = 0;
    QVERIFY(t.fs().attributes(t.path("tree/out"), attributes));
    // The link reads without D, since it is not followed.
    QVERIFY(!(attributes & FileSystem::Directory));

    // A copy recreates the link with its own time.
    QVERIFY(t.folder("copy"));
    QVERIFY(t.fs().copyFile(t.path("tree/out"), t.path("copy/out"), {}, nullptr));
    QCOMPARE(t.fs().kind(t.path("copy/out")), Kind::Link);
    qint64 s = 0, ns = 0;
    QVERIFY(t.fs().modificationTime(t.path("copy/out"), s, ns));
    QCOMPARE(s, qint64(1500000000));
    QCOMPARE(ns, qint64(500));
    // The copy points at the same absolute target as the original.
    QCOMPARE(TreeFixture::listTree(t.path("copy")), QByteArrayList{"out -> " + outside.root()});

    // Permanent deletion of the folder takes the link, not what it points to.
    QVERIFY(t.fs().removePermanently(t.path("tree")));
    QCOMPARE(t.fs().kind(t.path("tree")), Kind::None);
    // The folder behind the link is untouched.
    QCOMPARE(outside.list(), QByteArrayList{"precious.txt"});

    // The same for the trash: the link travels as a link.
    QVERIFY(t.folder("copy/sub"));
    QVERIFY(t.fs().moveToTrash(t.path("copy")));
    QCOMPARE(outside.list(), QByteArrayList{"precious.txt"});
    QCOMPARE(outside.read("precious.txt"), QByteArray("keep me"));
    // The trashed folder holds the link as a link and the empty sub folder.
    QCOMPARE(TreeFixture::listTree(Trash::homeTrash() + "/files/copy"),
             (QByteArrayList{"out -> " + outside.root(), "sub/"}));
}

// Items go to the test home's trash with a .trashinfo file each; a name already in the trash gets
// a numbered name.
void TestLocalFileSystem::trashUnderTestHome()
{
    const QByteArray home = QFile::encodeName(testsupport::isolatedHome().path());
    QCOMPARE(Trash::homeTrash(), home + "/data/Trash");

    TreeFixture t;
    QVERIFY(t.file("doc with blank.txt", "one"));
    // Taken before the move, to compare with the date part of DeletionDate.
    const QByteArray before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")).toLatin1();
    QVERIFY(t.fs().moveToTrash(t.path("doc with blank.txt")));
    QCOMPARE(t.fs().kind(t.path("doc with blank.txt")), Kind::None);
    const QByteArray trash = Trash::homeTrash();
    QCOMPARE(readFile(trash + "/files/doc with blank.txt"), QByteArray("one"));
    const QByteArray info = readFile(trash + "/info/doc with blank.txt.trashinfo");
    const QByteArrayList lines = info.split('\n');
    QCOMPARE(lines.at(0), QByteArray("[Trash Info]"));
    // Path= holds the canonical folder, percent-encoded with slashes kept, so the blank reads as
    // %20.
    QCOMPARE(lines.at(1), "Path=" + t.fs().canonicalPath(t.root()).toPercentEncoding("/") + "/doc%20with%20blank.txt");
    QVERIFY2(lines.at(2).startsWith("DeletionDate=" + before.left(10)), info.constData());
    // "DeletionDate=" is 13 characters and a date with seconds in the form yyyy-MM-ddThh:mm:ss
    // another 19.
    QCOMPARE(lines.at(2).size(), qsizetype(13 + 19));

    // The same name again gets a name of its own; a folder goes as a whole.
    QVERIFY(t.file("doc with blank.txt", "two"));
    QVERIFY(t.file("folder/.hidden/x", "x"));
    QVERIFY(t.fs().moveToTrash(t.path("doc with blank.txt")));
    QVERIFY(t.fs().moveToTrash(t.path("folder")));
    // The second file of that name gets ".2" in files and info alike, while its Path= keeps the
    // original name.
    QCOMPARE(readFile(trash + "/files/doc with blank.txt.2"), QByteArray("two"));
    QVERIFY(readFile(trash + "/info/doc with blank.txt.2.trashinfo").contains("/doc%20with%20blank.txt\n"));
    // A folder goes whole, hidden content included.
    QCOMPARE(TreeFixture::listTree(trash + "/files/folder"), (QByteArrayList{".hidden/", ".hidden/x"}));
    QCOMPARE(t.list(), QByteArrayList{});
}

// A failed move to the trash leaves the item where it was and no info file behind.
void TestLocalFileSystem::trashFailureDeletesNothing()
{
    TreeFixture t;
    QVERIFY(!t.fs().moveToTrash(t.path("missing")));
    QCOMPARE(t.fs().lastError(), ENOENT);

    // A trash that cannot be used (here: files/ is a file) makes the deletion fail;
    // the item stays where it was and no info file is left.
    const QByteArray trash = Trash::homeTrash();
    TreeFixture home(FileSystem::parentPath(trash));
    // A file named files in the trash folder makes the trash unusable.
    QVERIFY(home.file("Trash/files", "in the way"));
    QVERIFY(t.file("item", "still here"));
    QVERIFY(!t.fs().moveToTrash(t.path("item")));
    QVERIFY(t.fs().lastError() != 0);
    QCOMPARE(t.read("item"), QByteArray("still here"));
    // Only the blocking file is there: no info folder or .trashinfo was left.
    QCOMPARE(TreeFixture::listTree(trash), QByteArrayList{"files"});
}

// A name that is not UTF-8 passes through listing, copying, attributes and the trash byte for
// byte.
void TestLocalFileSystem::nonUtf8Name()
{
    TreeFixture t;
    QVERIFY(t.file("src/" + BadName, "raw"));
    QVERIFY(t.folder("dst"));

    QList<FileSystem::Entry> entries;
    QVERIFY(t.fs().listFolder(t.path("src"), entries));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).name, BadName);

    QVERIFY(t.fs().copyFile(t.path("src/" + BadName), t.path("dst/" + BadName), {}, nullptr));
    QCOMPARE(t.read("dst/" + BadName), QByteArray("raw"));

    QVERIFY(t.fs().setAttributes(t.path("dst/" + BadName), FileSystem::Archive));
    quint32 attributes = 0;
    QVERIFY(t.fs().attributes(t.path("dst/" + BadName), attributes));
    QCOMPARE(attributes, quint32(FileSystem::Archive));

    QVERIFY(t.fs().moveToTrash(t.path("src/" + BadName)));
    const QByteArray trash = Trash::homeTrash();
    QCOMPARE(readFile(trash + "/files/" + BadName), QByteArray("raw"));
    const QByteArray info = readFile(trash + "/info/" + BadName + ".trashinfo");
    // The raw bytes 0xff and 0xfe of BadName appear in Path= as %FF%FE.
    QVERIFY2(info.contains("/src/bad%FF%FE.txt\n"), info.constData());
    QCOMPARE(t.list(), (QByteArrayList{"dst/", "dst/" + BadName, "src/"}));
}

// A whole tree goes, with a read-only file in a folder without write bits, a fifo and a dangling
// link, and nothing beside it.
void TestLocalFileSystem::removePermanentlyTree()
{
    TreeFixture t;
    QVERIFY(t.file("victim/a", "a"));
    QVERIFY(t.file("victim/.h/b", "b"));
    QVERIFY(t.file("victim/ro/c", "c"));
    QVERIFY(t.fifo("victim/pipe"));
    QVERIFY(t.link("victim/dangling", "nowhere"));
    QVERIFY(t.fs().setAttributes(t.path("victim/ro/c"), FileSystem::ReadOnly));
    // 0555 leaves victim/ro without write bits, so its entries cannot be removed while it stays
    // that way.
    QVERIFY(t.fs().setPermissions(t.path("victim/ro"), 0555));
    QVERIFY(t.file("neighbour", "n"));

    QVERIFY(t.fs().removePermanently(t.path("victim")));
    QCOMPARE(t.list(), QByteArrayList{"neighbour"});
    // A single file, and a link standing for a folder, go the same way.
    QVERIFY(t.link("lnk", t.root()));
    // A link to the fixture's own root goes as a link; neighbour is still there afterwards.
    QVERIFY(t.fs().removePermanently(t.path("lnk")));
    QVERIFY(t.fs().removePermanently(t.path("neighbour")));
    QCOMPARE(t.list(), QByteArrayList{});
    // Removing what is already gone fails with ENOENT.
    QVERIFY(!t.fs().removePermanently(t.path("neighbour")));
    QCOMPARE(t.fs().lastError(), ENOENT);
}

void TestLocalFileSystem::removeDeepTree()
{
    // A thousand levels with a descriptor limit far below: one folder open at a time.
    TreeFixture t;
    TmpfsMounts fast; // where it can be, in memory: some disks take milliseconds per folder
    // The result is not checked; without the mount the tree is built in the ordinary folder.
    fast.mount(t.path("volume"));
    QVERIFY(t.folder("volume/top"));
    QVERIFY(t.file("volume/neighbour", "n"));
    // Built level by level from the one above: by whole paths it would take seconds.
    int fd = ::open(t.path("volume/top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each step makes d inside the folder open at fd, opens it and closes the one above, so one
    // descriptor is open at a time.
    for (int level = 0; level < 1000 && fd >= 0; ++level) {
        // A file at every 100th level gives the removal files to delete along the way.
        if (level % 100 == 0)
            ::close(::openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        const int below = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = below;
    }
    // fd below 0 means some level could not be made or opened.
    QVERIFY(fd >= 0);
    ::close(fd);
    struct rlimit old;
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
    struct rlimit low = old;
    // 64 descriptors for 1000 levels: a removal keeping every level open would run out.
    low.rlim_cur = 64;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
    const bool removed = t.fs().removePermanently(t.path("volume/top"));
    // lastError is read, and the limit restored, before any check can return.
    const int error = t.fs().lastError();
    ::setrlimit(RLIMIT_NOFILE, &old);
    QVERIFY2(removed, qPrintable(FileSystem::errorText(error)));
    // The neighbour beside the tree is kept.
    QCOMPARE(TreeFixture::listTree(t.path("volume")), QByteArrayList{"neighbour"});
}

// Removal and the trash never cross into another mount: a bind mount and a tmpfs lie below victim.
void TestLocalFileSystem::mountsNeverEntered()
{
    TreeFixture t;
    QVERIFY(t.file("outside/a", "1"));
    QVERIFY(t.file("outside/b/c", "2"));
    QVERIFY(t.file("victim/f", "3"));
    QVERIFY(t.folder("victim/sub"));
    const QByteArrayList outside = TreeFixture::listTree(t.path("outside"));
    TmpfsMounts mounts;
    // The bind mount shows outside's content at victim/bound.
    if (!mounts.bind(t.path("outside"), t.path("victim/bound")))
        QSKIP(qPrintable(QStringLiteral("mounting is not permitted here: ") + FileSystem::errorText(mounts.error())));
    QVERIFY(mounts.mount(t.path("victim/sub/vol")));
    QVERIFY(t.file("victim/sub/vol/v", "4"));
    LocalFileSystem &fs = t.fs();

    // Seen through the bind mount: same device, another mount.
    FileSystem::Info inside, bound, folder;
    QVERIFY(fs.info(t.path("outside/a"), inside, FileSystem::WithoutAttributes));
    QVERIFY(fs.info(t.path("victim/bound/a"), bound, FileSystem::WithoutAttributes));
    QVERIFY(fs.info(t.path("victim/bound"), folder, FileSystem::WithoutAttributes));
    // Through the bind mount the device is the same but the mount id differs, and only the bind
    // point itself is a mount root.
    QCOMPARE(bound.device, inside.device);
    QVERIFY(bound.mountId != inside.mountId);
    QVERIFY(folder.mountRoot && !bound.mountRoot && !inside.mountRoot);
    // Mount points at or below a path; a mount point asked for directly is listed for itself.
    QCOMPARE(fs.mountPointsWithin(t.path("victim")),
             (QList<QByteArray>{t.path("victim/bound"), t.path("victim/sub/vol")}));
    QCOMPARE(fs.mountPointsWithin(t.path("victim/bound")), QList<QByteArray>{t.path("victim/bound")});
    QCOMPARE(fs.mountPointsWithin(t.path("outside")), QList<QByteArray>{});

    // Not into the trash with the mounts inside, nor a mount point for good.
    QVERIFY(!fs.moveToTrash(t.path("victim")));
    QCOMPARE(fs.lastError(), EBUSY);
    QVERIFY(!fs.moveToTrash(t.path("victim/sub")));
    QCOMPARE(fs.lastError(), EBUSY);
    // A mount point cannot be removed for good either.
    QVERIFY(!fs.removePermanently(t.path("victim/bound")));
    QCOMPARE(fs.lastError(), EBUSY);
    // Nothing reached the trash.
    QCOMPARE(TreeFixture::listTree(Trash::homeTrash() + "/files"), QByteArrayList{});

    // For good: everything but the mounts goes, they stay whole.
    QVERIFY(!fs.removePermanently(t.path("victim")));
    // Removing victim for good deletes everything around the mounts, then fails with EXDEV.
    QCOMPARE(fs.lastError(), EXDEV);
    QCOMPARE(TreeFixture::listTree(t.path("outside")), outside);
    // Only the mounts and the folders leading to them remain, their content whole.
    QCOMPARE(TreeFixture::listTree(t.path("victim")), (QByteArrayList{"bound/", "bound/a", "bound/b/", "bound/b/c",
                                                                       "sub/", "sub/vol/", "sub/vol/v"}));
}

// Own temporary names are ".~ordovix-" followed by exactly six letters or digits.
void TestLocalFileSystem::ownTemporaryFiles_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("ours");
    QTest::newRow("ours") << QByteArray(".~ordovix-aZ09xy") << true;
    // Five characters after the dash are too few, seven too many.
    QTest::newRow("too short") << QByteArray(".~ordovix-aZ09x") << false;
    QTest::newRow("too long") << QByteArray(".~ordovix-aZ09xyz") << false;
    // A user's file with that prefix is never taken for ours.
    QTest::newRow("a user's name") << QByteArray(".~ordovix-notes.txt") << false;
    QTest::newRow("not a letter") << QByteArray(".~ordovix-aZ09x.") << false;
    QTest::newRow("without the dot") << QByteArray("~ordovix-aZ09xyz") << false;
}

void TestLocalFileSystem::ownTemporaryFiles()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, ours);
    LocalFileSystem fs;
    QCOMPARE(fs.isOwnTemporary(name), ours);
}

// removeStaleTemporary removes only own temporary names that are files or links, unlocked and
// changed before the given time; newer or locked ones fail with EBUSY.
void TestLocalFileSystem::staleTemporaryFiles()
{
    TreeFixture t;
    QVERIFY(t.file(".~ordovix-stale1", "left by a crash"));
    QVERIFY(t.link(".~ordovix-link01", "somewhere"));
    QVERIFY(t.file(".~ordovix-inuse1", "being written"));
    QVERIFY(t.file(".~ordovix-notes.txt", "a user's"));
    QVERIFY(t.folder(".~ordovix-folder"));
    LocalFileSystem &fs = t.fs();
    // An exclusive flock on inuse1 stands for a copy still writing it.
    const int busy = ::open(t.path(".~ordovix-inuse1").constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(busy >= 0 && ::flock(busy, LOCK_EX) == 0);
    QTest::qWait(20); // change times are coarse
    const qint64 now = FileSystem::fileTimeFromDateTime(QDateTime::currentDateTime());
    // An hour before now, so the files made just now count as newer.
    const qint64 earlier = now - 3600 * FileSystem::FileTimeUnitsPerSecond;

    QVERIFY(!fs.removeStaleTemporary(t.path(".~ordovix-stale1"), earlier)); // newer than the run
    QCOMPARE(fs.lastError(), EBUSY);
    QVERIFY(!fs.removeStaleTemporary(t.path(".~ordovix-inuse1"), now));
    QCOMPARE(fs.lastError(), EBUSY);
    // A user's name and a folder are refused whatever their time.
    QVERIFY(!fs.removeStaleTemporary(t.path(".~ordovix-notes.txt"), now));
    QVERIFY(!fs.removeStaleTemporary(t.path(".~ordovix-folder"), now));
    QVERIFY(fs.removeStaleTemporary(t.path(".~ordovix-stale1"), now));
    // A link with an own temporary name goes like a file.
    QVERIFY(fs.removeStaleTemporary(t.path(".~ordovix-link01"), now));
    ::close(busy);
    // Only the locked file, the user's file and the folder remain.
    QCOMPARE(t.list(), (QByteArrayList{".~ordovix-folder/", ".~ordovix-inuse1", ".~ordovix-notes.txt"}));

    // A copy holds its temporary file locked until it has its name (the named
    // temporary file, as on file systems without unnamed files).
    fs.setUnnamedFiles(false);
    QVERIFY(t.file("src", QByteArray(3 * LocalFileSystem::CopyChunk, 'x')));
    QVERIFY(t.folder("dst"));
    QByteArrayList seen;
    int lockedWhileCopying = 0;
    const auto progress = [&](qint64, qint64) {
        for (const QByteArray &name : tempFilesIn(t.path("dst"))) {
            seen.append(name);
            const int fd = ::open(t.path("dst/" + name).constData(), O_RDONLY | O_CLOEXEC);
            // A shared non-blocking lock fails with EWOULDBLOCK only while the copy holds a
            // conflicting lock.
            if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                ++lockedWhileCopying;
            if (fd >= 0)
                ::close(fd);
            // Even with a time an hour after now, the locked temporary file is refused.
            QVERIFY(!fs.removeStaleTemporary(t.path("dst/" + name), now + 3600 * FileSystem::FileTimeUnitsPerSecond));
        }
    };
    QVERIFY(fs.copyFile(t.path("src"), t.path("dst/copy"), progress, nullptr));
    QVERIFY(!seen.isEmpty());
    // Every temporary file seen was locked at that moment.
    QCOMPARE(lockedWhileCopying, seen.size());
    QCOMPARE(TreeFixture::listTree(t.path("dst")), QByteArrayList{"copy"});
}

// Volume trash names are ".Trash" or ".Trash-" followed by digits, case as given; isVolumeTrash
// also needs the folder to be the top of a volume.
void TestLocalFileSystem::volumeTrashFolders()
{
    QVERIFY(FileSystem::isVolumeTrashName(".Trash"));
    QVERIFY(FileSystem::isVolumeTrashName(".Trash-0"));
    QVERIFY(FileSystem::isVolumeTrashName(".Trash-1000"));
    // The dash needs at least one digit, and nothing may follow the digits.
    QVERIFY(!FileSystem::isVolumeTrashName(".Trash-"));
    QVERIFY(!FileSystem::isVolumeTrashName(".Trash-1000x"));
    QVERIFY(!FileSystem::isVolumeTrashName(".trash"));
    QVERIFY(!FileSystem::isVolumeTrashName("Trash"));

    TreeFixture t;
    TmpfsMounts volume;
    if (!volume.mount(t.path("stick")))
        QSKIP(qPrintable(QStringLiteral("mounting is not permitted here: ") + FileSystem::errorText(volume.error())));
    QVERIFY(t.folder("stick/.Trash-0"));
    QVERIFY(t.folder("stick/sub/.Trash-0"));
    QVERIFY(t.link("to-stick", "stick"));
    LocalFileSystem &fs = t.fs();
    QVERIFY(fs.isVolumeTrash(t.path("stick"), ".Trash-0"));
    QVERIFY(fs.isVolumeTrash(t.path("stick"), ".Trash")); // not there yet: the name is the volume's
    // A link to the volume's top counts like the top itself.
    QVERIFY(fs.isVolumeTrash(t.path("to-stick"), ".Trash-0"));
    // The same name one level below the top is an ordinary folder.
    QVERIFY(!fs.isVolumeTrash(t.path("stick/sub"), ".Trash-0"));
    QVERIFY(!fs.isVolumeTrash(t.path("stick"), "sub"));
}

// sameFolder compares resolved folders: two empty paths match, an empty and a real one do not, and
// links and ".." are resolved.
void TestLocalFileSystem::sameFolder()
{
    TreeFixture t;
    QVERIFY(t.folder("a"));
    QVERIFY(t.folder("b"));
    QVERIFY(t.link("a-link", "a"));
    LocalFileSystem &fs = t.fs();
    QVERIFY(fs.sameFolder({}, {}));
    QVERIFY(!fs.sameFolder(t.path("a"), {}));
    QVERIFY(fs.sameFolder(t.path("a"), t.path("a")));
    QVERIFY(fs.sameFolder(t.path("a"), t.path("a-link")));
    QVERIFY(fs.sameFolder(t.path("a"), t.path("b") + "/../a"));
    QVERIFY(!fs.sameFolder(t.path("a"), t.path("b")));
    QVERIFY(!fs.sameFolder(t.path("a"), t.path("missing")));
    // A missing folder makes the comparison false with ENOENT.
    QCOMPARE(fs.lastError(), ENOENT);
    QCOMPARE(fs.canonicalPath(t.path("a-link")), fs.canonicalPath(t.path("a")));
}

void TestLocalFileSystem::smallVolume()
{
    TreeFixture t;
    QVERIFY(t.folder("small volume"));
    const QByteArray mnt = t.path("small volume");
    TmpfsMounts volume;
    if (!volume.mount(mnt))
        QSKIP(qPrintable(QStringLiteral("mounting a tmpfs is not permitted here (%1); disk-full and "
                                        "other-volume cases not run")
                             .arg(FileSystem::errorText(volume.error()))));
    LocalFileSystem &fs = t.fs();

    // Mount point with the blank decoded from mountinfo; not FAT.
    QVERIFY(fs.createFolders(mnt + "/sub/deeper"));
    // A path below the mount gives the mount's canonical path.
    QCOMPARE(fs.mountPoint(mnt + "/sub/deeper"), fs.canonicalPath(mnt));
    // The fixture root lies on another mount.
    QVERIFY(fs.mountPoint(t.root()) != fs.mountPoint(mnt));
    QVERIFY(!fs.isFat(mnt));
    // isFat leaves lastError at 0 when the check itself succeeds.
    QCOMPARE(fs.lastError(), 0);

    // Disk full: the copy fails with a disk-full error, leaves no temporary file and
    // the old target as it was.
    TreeFixture target(mnt + "/sub");
    QVERIFY(target.file("big", "old"));
    QVERIFY(t.file("big", QByteArray(3 * 1024 * 1024, 'z')));
    QVERIFY(!fs.copyFile(t.path("big"), mnt + "/sub/big", {}, nullptr));
    QVERIFY2(FileSystem::isDiskFull(fs.lastError()), qPrintable(fs.lastErrorText()));
    QCOMPARE(target.read("big"), QByteArray("old"));
    // No temporary file is left anywhere on the volume.
    QCOMPARE(tempFilesIn(mnt), QByteArrayList{});
    QVERIFY(!fs.copyFile(t.path("big"), mnt + "/sub/new", {}, nullptr));
    QVERIFY(FileSystem::isDiskFull(fs.lastError()));
    // The failed new copy leaves no entry; the volume holds only what was there.
    QCOMPARE(TreeFixture::listTree(mnt), (QByteArrayList{"sub/", "sub/big", "sub/deeper/"}));

    // Another volume's items go to the trash at its top, with a relative Path=.
    QVERIFY(fs.moveToTrash(mnt + "/sub/big"));
    // The volume trash is named .Trash- with the user's numeric id, at the volume's top.
    const QByteArray top = mnt + "/.Trash-" + QByteArray::number(::getuid());
    QCOMPARE(readFile(top + "/files/big"), QByteArray("old"));
    // Path= is relative to the volume's top.
    QVERIFY(readFile(top + "/info/big.trashinfo").contains("\nPath=sub/big\n"));
    // Only the owner may enter the volume trash.
    QCOMPARE(modeOf(top), 0700u);

    // Deleting a folder for good stops at a file system mounted below it: the deletion
    // fails and the other volume keeps its content.
    TreeFixture onVolume(mnt);
    QVERIFY(onVolume.file("keep", "k"));
    QVERIFY(t.file("other", "o"));
    // Removing the fixture's root crosses the mount below it: everything else goes, then it fails
    // with EXDEV.
    QVERIFY(!fs.removePermanently(t.root()));
    QCOMPARE(fs.lastError(), EXDEV);
    QCOMPARE(onVolume.read("keep"), QByteArray("k"));
    QVERIFY(!t.list().contains("other") && !t.list().contains("big"));
    // The folders down to the mount stay, and so does its content.
    QVERIFY(t.list().contains("small volume/sub/deeper/"));
}

void TestLocalFileSystem::sparseFileKeepsHoles()
{
    // 200 MiB with 8 KiB of data on a 16 MiB volume: written fully allocated, the copy
    // could never fit. One file ends in data, one in a hole.
    TreeFixture t;
    const QByteArray mnt = t.path("vol");
    TmpfsMounts volume;
    // The second argument gives the tmpfs its 16m size.
    if (!volume.mount(mnt, "16m"))
        QSKIP("tmpfs cannot be mounted here (needs root)");
    // 200 << 20 bytes is 200 MiB.
    constexpr qint64 Size = qint64(200) << 20;
    const QByteArray head(4096, 'h'), middle(4096, 'm'), tail(4096, 't');
    for (const bool endsInData : {true, false}) {
        const QByteArray source = mnt + (endsInData ? "/data-end" : "/hole-end");
        QFile file(QFile::decodeName(source));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // head at 0 and middle at the half; seeking past the end leaves a hole between them.
        QVERIFY(file.write(head) == head.size() && file.seek(Size / 2) && file.write(middle) == middle.size());
        if (endsInData)
            QVERIFY(file.seek(Size - tail.size()) && file.write(tail) == tail.size());
        else
            QVERIFY(file.resize(Size));
        file.close();

        const QByteArray copy = source + ".copy";
        QVERIFY2(t.fs().copyFile(source, copy, {}, nullptr), qPrintable(t.fs().lastErrorText()));
        struct stat st;
        QCOMPARE(::stat(copy.constData(), &st), 0);
        QCOMPARE(qint64(st.st_size), Size);
        // st_blocks counts 512-byte units: at most 64 KiB may be allocated for the 8 or 12 KiB of
        // data.
        QVERIFY2(qint64(st.st_blocks) * 512 <= 64 * 1024, qPrintable(QString::number(st.st_blocks)));
        QFile back(QFile::decodeName(copy));
        QVERIFY(back.open(QIODevice::ReadOnly));
        // The 4 KiB after head lie in a hole and read as zeros.
        QCOMPARE(back.read(8192), head + QByteArray(4096, '\0'));
        QVERIFY(back.seek(Size / 2 - 1));
        // One zero byte just before middle, then middle itself.
        QCOMPARE(back.read(4097), '\0' + middle);
        QVERIFY(back.seek(Size - tail.size()));
        // A file ending in a hole reads zeros at its end.
        QCOMPARE(back.read(tail.size()), endsInData ? tail : QByteArray(tail.size(), '\0'));
    }
}

ORDOVIX_TEST_MAIN(TestLocalFileSystem)
void TestLocalFileSystem::renameNeverReplaces()
{
    TreeFixture t;
    QVERIFY(t.file("a", "A"));
    QVERIFY(t.file("b", "B"));
    QVERIFY(t.folder("d/inner"));
    QVERIFY(t.file("d/inner/x", "X"));
    LocalFileSystem &fs = t.fs();
    QVERIFY(!fs.renameEntry(t.path("a"), t.path("b")));
    QCOMPARE(fs.lastError(), EEXIST);
    // An existing folder as target fails with EEXIST as well.
    QVERIFY(!fs.renameEntry(t.path("a"), t.path("d")));
    QCOMPARE(fs.lastError(), EEXIST);
    QCOMPARE(t.read("b"), QByteArray("B"));
    // A folder can take a name that is not UTF-8, and its content moves with it.
    QVERIFY(fs.renameEntry(t.path("d"), t.path("e\xff")));
    QVERIFY(fs.renameEntry(t.path("a"), t.path("e\xff/inner/a")));
    QCOMPARE(t.list(), QByteArrayList({"b", "e\xff/", "e\xff/inner/", "e\xff/inner/a", "e\xff/inner/x"}));
    // createFolder fails with EEXIST on a file of that name and with ENOENT when the parent is
    // missing.
    QVERIFY(!fs.createFolder(t.path("b")));
    QCOMPARE(fs.lastError(), EEXIST);
    QVERIFY(fs.createFolder(t.path("new")));
    QVERIFY(!fs.createFolder(t.path("missing/new")));
    QCOMPARE(fs.lastError(), ENOENT);

    TmpfsMounts volume;
    if (!volume.mount(t.path("vol")))
        QSKIP("tmpfs cannot be mounted here");
    // A rename onto another volume fails with EXDEV.
    QVERIFY(!fs.renameEntry(t.path("b"), t.path("vol/b")));
    QCOMPARE(fs.lastError(), EXDEV);
}

#include "tst_localfilesystem.moc"
