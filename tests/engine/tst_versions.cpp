// The safety net of a run: old versions kept in the versions folder (same volume and
// across volumes, failures that keep the target, never an entry of either tree,
// limits, restore), verified copies against a read-back that lies, and one run per
// folder pair. Real folders, tmpfs as the other volume, an unprivileged child where
// permissions must count.

#include "testmain.h"
#include "tmpfsmounts.h"
#include "unprivilegedchild.h"

#include "filesystem.h"
#include "headlesswindow.h"
#include "localfilesystem.h"
#include "messagetable.h"
#include "runlock.h"
#include "syncengine.h"
#include "treefixture.h"
#include "versionstore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Side = SyncWindow::Side;

namespace {

// Fixed modification time in whole seconds, so comparisons do not depend on the clock. A side
// meant to win gets a later time, e.g. L at Base + 10 against R at Base, so a left-to-right run
// replaces R's file.
constexpr qint64 Base = 1700000000;
// Name of the default versions folder. restore() checks that an empty custom name puts it directly
// in the target folder, so same-volume tests look for it as R/ plus this name.
const QByteArray Versions = ".Ordovix-Versionen";

// Expected protocol lines are built from the same MessageTable texts, not from literal wording, so
// the assertions hold whatever the texts say.
QString msg(int id)
{
    return MessageTable::text(id);
}

// The local file system; a verified copy's read-back can be made to lie.
class SeamFileSystem : public LocalFileSystem
{
public:
    // When false, or when a copy is not verified, copyFile hands everything unchanged to
    // LocalFileSystem; verifiedCopy sets this per data row.
    bool corruptReadBack = false;

    // Only verified copies are altered. The details are copied and given a readBackSeam that flips
    // bit 0x40 of the middle byte of every buffer it sees, e.g. byte 2048 of a 4096-byte buffer.
    // The read-back then never equals what was written.
    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details) override
    {
        if (!corruptReadBack || !details.verify)
            return LocalFileSystem::copyFile(source, target, progress, cancel, details);
        // Working on a copy leaves the caller's details untouched and carries over verify and
        // every other field.
        CopyDetails lying = details;
        // A medium that gives back other bytes than it was given.
        lying.readBackSeam = [](char *data, qint64 size) {
            // The size check keeps an empty buffer from being indexed; a one-byte buffer has its
            // only byte, index 0, flipped.
            if (size > 0)
                data[size / 2] ^= 0x40;
        };
        return LocalFileSystem::copyFile(source, target, progress, cancel, lying);
    }
};

// One test's world: a temporary tree, the seam file system, a headless window over it and the
// engine over both. Members are built in declaration order, so fs exists before win takes it and
// both exist before engine.
struct Rig
{
    TreeFixture tree;
    SeamFileSystem fs;
    HeadlessWindow win{fs};
    SyncEngine engine{win, fs};

    // The sides are always the tree's L and R. Keeping versions starts on, so tests that must not
    // make versions switch it off.
    Rig()
    {
        win.setSelectedFolder(Side::Left, tree.path("L"));
        win.setSelectedFolder(Side::Right, tree.path("R"));
        options().KeepVersions = true;
    }
    SyncOptions &options() { return win.options(); }
    // The protocol is cleared first so lines() holds only this run's output. The direction's sync
    // button is checked before the engine runs, and results are read directly after the call
    // returns.
    void run(SyncDirection direction = SyncDirection::LeftToRight)
    {
        win.protocol().clear();
        win.setSyncButtonChecked(direction, true);
        engine.RunSync(direction);
    }
    const RunStatistics &stats() const { return engine.statistics(); }
    // The run folder this run used below `folder` (its only one).
    QByteArray runFolder(const QByteArray &folder) const
    {
        // The first entry whose name parses as a run-folder time is returned. Other entries, such
        // as a notes.txt or a name shaped like a date but invalid, are skipped. An empty result
        // means no run folder, and callers assert against that.
        QList<FileSystem::Entry> entries;
        const_cast<SeamFileSystem &>(fs).listFolder(folder, entries);
        for (const FileSystem::Entry &e : entries) {
            if (VersionStore::runFolderTime(e.name).isValid())
                return FileSystem::joinPath(folder, e.name);
        }
        return {};
    }
    // Flattens the protocol to its texts, so tests can look for one exact line with contains().
    QStringList lines() const
    {
        QStringList out;
        for (const ProtocolLine &line : const_cast<HeadlessWindow &>(win).protocol().lines())
            out.append(line.text);
        return out;
    }
};

// Holds what a kept or restored file must carry over: content, modification seconds, the
// permission bits and the raw user.DOSATTRIB value. The defaulted == compares all four.
struct Looks
{
    QByteArray bytes;
    qint64 seconds = 0;
    quint32 mode = 0;
    QByteArray dos;
    bool operator==(const Looks &) const = default;
};

// Each part is read on its own, and a failing read leaves that part at its default (empty or 0).
// lstat and lgetxattr do not follow symlinks, so a link reports on itself.
Looks looksOf(const QByteArray &path)
{
    Looks l;
    QFile file(QFile::decodeName(path));
    if (file.open(QIODevice::ReadOnly))
        l.bytes = file.readAll();
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        l.seconds = st.st_mtim.tv_sec;
        // Masking with 07777 drops the file-type bits and keeps permissions plus setuid, setgid
        // and sticky, e.g. 0100640 becomes 0640.
        l.mode = st.st_mode & 07777;
    }
    char buffer[64];
    // A value longer than 64 bytes makes lgetxattr fail, so it reads as no attribute.
    const ssize_t n = ::lgetxattr(path.constData(), "user.DOSATTRIB", buffer, sizeof buffer);
    l.dos = n < 0 ? QByteArray() : QByteArray(buffer, n);
    return l;
}

// Checks whether the volume holding `relative` keeps attribute bits: it sets Archive and reads it
// back. It is false if either step fails or the bit is missing. As a side effect, Archive stays
// set on the file.
bool hasXattrs(TreeFixture &tree, const QByteArray &relative)
{
    quint32 a = 0;
    return tree.setAttributes(relative, FileSystem::Archive) && tree.fs().attributes(tree.path(relative), a)
        && (a & FileSystem::Archive);
}

} // namespace

// Qt Test runs these slots in declaration order, and each _data slot feeds its rows to the test of
// the same name.
class TestVersions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void updateKeepsOldVersion_data();
    void updateKeepsOldVersion();
    void deletionMovesIntoVersions_data();
    void deletionMovesIntoVersions();
    void failureToKeepKeepsTarget_data();
    void failureToKeepKeepsTarget();
    void versionsFolderIsNoEntry_data();
    void versionsFolderIsNoEntry();
    void optionOffChangesNothing();
    void pruning_data();
    void pruning();
    void restore();

    void verifiedCopy_data();
    void verifiedCopy();

    void lockedPairMakesBatchRunWaitAndGiveUp();
    void lockedPairWindowRunWaitsOrGivesUp();
};

void TestVersions::updateKeepsOldVersion_data()
{
    QTest::addColumn<bool>("otherVolume");
    QTest::newRow("same volume") << false;
    QTest::newRow("other volume") << true;
}

void TestVersions::updateKeepsOldVersion()
{
    QFETCH(bool, otherVolume);
    Rig rig;
    TmpfsMounts tmpfs;
    if (otherVolume) {
        // With the versions folder on another file system, the old file cannot simply be renamed
        // into it, because rename does not cross volumes. The keep must copy it instead.
        if (!tmpfs.mount(rig.tree.path("vol"), "4m"))
            QSKIP("tmpfs cannot be mounted here (needs root)");
        rig.options().VersionsFolder = QFile::decodeName(rig.tree.path("vol/versions"));
    }
    const QByteArray name = "sub/n\xe4me"; // not UTF-8
    QVERIFY(rig.tree.file("L/" + name, "new content"));
    QVERIFY(rig.tree.file("R/" + name, "old content"));
    QVERIFY(rig.tree.setTime("L/" + name, Base + 100));
    QVERIFY(rig.tree.setTime("R/" + name, Base, 123456789));
    QCOMPARE(::chmod(rig.tree.path("R/" + name).constData(), 0640), 0);
    // Records whether R's volume holds attributes at all. When it does not, `before` carries no
    // DOS value.
    const bool xattrs = hasXattrs(rig.tree, "R/" + name)
        && rig.tree.setAttributes("R/" + name, FileSystem::Archive | FileSystem::System);
    const Looks before = looksOf(rig.tree.path("R/" + name));

    rig.run();
    QCOMPARE(rig.stats().FilesSynced, 1);
    QCOMPARE(rig.stats().VersionsKept, 1);
    QCOMPARE(rig.tree.read("R/" + name), QByteArray("new content"));
    // On the same volume, the versions folder is the default one inside the target root.
    const QByteArray versions = otherVolume ? rig.tree.path("vol/versions") : rig.tree.path("R/" + Versions);
    const QByteArray run = rig.runFolder(versions);
    QVERIFY(!run.isEmpty());
    const QByteArray kept = run + '/' + name;
    Looks after = looksOf(kept);
    if (!xattrs && otherVolume)
        after.dos = before.dos; // tmpfs without user xattrs keeps no A/S
    // The kept copy must match the replaced target exactly: bytes "old content", seconds Base,
    // mode 0640 and the attributes set above.
    QCOMPARE(after, before);
    // A run folder's name comes from the run's start time, so the engine's StartTime must yield
    // exactly the folder's name.
    QCOMPARE(FileSystem::fileName(run), VersionStore::runFolderName(rig.engine.state().StartTime));
    QVERIFY(rig.lines().contains(msg(1018) + msg(1170) + QFile::decodeName(rig.tree.path("R/" + name)) + u"  in  "_s
                                 + QFile::decodeName(run) + u'/'));
    QVERIFY(rig.lines().contains(u"1"_s + msg(1171)));
    QVERIFY(rig.lines().contains(u"  "_s + msg(1177) + msg(1036)));

    // The next run finds both sides equal; the versions folder is no entry of either.
    rig.run(SyncDirection::LeftToRightBack);
    // Zero copies means the kept version was not carried back into L as a new file.
    QCOMPARE(rig.stats().FilesSynced, 0);
    QVERIFY(!rig.fs.folderExists(rig.tree.path("L/" + Versions)));
}

void TestVersions::deletionMovesIntoVersions_data()
{
    QTest::addColumn<bool>("otherVolume");
    QTest::newRow("same volume") << false;
    QTest::newRow("other volume") << true;
}

void TestVersions::deletionMovesIntoVersions()
{
    QFETCH(bool, otherVolume);
    Rig rig;
    TmpfsMounts tmpfs;
    if (otherVolume) {
        if (!tmpfs.mount(rig.tree.path("vol"), "4m"))
            QSKIP("tmpfs cannot be mounted here (needs root)");
        rig.options().VersionsFolder = QFile::decodeName(rig.tree.path("vol/v"));
    }
    // Entries the source lacks are deleted, and the deletion moves them into this run's versions
    // folder.
    rig.options().Delete = true;
    rig.options().DeleteToVersions = true;
    // An empty L makes every entry of R a deletion.
    QVERIFY(rig.tree.folder("L"));
    QVERIFY(rig.tree.file("R/gone.txt", "file"));
    QVERIFY(rig.tree.file("R/old/inner", "inner"));
    QVERIFY(rig.tree.link("R/old/link", "inner"));
    QVERIFY(rig.tree.setTime("R/gone.txt", Base, 5));
    QVERIFY(rig.tree.setTime("R/old/inner", Base + 7));
    QCOMPARE(::chmod(rig.tree.path("R/gone.txt").constData(), 0400), 0);
    const Looks file = looksOf(rig.tree.path("R/gone.txt"));
    const Looks inner = looksOf(rig.tree.path("R/old/inner"));
    // The folder's time is set only after its file and link exist, since adding entries would
    // change it again.
    QVERIFY(rig.tree.setTime("R/old", Base + 9));

    rig.run();
    QCOMPARE(rig.stats().FilesDeleted, 1);
    QCOMPARE(rig.stats().FoldersDeleted, 1);
    // Two versions: gone.txt and the folder old, which moves as one entry with its contents.
    QCOMPARE(rig.stats().VersionsKept, 2);
    // Afterwards R holds nothing outside the versions folder; on the other volume it holds nothing
    // at all.
    for (const QByteArray &entry : TreeFixture::listTree(rig.tree.path("R")))
        QVERIFY2(entry.startsWith(Versions + '/'), entry.constData());
    const QByteArray run = rig.runFolder(otherVolume ? rig.tree.path("vol/v") : rig.tree.path("R/" + Versions));
    QVERIFY(!run.isEmpty());
    // The symlink is kept as a link to "inner", not followed or copied as a file.
    QCOMPARE(TreeFixture::listTree(run), (QByteArrayList{"gone.txt", "old/", "old/inner", "old/link -> inner"}));
    QCOMPARE(looksOf(run + "/gone.txt"), file);
    QCOMPARE(looksOf(run + "/old/inner"), inner);
    // The moved folder keeps the time set at Base + 9.
    QCOMPARE(looksOf(run + "/old").seconds, Base + 9);
    // Nothing went to the trash, and the permanent-delete warning was not needed.
    QCOMPARE(rig.win.unscriptedQuestions(), 0);
}

void TestVersions::failureToKeepKeepsTarget_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("full volume") << u"full"_s;
    QTest::newRow("read-only versions folder") << u"readonly"_s;
}

void TestVersions::failureToKeepKeepsTarget()
{
    QFETCH(QString, how);
    Rig rig;
    TmpfsMounts tmpfs;
    QVERIFY(rig.tree.file("L/a", "newer a"));
    QVERIFY(rig.tree.file("R/a", "older a"));
    QVERIFY(rig.tree.file("R/b", "lacking in the source"));
    QVERIFY(rig.tree.file("L/c", "new file"));
    QVERIFY(rig.tree.setTime("L/a", Base + 10));
    QVERIFY(rig.tree.setTime("R/a", Base));
    rig.options().Delete = true;
    rig.options().DeleteToVersions = true;
    // The 1 MB tmpfs is filled first, so no version of R/a can be written there.
    if (how == u"full"_s) {
        if (!tmpfs.mount(rig.tree.path("vol"), "1m"))
            QSKIP("tmpfs cannot be mounted here (needs root)");
        QVERIFY(TmpfsMounts::fill(rig.tree.path("vol")));
        rig.options().VersionsFolder = QFile::decodeName(rig.tree.path("vol"));
        rig.run();
    } else {
        // Root ignores permission bits, so a read-only folder only blocks writes for an ordinary
        // user.
        if (!UnprivilegedChild::available())
            QSKIP("needs root to become an ordinary user");
        QVERIFY(rig.tree.folder("R/" + Versions));
        QVERIFY(UnprivilegedChild::handOver(rig.tree.root()));
        // Mode 0555 lets the versions folder be read but not written, so no run folder can be made
        // in it.
        QCOMPARE(::chmod(rig.tree.path("R/" + Versions).constData(), 0555), 0);
        QByteArray out;
        // The run happens in the child, and its statistics come back as text: "1 1 1" means R/a
        // failed, R/b was not deleted and R/c was copied.
        QVERIFY(UnprivilegedChild::run([&rig] {
            rig.run();
            const RunStatistics &s = rig.stats();
            return QByteArray::number(s.FilesFailed) + ' ' + QByteArray::number(s.FilesNotDeleted) + ' '
                + QByteArray::number(s.FilesSynced);
        }, out));
        QCOMPARE(out, QByteArray("1 1 1"));
    }
    // Neither replaced nor deleted; the new file is copied all the same.
    QCOMPARE(rig.tree.read("R/a"), QByteArray("older a"));
    QCOMPARE(rig.tree.read("R/b"), QByteArray("lacking in the source"));
    QCOMPARE(rig.tree.read("R/c"), QByteArray("new file"));
    // The read-only branch checked its counts inside the child; these checks concern the run made
    // in this process.
    if (how == u"full"_s) {
        QCOMPARE(rig.stats().FilesFailed, 1);
        QCOMPARE(rig.stats().FilesNotDeleted, 1);
        QCOMPARE(rig.stats().VersionsKept, 0);
        const QStringList lines = rig.lines();
        QVERIFY(std::any_of(lines.begin(), lines.end(), [&rig](const QString &line) {
            // Only the start of the failure line for R/a is fixed, so any_of searches for a line
            // with that prefix.
            return line.startsWith(msg(1017) + msg(1170) + QFile::decodeName(rig.tree.path("R/a")));
        }));
        // Nothing half-written left in the versions folder.
        const QByteArray run = rig.runFolder(rig.tree.path("vol"));
        // A run folder may or may not exist after the volume ran out; if one does, it must be
        // empty.
        if (!run.isEmpty())
            QCOMPARE(TreeFixture::listTree(run), QByteArrayList());
    }
}

void TestVersions::versionsFolderIsNoEntry_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("custom");
    // Each of the three directions is crossed with no filter, an include filter, an exclude filter
    // and a custom versions folder inside the tree.
    for (int d : {0, 1, 2}) {
        const char *name = d == 0 ? "L" : d == 1 ? "W" : "R";
        QTest::addRow("%s no filter", name) << d << QString() << false;
        QTest::addRow("%s only folders .Ordovix*", name) << d << u"only"_s << false;
        QTest::addRow("%s not folders x*", name) << d << u"not"_s << false;
        QTest::addRow("%s custom folder inside the tree", name) << d << QString() << true;
    }
}

void TestVersions::versionsFolderIsNoEntry()
{
    QFETCH(int, direction);
    QFETCH(QString, filter);
    QFETCH(bool, custom);
    Rig rig;
    SyncOptions &o = rig.options();
    if (filter == u"only"_s) {
        // The include filter also matches the versions folder's name, so only the engine's own
        // exclusion can keep it out.
        o.FilterFolder = u".Ordovix*;data"_s;
        o.FilterFolderOn = true;
        o.FilterFolderAll = true;
    } else if (filter == u"not"_s) {
        o.NonfilterFolder = u"x*"_s;
        o.NonfilterFolderOn = true;
    }
    // Deleting on, with the trash: a one-way run would otherwise remove the target's
    // versions folder, which the source lacks.
    o.Delete = true;
    // With a custom folder, the versions folder is data/keep: R's for directions 0 and 1, L's for
    // direction 2.
    const QByteArray left = custom ? "L/data/keep" : "L/" + Versions;
    const QByteArray right = custom ? "R/data/keep" : "R/" + Versions;
    if (custom)
        o.VersionsFolder = QFile::decodeName(rig.tree.path(direction == 2 ? "L/data/keep" : "R/data/keep"));
    QVERIFY(rig.tree.file("L/data/f", "left"));
    // Old run folders are planted on both sides; any protocol line naming their dates would show
    // they were treated as entries.
    QVERIFY(rig.tree.file(left + "/2026-01-01 000000/data/f", "left's old version"));
    QVERIFY(rig.tree.file(right + "/2026-01-02 000000/data/f", "right's old version"));
    QVERIFY(rig.tree.folder("R/data"));
    if (custom) {
        // Only the chosen folder is kept out; its namesake on the other side is data.
        const QByteArray other = direction == 2 ? right : left;
        QVERIFY(rig.fs.removePermanently(rig.tree.path(other)));
    }
    // Listings are taken before the run; after it each side's versions folder must list the same.
    const QByteArrayList leftBefore = TreeFixture::listTree(rig.tree.path(left));
    const QByteArrayList rightBefore = TreeFixture::listTree(rig.tree.path(right));

    rig.run(SyncDirection(direction));
    QCOMPARE(rig.win.unscriptedQuestions(), 0);
    // With a custom folder the other side's namesake was removed, so only the chosen folder's
    // listing is compared.
    if (!custom || direction != 2)
        QCOMPARE(TreeFixture::listTree(rig.tree.path(right)), rightBefore);
    if (!custom || direction == 2)
        QCOMPARE(TreeFixture::listTree(rig.tree.path(left)), leftBefore);
    // The planted run folders' names begin with "2026-01-0", so no line may contain that text.
    for (const QString &line : rig.lines())
        QVERIFY2(!line.contains(u"2026-01-0"_s), qPrintable(line));
}

void TestVersions::optionOffChangesNothing()
{
    // Without the option the folder is a folder like any other.
    Rig rig;
    rig.options().KeepVersions = false;
    QVERIFY(rig.tree.file("L/" + Versions + "/f", "data"));
    QVERIFY(rig.tree.folder("R"));
    rig.run();
    // With KeepVersions off, a folder of that name is copied like any data.
    QCOMPARE(rig.tree.read("R/" + Versions + "/f"), QByteArray("data"));
    // Neither of the two texts checked as version lines in updateKeepsOldVersion may appear.
    for (const QString &line : rig.lines()) {
        QVERIFY(!line.contains(msg(1177)));
        QVERIFY(!line.contains(msg(1171)));
    }
}

void TestVersions::pruning_data()
{
    // A limit of 0 means none; `left` names the run folders expected to survive.
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QByteArrayList>("left");
    // Run folders 30, 10, 5 and 1 days old, and this run's.
    QTest::newRow("no limit") << 0 << 0 << QByteArrayList{"d30", "d10", "d5", "d1", "now"};
    // This run's folder counts as one of the last 2, so only d1 survives beside it.
    QTest::newRow("last 2 runs") << 0 << 2 << QByteArrayList{"d1", "now"};
    QTest::newRow("7 days") << 7 << 0 << QByteArrayList{"d5", "d1", "now"};
    // With both limits set, a run folder survives only if both would keep it; here the runs limit
    // is the stricter.
    QTest::newRow("both") << 7 << 2 << QByteArrayList{"d1", "now"};
}

void TestVersions::pruning()
{
    QFETCH(int, days);
    QFETCH(int, runs);
    QFETCH(QByteArrayList, left);
    Rig rig;
    rig.options().VersionsDays = days;
    rig.options().VersionsRuns = runs;
    const QDateTime now = QDateTime::currentDateTime();
    QHash<QByteArray, QByteArray> names;
    for (int age : {30, 10, 5, 1}) {
        // The names come from runFolderName, so they parse as run folders and are subject to
        // pruning.
        const QByteArray name = VersionStore::runFolderName(now.addDays(-age).addSecs(-60));
        names.insert("d" + QByteArray::number(age), name);
        QVERIFY(rig.tree.file("R/" + Versions + '/' + name + "/f", "old"));
    }
    // Not run folders: never touched.
    QVERIFY(rig.tree.file("R/" + Versions + "/notes.txt", "mine"));
    // This name has the shape of a run folder but no valid date, so it is never pruned, however
    // old it looks.
    QVERIFY(rig.tree.folder("R/" + Versions + "/2020-13-45 999999"));
    QVERIFY(rig.tree.file("L/f", "new"));
    QVERIFY(rig.tree.file("R/f", "old"));
    QVERIFY(rig.tree.setTime("L/f", Base + 10));
    QVERIFY(rig.tree.setTime("R/f", Base));

    rig.run();
    // R/f's old content goes into this run's folder, the one listed as "now".
    QCOMPARE(rig.stats().VersionsKept, 1);
    names.insert("now", VersionStore::runFolderName(rig.engine.state().StartTime));
    QByteArrayList expected{"2020-13-45 999999/", "notes.txt"};
    for (const QByteArray &key : left)
        expected.append(names.value(key) + '/');
    // present is not sorted, so the comparison expects listFolder to return names in sorted order.
    std::sort(expected.begin(), expected.end());
    QByteArrayList present;
    QList<FileSystem::Entry> entries;
    QVERIFY(rig.fs.listFolder(rig.tree.path("R/" + Versions), entries));
    for (const FileSystem::Entry &e : entries)
        present.append(e.name + (e.kind == FileSystem::Kind::Folder ? "/" : ""));
    QCOMPARE(present, expected);

    // A stopped or test run removes nothing.
    rig.options().Test = true;
    QVERIFY(rig.tree.file("R/" + Versions + "/2000-01-01 000000/f", "ancient"));
    rig.run();
    QVERIFY(rig.fs.folderExists(rig.tree.path("R/" + Versions + "/2000-01-01 000000")));
}

void TestVersions::restore()
{
    // Where versions go: a relative name lies in the target folder, never in the
    // program's current folder.
    QCOMPARE(VersionStore::versionsFolder({}, "/t/"), QByteArray("/t/.Ordovix-Versionen"));
    // The name is trimmed, its double slash collapsed, and the result joined under the target
    // folder.
    QCOMPARE(VersionStore::versionsFolder(u" alt//v "_s, "/t"), QByteArray("/t/alt/v"));
    // An absolute name is used as it stands.
    QCOMPARE(VersionStore::versionsFolder(u"/mnt/b"_s, "/t"), QByteArray("/mnt/b"));

    TreeFixture tree;
    LocalFileSystem &fs = tree.fs();
    QVERIFY(tree.file("v/run/sub/a", "old a"));
    QVERIFY(tree.file("v/run/sub/b", "old b"));
    QVERIFY(tree.setTime("v/run/sub/a", Base));
    QVERIFY(tree.file("T/sub/a", "present a"));
    VersionStore store(fs, {}, QDateTime::currentDateTime());
    QList<QPair<QByteArray, QString>> failed;
    QByteArrayList asked;

    // Declined: the present file stays, the missing one comes back.
    auto decline = [&asked](const QByteArray &, const QByteArray &existing) {
        asked.append(existing);
        return false;
    };
    // Restoring a folder restores each of its entries, consulting the callback only where a target
    // already exists.
    QVERIFY(store.restore(tree.path("v/run/sub"), tree.path("T/sub"), decline, failed));
    QCOMPARE(asked, QByteArrayList{tree.path("T/sub/a")});
    QCOMPARE(tree.read("T/sub/a"), QByteArray("present a"));
    QCOMPARE(tree.read("T/sub/b"), QByteArray("old b"));

    // Accepted: replaced, with the version's own time; the version stays.
    QVERIFY(store.restore(tree.path("v/run/sub/a"), tree.path("T/sub/a"),
                          [](const QByteArray &, const QByteArray &) { return true; }, failed));
    QCOMPARE(tree.read("T/sub/a"), QByteArray("old a"));
    QCOMPARE(looksOf(tree.path("T/sub/a")).seconds, Base);
    QCOMPARE(tree.read("v/run/sub/a"), QByteArray("old a"));

    // Into a folder the user picks, made when missing.
    QVERIFY(store.restore(tree.path("v/run/sub/b"), tree.path("elsewhere/new/b"), nullptr, failed));
    QCOMPARE(tree.read("elsewhere/new/b"), QByteArray("old b"));
    QVERIFY(failed.isEmpty());
}

void TestVersions::verifiedCopy_data()
{
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<bool>("sparse");
    QTest::newRow("read-back equal") << false << false;
    QTest::newRow("read-back equal, sparse source") << false << true;
    QTest::newRow("read-back differs") << true << false;
}

void TestVersions::verifiedCopy()
{
    QFETCH(bool, corrupt);
    QFETCH(bool, sparse);
    Rig rig;
    rig.options().KeepVersions = false;
    rig.options().VerifyCopies = true;
    rig.fs.corruptReadBack = corrupt;
    // 3 MB of 'x', with a marker byte at the start of each 4096-byte block, so every block differs
    // and a block written at the wrong offset would show.
    QByteArray data(3 << 20, 'x');
    for (int i = 0; i < data.size(); i += 4096)
        data[i] = char(i / 4096);
    QVERIFY(rig.tree.file("L/big", data));
    // The sparse file has a 5 MB hole before the 4 bytes "tail"; its copy must read the same,
    // zeros included.
    if (sparse) {
        QVERIFY(rig.tree.file("L/sparse", {}));
        QFile f(QFile::decodeName(rig.tree.path("L/sparse")));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(5 << 20));
        QCOMPARE(f.write("tail"), qint64(4));
        f.close();
    }
    QVERIFY(rig.tree.file("R/big", "old target"));
    QVERIFY(rig.tree.setTime("L/big", Base + 10));
    QVERIFY(rig.tree.setTime("R/big", Base));

    rig.run();
    // A failed verification counts the file as failed, leaves the target's old content, and leaves
    // no temporary file beside it.
    if (corrupt) {
        QCOMPARE(rig.stats().FilesFailed, 1);
        QCOMPARE(rig.tree.read("R/big"), QByteArray("old target"));
        QVERIFY(rig.lines().contains(msg(1017) + msg(1025) + QFile::decodeName(rig.tree.path("L/big")) + u" ("_s
                                     + msg(1172) + u')'));
        QCOMPARE(TreeFixture::listTree(rig.tree.path("R")), QByteArrayList{"big"}); // no temporary file left
    } else {
        QCOMPARE(rig.stats().FilesFailed, 0);
        QCOMPARE(rig.tree.read("R/big"), data);
        if (sparse)
            QCOMPARE(rig.tree.read("R/sparse"), rig.tree.read("L/sparse"));
    }
    // This summary line is expected both when verification succeeds and when it fails.
    QVERIFY(rig.lines().contains(u"  "_s + msg(1178) + msg(1036)));
}

void TestVersions::lockedPairMakesBatchRunWaitAndGiveUp()
{
    Rig rig;
    rig.options().KeepVersions = false;
    QVERIFY(rig.tree.file("L/f", "data"));
    QVERIFY(rig.tree.folder("R"));
    rig.engine.state().BatchMode = true;
    // The wait is shortened through the environment; the test then expects the run to have waited
    // at least 900 ms.
    qputenv("ORDOVIX_LOCK_WAIT", "1");
    {
        // Another run holds the pair, its sides named the other way round.
        RunLock other;
        // The other lock names the pair in reverse, so the engine must treat (R, L) and (L, R) as
        // one pair.
        QVERIFY(other.tryLock({rig.tree.path("R"), rig.tree.path("L")}));
        QElapsedTimer waited;
        waited.start();
        rig.run();
        QVERIFY(waited.elapsed() >= 900);
        QVERIFY(!rig.fs.fileExists(rig.tree.path("R/f")));
        QVERIFY(rig.lines().contains(MessageTable::format(1175, {u"1"_s})));
        QVERIFY(rig.lines().contains(msg(1001))); // ended as stopped
    }
    // Free again: the next run does its work.
    rig.run();
    QCOMPARE(rig.tree.read("R/f"), QByteArray("data"));
    qunsetenv("ORDOVIX_LOCK_WAIT");
}

void TestVersions::lockedPairWindowRunWaitsOrGivesUp()
{
    Rig rig;
    rig.options().KeepVersions = false;
    QVERIFY(rig.tree.file("L/f", "data"));
    QVERIFY(rig.tree.folder("R"));
    // The lock is held in a unique_ptr so the timer can release it mid-run with reset().
    auto other = std::make_unique<RunLock>();
    QVERIFY(other->tryLock({rig.tree.path("L"), rig.tree.path("R")}));

    // Gives up: nothing done.
    rig.win.scriptAnswer(SyncWindow::Button::No);
    rig.run();
    // Exactly one question was asked, and it is the lock question.
    QCOMPARE(rig.win.questions().size(), size_t(1));
    QCOMPARE(rig.win.questions().back().text, msg(1173));
    QVERIFY(!rig.fs.fileExists(rig.tree.path("R/f")));

    // Waits until the other run ends, then runs.
    rig.win.scriptAnswer(SyncWindow::Button::Yes);
    // The lock is released after 300 ms. The timer can only fire if the waiting run keeps the
    // event loop turning, so that waiting is part of the test.
    QTimer::singleShot(300, [&other] { other.reset(); });
    rig.run();
    QCOMPARE(rig.tree.read("R/f"), QByteArray("data"));
}

ORDOVIX_TEST_MAIN(TestVersions)
#include "tst_versions.moc"
