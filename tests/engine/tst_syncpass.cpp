/*
 * Tests the sync pass that copies a left tree into a right folder, first through its static time
 * helpers and then through whole passes over a fresh temporary tree. Each case builds files
 * through Rig, sets options or run state, calls run() and then compares the protocol lines, the
 * statistics, the resulting right tree and the to-do rows. Rig::run takes a new pane snapshot
 * before every pass, so a second run sees what the first one changed. TestFileSystem sits under
 * the window and the run context and injects a full disk or unlistable folders. Manual runs replay
 * the checked rows of an earlier test run.
 */
#include "headlesswindow.h"
#include "messagetable.h"
#include "runcontext.h"
#include "syncoptions.h"
#include "syncpass.h"
#include "testmain.h"
#include "todolist.h"
#include "treefixture.h"

#include <cerrno>

using namespace Qt::StringLiterals;
using Side = SyncWindow::Side;

namespace {

constexpr qint64 Base = 1700000000; // an even second, in Unix and in FILETIME counting
// One millisecond in nanoseconds, so 1000 * Ms is one second and 900 * Ms is 0.9 s.
constexpr qint64 Ms = 1000000;      // nanoseconds

// The local file system with an injected full disk for the copy of one file name, and
// folders that cannot be listed (as root, permissions would not stop the test).
class TestFileSystem : public LocalFileSystem
{
public:
    // Empty means no injection; otherwise it is matched against the file name of the copy target
    // only, so "b" hits a file b in any folder.
    QByteArray fullDiskFor;
    // Full paths, compared exactly as the pass hands them to listFolder.
    QByteArrayList unreadable;

    // Rejects the listing of any folder in unreadable and leaves all other folders to the local
    // file system.
    bool listFolder(const QByteArray &folder, QList<Entry> &entries) override
    {
        if (unreadable.contains(folder)) {
            // The list is cleared so that a caller who looks only at the entries sees an empty
            // folder; unreadableSourceFolders checks that this still counts as a failure.
            entries.clear();
            return fail(EACCES);
        }
        return LocalFileSystem::listFolder(folder, entries);
    }

    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details) override
    {
        // Returns before the base copy runs, so nothing is written to the target; fullDiskStopsRun
        // relies on R/b still holding "old" afterwards.
        if (!fullDiskFor.isEmpty() && fileName(target) == fullDiskFor)
            return fail(ENOSPC);
        return LocalFileSystem::copyFile(source, target, progress, cancel, details);
    }
};

// A left folder L and a right folder R in a fresh temporary tree, the window without a
// display, and the run context of a normal run from left to right.
struct Rig
{
    TreeFixture tree;
    TestFileSystem fs;
    // Members are built in declaration order, so fs must come before window, and window and fs
    // before ctx, which takes both.
    HeadlessWindow window{fs};
    RunContext ctx{window, fs};
    QByteArray left;
    QByteArray right;

    // Left and right are the two roots, selected in the window as the panes' folders, with RunMode
    // set to a normal run.
    Rig()
    {
        tree.folder("L");
        tree.folder("R");
        left = tree.path("L");
        right = tree.path("R");
        window.setSelectedFolder(Side::Left, left);
        window.setSelectedFolder(Side::Right, right);
        ctx.state.RunMode = RunState::Normal;
    }

    SyncOptions &options() { return window.options(); }
    // Each call is a whole pass, and the snapshot is taken anew, so files added, selections made
    // or rows ticked since the last pass are seen.
    void run()
    {
        ctx.panes = PaneSnapshot::take(window);
        // The source is the left pane's list from the snapshot, the target the right root.
        SyncPass(ctx).run(ctx.panes.list(Side::Left), right);
    }

    // The full path of L/rel resp. R/rel as the protocol shows it.
    QString l(const QByteArray &rel = {}) const { return shown(rel.isEmpty() ? left : left + '/' + rel); }
    // For example r("sub") gives right + "/sub" and r("empty/") keeps the slash that folder lines
    // show; an empty rel gives the root itself.
    QString r(const QByteArray &rel = {}) const { return shown(rel.isEmpty() ? right : right + '/' + rel); }
    static QString shown(const QByteArray &path) { return QFile::decodeName(path); }

    // Every protocol line as "colour: text".
    QStringList lines()
    {
        // Indexed by int(line.colour), so the order must match the colour values; the helpers
        // below build only black, green and red lines.
        static const char *const names[] = {"black", "green", "red", "fuchsia", "blue"};
        QStringList out;
        for (const ProtocolLine &line : window.protocol().lines())
            out.append(QLatin1String(names[int(line.colour)]) + u": "_s + line.text);
        return out;
    }
    // As the expectations show, folders end with "/" and links read "name -> target".
    QByteArrayList rightTree() const { return TreeFixture::listTree(right); }
    ToDoList &list() { return window.toDoList(); }
};

QString black(const QString &text) { return u"black: "_s + text; }
QString green(const QString &text) { return u"green: "_s + text; }
QString red(const QString &text) { return u"red: "_s + text; }

// The action column is 13 characters wide: "Erzeuge" is 7 letters plus 6 spaces and "Aktualisiere"
// is 12 letters plus 1 space; fifosPassedOver and unreadableSourceFolders leave that column as 13
// spaces.
const QString OkCreate = u"Ok bei    : Erzeuge      "_s;
const QString OkUpdate = u"Ok bei    : Aktualisiere "_s;
const QString FailCreate = u"Fehler bei: Erzeuge      "_s;
const QString FailUpdate = u"Fehler bei: Aktualisiere "_s;
const QString Create = u"Erzeuge      "_s;
const QString Update = u"Aktualisiere "_s;
const QString In = u"  in  "_s;

// L: a.txt (missing right), b.txt (newer than right's), sub/c.txt (sub missing right).
void buildThreeFilesOneFolder(Rig &rig)
{
    // Contents of 6, 13 and 6 bytes, so a pass that copies all three moves 25 bytes.
    QVERIFY(rig.tree.file("L/a.txt", "left a"));
    QVERIFY(rig.tree.file("L/b.txt", "left b, newer"));
    QVERIFY(rig.tree.file("L/sub/c.txt", "left c"));
    QVERIFY(rig.tree.file("R/b.txt", "right b"));
    // L/b.txt is 10 s newer than R/b.txt, which makes it an update and not a creation.
    QVERIFY(rig.tree.setTime("L/b.txt", Base + 10));
    QVERIFY(rig.tree.setTime("R/b.txt", Base));
}

// Builds the expected row of a file action; checked keeps its default, as sameRow compares it too.
ToDoRow fileRow(RowKind kind, const QByteArray &source, const QByteArray &targetFolder, int code,
                int image)
{
    ToDoRow row;
    row.kind = kind;
    row.sourcePath = source;
    row.targetFolder = targetFolder;
    row.actionCode = code;
    row.image = image;
    return row;
}

// Equality over every field the tests set, plus the shown action text, so a row that differs only
// in its text is still caught.
bool sameRow(const ToDoRow &a, const ToDoRow &b)
{
    return a.kind == b.kind && a.sourcePath == b.sourcePath && a.actionText() == b.actionText()
           && a.targetFolder == b.targetFolder && a.actionCode == b.actionCode
           && a.image == b.image && a.checked == b.checked;
}

} // namespace

// The slots fall into the static time helpers, normal passes, replays of the to-do list and
// special entries such as links, fifos, unreadable folders, nested roots and a full disk.
class TestSyncPass : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compareFileTimes_data();
    void compareFileTimes();
    void roundUpToFatTime();

    void realRunCopiesAndCreates();
    void testRunCountsEveryAction();
    void timeDecision_data();
    void timeDecision();
    void attributesOfCopies_data();
    void attributesOfCopies();
    void typeClashes();
    void selectionAndFolders_data();
    void selectionAndFolders();
    void createFoldersOff_data();
    void createFoldersOff();
    void filtersApplyToNormalPassOnly();
    void protocolSwitchReadPerLine();
    void copyProgress();
    void stopInPass_data();
    void stopInPass();

    void replayCreatesFolderOnceAndCopies();
    void replayAfterChanges();
    void replayStoppedRemovesAllCheckedSyncRows();

    void linksCopiedAsLinks();
    void fifosPassedOver_data();
    void fifosPassedOver();
    void unreadableSourceFolders();
    void nestedRootsNeverEntered_data();
    void nestedRootsNeverEntered();
    void fullDiskStopsRun_data();
    void fullDiskStopsRun();
};

void TestSyncPass::compareFileTimes_data()
{
    QTest::addColumn<qint64>("source");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("oneHour");
    QTest::addColumn<int>("result");

    // FILETIME counts 100 ns units, so s is 10,000,000.
    const qint64 s = FileSystem::FileTimeUnitsPerSecond;
    const qint64 t0 = 133000000000000000; // some FILETIME on a whole second
    QTest::newRow("equal") << t0 << t0 << false << 0;
    // Both offsets stay below one second, so after cutting to whole seconds both sides equal t0
    // and count as the same time.
    QTest::newRow("milliseconds only") << t0 + 9990000 << t0 + 10000 << false << 0;
    // The target t0 + s - 1 is cut to t0 while the source stays at t0 + s, so the source is one
    // whole second newer.
    QTest::newRow("source newer") << t0 + s << t0 + s - 1 << false << 1;
    QTest::newRow("target newer") << t0 << t0 + s << false << -1;
    // Exactly one hour apart counts as equal with the option, in either direction; in the next row
    // the 5000 units go away with the cut to whole seconds.
    QTest::newRow("one hour, source newer") << t0 + 3600 * s << t0 << true << 0;
    QTest::newRow("one hour, target newer") << t0 << t0 + 3600 * s + 5000 << true << 0;
    // One second beyond the hour is a real difference again, so the older side loses.
    QTest::newRow("3601 s, source newer") << t0 + 3601 * s << t0 << true << 1;
    QTest::newRow("3601 s, target newer") << t0 << t0 + 3601 * s << true << -1;
    // Without the option the hour is an ordinary difference.
    QTest::newRow("one hour without the option") << t0 + 3600 * s << t0 << false << 1;
}

void TestSyncPass::compareFileTimes()
{
    QFETCH(qint64, source);
    QFETCH(qint64, target);
    QFETCH(bool, oneHour);
    QFETCH(int, result);
    // Copies, since CompareFileTimes changes its arguments in place and the fetched values are
    // needed for the checks below.
    qint64 s = source, t = target;
    QCOMPARE(SyncPass::CompareFileTimes(s, t, oneHour), result);
    // Both are cut to whole seconds in place.
    const qint64 second = FileSystem::FileTimeUnitsPerSecond;
    // For example t0 + 9990000 comes back as t0.
    QCOMPARE(s, source / second * second);
    QCOMPARE(t, target / second * second);
}

void TestSyncPass::roundUpToFatTime()
{
    const qint64 s = FileSystem::FileTimeUnitsPerSecond;
    // Base is an even second, so t0 lies on an even second too.
    const qint64 t0 = FileSystem::fileTimeFromUnix(Base, 0);
    // An odd second with a fraction is moved up to the next even second, here :01.4 to :02, i.e.
    // t0 + 2 s exactly.
    qint64 odd = t0 + s + 4000000; // :01.4 -> :02
    SyncPass::RoundUpToFatTime(odd);
    QCOMPARE(odd, t0 + 2 * s);
    // An even second is left as it is, fraction included, so only odd seconds are rounded.
    qint64 even = t0 + 2 * s + 4000000; // :02.4 stays
    SyncPass::RoundUpToFatTime(even);
    QCOMPARE(even, t0 + 2 * s + 4000000);
}

void TestSyncPass::realRunCopiesAndCreates()
{
    Rig rig;
    buildThreeFilesOneFolder(rig);
    QVERIFY(rig.tree.folder("L/empty"));
    // sub gets 0750 and empty 0555, so the checks below see how a source's rights carry over to
    // the created folder.
    QVERIFY(rig.fs.setPermissions(rig.tree.path("L/sub"), 0750));
    QVERIFY(rig.fs.setPermissions(rig.tree.path("L/empty"), 0555));
    rig.run();

    // In each folder the files come first, then the sub folders in name order, and each folder's
    // creation line comes before the lines for its contents; the empty folder is created as well.
    QCOMPARE(rig.lines(), QStringList({
                              green(OkCreate + rig.l("a.txt") + In + rig.r()),
                              green(OkUpdate + rig.l("b.txt") + In + rig.r()),
                              green(OkCreate + rig.r("empty/")),
                              green(OkCreate + rig.r("sub/")),
                              green(OkCreate + rig.l("sub/c.txt") + In + rig.r("sub")),
                          }));
    QCOMPARE(rig.rightTree(), QByteArrayList({"a.txt", "b.txt", "empty/", "sub/", "sub/c.txt"}));
    QCOMPARE(rig.tree.read("R/b.txt"), QByteArray("left b, newer"));
    const RunStatistics &st = rig.ctx.stats;
    // a, b and c are synced, but only a and c are created, since b is an update.
    QCOMPARE(st.FilesSynced, 3);
    QCOMPARE(st.FilesCreated, 2);
    QCOMPARE(st.FoldersCreated, 2);
    QCOMPARE(st.FilesExamined, 3);
    QCOMPARE(st.FoldersExamined, 2);
    // The three copies add up to 6 + 13 + 6 = 25 bytes.
    QCOMPARE(st.BytesCopied, double(6 + 13 + 6));
    QCOMPARE(rig.window.statusText(2), u"2/3"_s);
    QCOMPARE(rig.window.statusText(3), u"2/3"_s);
    QCOMPARE(rig.window.statusText(4), u"0/0"_s);
    // The name of the file in work is cleared once the pass is done.
    QVERIFY(rig.ctx.state.CurrentFile.isEmpty());
    // Created folders get their sources' rwx bits, but stay open to their owner.
    FileSystem::Info info;
    QVERIFY(rig.fs.info(rig.tree.path("R/sub"), info, FileSystem::WithoutAttributes));
    // 0750 already lets the owner write, so it is kept as is.
    QCOMPARE(info.permissions, 0750u);
    QVERIFY(rig.fs.info(rig.tree.path("R/empty"), info, FileSystem::WithoutAttributes));
    // 0555 would shut out its owner, so the write bit is added to give 0755.
    QCOMPARE(info.permissions, 0755u);

    // The copies carry their sources' times, so a second pass finds nothing to do.
    rig.window.protocol().clear();
    rig.ctx.stats = {};
    rig.run();
    QCOMPARE(rig.lines(), QStringList());
    QCOMPARE(rig.ctx.stats.actionTotal(), 0);
}

void TestSyncPass::testRunCountsEveryAction()
{
    Rig rig;
    buildThreeFilesOneFolder(rig);
    // A test run leaves the disk alone, writes black lines without the Ok prefix and fills the
    // to-do list with one row per action.
    rig.options().Test = true;
    rig.ctx.state.Phase = RunState::SyncRightToLeft; // the image of every row
    const QByteArrayList before = rig.rightTree();
    rig.run();

    QCOMPARE(rig.lines(), QStringList({
                              black(Create + rig.l("a.txt") + In + rig.r()),
                              black(Update + rig.l("b.txt") + In + rig.r()),
                              black(Create + rig.r("sub/")),
                              black(Create + rig.l("sub/c.txt") + In + rig.r("sub")),
                          }));
    QCOMPARE(rig.rightTree(), before);
    // Four actions are counted, including the folder, but no folder is really created, while the
    // bytes that would be copied are still added up.
    QCOMPARE(rig.ctx.stats.FilesSynced, 4);
    QCOMPARE(rig.ctx.stats.FilesCreated, 2);
    QCOMPARE(rig.ctx.stats.FoldersCreated, 0);
    QCOMPARE(rig.ctx.stats.BytesCopied, double(6 + 13 + 6));

    ToDoRow folderRow;
    folderRow.kind = RowKind::CreateFolder;
    // A folder row ends both paths with "/" and carries actionCode -1.
    folderRow.sourcePath = rig.left + "/sub/";
    folderRow.targetFolder = rig.right + "/sub/";
    folderRow.actionCode = -1;
    folderRow.image = 1;
    const std::vector<ToDoRow> expected = {
        // Target folders end with "/" in every kind of row.
        fileRow(RowKind::CreateFile, rig.left + "/a.txt", rig.right + "/", 1024, 1),
        fileRow(RowKind::UpdateFile, rig.left + "/b.txt", rig.right + "/", 1025, 1),
        folderRow,
        fileRow(RowKind::CreateFile, rig.left + "/sub/c.txt", rig.right + "/sub/", 1024, 1),
    };
    QCOMPARE(rig.list().rowCount(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(sameRow(rig.list().row(i), expected[size_t(i)]), qPrintable(QString::number(i)));
}

void TestSyncPass::timeDecision_data()
{
    QTest::addColumn<qint64>("sourceNs"); // nanoseconds after Base
    QTest::addColumn<qint64>("targetNs");
    QTest::addColumn<bool>("oneHour");
    QTest::addColumn<bool>("sourceFat");
    QTest::addColumn<bool>("targetFat");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("copied");

    // One second in nanoseconds, 10^9.
    const qint64 s = 1000 * Ms;
    QTest::newRow("equal") << 0ll << 0ll << false << false << false << true << false;
    // 0.9 s and 0.1 s after Base lie in the same whole second, so nothing is copied.
    QTest::newRow("milliseconds apart") << 900 * Ms << 100 * Ms << false << false << false << true << false;
    QTest::newRow("target newer") << 0ll << s << false << false << false << true << false;
    // Only the source being a whole second newer with Overwrite on leads to a copy.
    QTest::newRow("source newer") << s << 0ll << false << false << false << true << true;
    QTest::newRow("overwrite off") << s << 0ll << false << false << false << false << false;
    QTest::newRow("one hour") << 3600 * s << 0ll << true << false << false << true << false;
    QTest::newRow("one hour, target ahead") << 0ll << 3600 * s << true << false << false << true << false;
    QTest::newRow("3601 s with one hour") << 3601 * s << 0ll << true << false << false << true << true;
    QTest::newRow("one hour, option off") << 3600 * s << 0ll << false << false << false << true << true;
    // A FAT source stored :01.4 as :02; the other side's :01.4 counts as :02 too.
    QTest::newRow("FAT source, equal after rounding") << 2 * s << s + 400 * Ms << false << true << false << true << false;
    // Without FAT the target is cut to 1 s, so the source's 2 s is newer and is copied.
    QTest::newRow("same times, no FAT") << 2 * s << s + 400 * Ms << false << false << false << true << true;
    // Towards a FAT target the source's odd second is moved up.
    QTest::newRow("FAT target, equal after rounding") << s + 400 * Ms << 2 * s << false << false << true << true << false;
    // The source's 3.4 s lies in an odd second and becomes 4 s, newer than the target's 3 s, so it
    // is copied.
    QTest::newRow("FAT target, source rounded up") << 3 * s + 400 * Ms << 3 * s << false << false << true << true << true;
    // With both sides FAT nothing is rounded: 3.4 s is cut to 3 s, which equals the target.
    QTest::newRow("both FAT, no rounding") << 3 * s + 400 * Ms << 3 * s << false << true << true << true << false;
}

void TestSyncPass::timeDecision()
{
    QFETCH(qint64, sourceNs);
    QFETCH(qint64, targetNs);
    QFETCH(bool, oneHour);
    QFETCH(bool, sourceFat);
    QFETCH(bool, targetFat);
    QFETCH(bool, overwrite);
    QFETCH(bool, copied);

    Rig rig;
    QVERIFY(rig.tree.file("L/f", "source"));
    QVERIFY(rig.tree.file("R/f", "target"));
    // Splits the offset into whole seconds and the rest, for example 1400 * Ms gives Base + 1 and
    // 400 * Ms.
    QVERIFY(rig.tree.setTime("L/f", Base + sourceNs / (1000 * Ms), sourceNs % (1000 * Ms)));
    QVERIFY(rig.tree.setTime("R/f", Base + targetNs / (1000 * Ms), targetNs % (1000 * Ms)));
    rig.options().OneHour = oneHour;
    rig.options().Overwrite = overwrite;
    rig.ctx.state.SourceIsFat = sourceFat;
    rig.ctx.state.TargetIsFat = targetFat;
    rig.run();

    QCOMPARE(rig.tree.read("R/f"), QByteArray(copied ? "source" : "target"));
    QCOMPARE(rig.lines(), copied ? QStringList{green(OkUpdate + rig.l("f") + In + rig.r())}
                                 : QStringList());
    QCOMPARE(rig.ctx.stats.FilesSynced, copied ? 1 : 0);
    QCOMPARE(rig.ctx.stats.FilesCreated, 0);
    // The file is examined even when nothing is copied.
    QCOMPARE(rig.ctx.stats.FilesExamined, 1);
}

void TestSyncPass::attributesOfCopies_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("sourceAttributes");
    QTest::addColumn<quint32>("targetAttributes");
    QTest::addColumn<bool>("copyAttributes");
    QTest::addColumn<bool>("resetArchive");
    QTest::addColumn<quint32>("expected");

    const quint32 R = FileSystem::ReadOnly, H = FileSystem::Hidden, S = FileSystem::System,
                  A = FileSystem::Archive;
    // The target's read-only bit does not stop the update and is not kept: the copy takes the
    // source's empty set.
    QTest::newRow("read-only target") << QByteArray("f") << 0u << R << true << false << 0u;
    // A name starting with a dot gets Hidden as well, and the target's R and S are replaced by the
    // source's A, giving H | A.
    QTest::newRow("hidden read-only target") << QByteArray(".f") << A << (R | S) << true << false << (H | A);
    QTest::newRow("source attributes") << QByteArray("f") << (R | A | S) << 0u << true << false << (R | A | S);
    // With ResetArchive the copy of R | A loses its archive bit and keeps R.
    QTest::newRow("archive reset") << QByteArray("f") << (R | A) << A << true << true << R;
    // With CopyAttributes off the copy ends with no attributes, even though the source had R | A |
    // S and the target R.
    QTest::newRow("attributes off") << QByteArray("f") << (R | A | S) << R << false << false << 0u;
}

void TestSyncPass::attributesOfCopies()
{
    QFETCH(QByteArray, name);
    QFETCH(quint32, sourceAttributes);
    QFETCH(quint32, targetAttributes);
    QFETCH(bool, copyAttributes);
    QFETCH(bool, resetArchive);
    QFETCH(quint32, expected);

    Rig rig;
    QVERIFY(rig.tree.file("L/" + name, "new"));
    QVERIFY(rig.tree.file("R/" + name, "old"));
    QVERIFY(rig.tree.setTime("L/" + name, Base + 5));
    QVERIFY(rig.tree.setTime("R/" + name, Base));
    QVERIFY(rig.tree.setAttributes("L/" + name, sourceAttributes));
    QVERIFY(rig.tree.setAttributes("R/" + name, targetAttributes));
    quint32 check = 0;
    QVERIFY(rig.fs.attributes(rig.tree.path("R/" + name), check));
    // If the archive bit cannot be stored on this file system, the read-back differs from what was
    // set and the expected values could not hold.
    if ((check & FileSystem::Archive) != (targetAttributes & FileSystem::Archive))
        QSKIP("no user extended attributes on this file system");
    rig.options().CopyAttributes = copyAttributes;
    rig.options().ResetArchive = resetArchive;
    rig.run();

    QCOMPARE(rig.lines(), QStringList{green(OkUpdate + rig.l(name) + In + rig.r())});
    QCOMPARE(rig.tree.read("R/" + name), QByteArray("new"));
    quint32 after = 0;
    QVERIFY(rig.fs.attributes(rig.tree.path("R/" + name), after));
    QCOMPARE(after, expected);
}

void TestSyncPass::typeClashes()
{
    Rig rig;
    // Each side holds the other type under the same name: a file over a folder and a folder over a
    // file.
    QVERIFY(rig.tree.file("L/x", "file"));
    QVERIFY(rig.tree.folder("R/x"));
    QVERIFY(rig.tree.file("L/d/inner", "below"));
    QVERIFY(rig.tree.file("R/d", "a file"));
    QVERIFY(rig.tree.setAttributes("R/d", FileSystem::ReadOnly));
    rig.run();

    // Both clashes fail with a red line that names the clash; nothing is replaced.
    QCOMPARE(rig.lines(),
             QStringList({
                 red(FailCreate + rig.r("d/") + u" (An Ziel existiert bereits eine Datei mit diesem Namen)"_s),
                 red(FailCreate + rig.l("x") + u" (Am Ziel existiert bereits ein Ordner mit diesem Namen)"_s),
             }));
    QCOMPARE(rig.ctx.stats.FoldersNotCreated, 1);
    QCOMPARE(rig.ctx.stats.FilesFailed, 1);
    // Only x counts, since L/d was not entered once its folder could not be created.
    QCOMPARE(rig.ctx.stats.FilesExamined, 1); // nothing below L/d was looked at
    QCOMPARE(rig.rightTree(), QByteArrayList({"d", "x/"}));
    quint32 attributes = 0;
    QVERIFY(rig.fs.attributes(rig.tree.path("R/d"), attributes));
    // The read-only file in the way is left with its attributes unchanged.
    QCOMPARE(attributes, quint32(FileSystem::ReadOnly));
}

void TestSyncPass::selectionAndFolders_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<QByteArrayList>("result");

    QTest::newRow("all") << false << QByteArrayList() << true
                         << QByteArrayList({"a.txt", "b.txt", "sub/", "sub/c.txt"});
    // The names come from the left pane; selecting "sub" takes its whole contents along.
    QTest::newRow("selected") << true << QByteArrayList({"b.txt", "sub"}) << true
                              << QByteArrayList({"b.txt", "sub/", "sub/c.txt"});
    // With Selected on and no names selected, nothing is copied.
    QTest::newRow("nothing selected") << true << QByteArrayList() << true << QByteArrayList();
    // With Folders off only the files of the top level are copied.
    QTest::newRow("folders off") << false << QByteArrayList() << false
                                 << QByteArrayList({"a.txt", "b.txt"});
}

void TestSyncPass::selectionAndFolders()
{
    QFETCH(bool, selected);
    QFETCH(QByteArrayList, names);
    QFETCH(bool, folders);
    QFETCH(QByteArrayList, result);

    Rig rig;
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    QVERIFY(rig.tree.file("L/b.txt", "b"));
    QVERIFY(rig.tree.file("L/sub/c.txt", "c"));
    rig.options().Selected = selected;
    rig.options().Folders = folders;
    rig.window.setSelectedNames(Side::Left, names);
    rig.run();
    QCOMPARE(rig.rightTree(), result);
}

void TestSyncPass::createFoldersOff_data()
{
    QTest::addColumn<bool>("test");
    QTest::newRow("test run") << true;
    QTest::newRow("real run") << false;
}

void TestSyncPass::createFoldersOff()
{
    QFETCH(bool, test);
    Rig rig;
    QVERIFY(rig.tree.file("L/sub/c.txt", "c"));
    // The folder is not created, which is logged in red and counted as not created.
    rig.options().CreateFolders = false;
    rig.options().Test = test;
    rig.run();

    QStringList expected{red(u"Verzicht auf Anlegen von: "_s + rig.r("sub/"))};
    // A test run still descends and lists what it finds as to be created.
    if (test)
        expected.append(black(Create + rig.l("sub/c.txt") + In + rig.r("sub")));
    QCOMPARE(rig.lines(), expected);
    QCOMPARE(rig.ctx.stats.FoldersNotCreated, 1);
    // Only a test run goes below the folder, so c.txt is examined, counted and listed only there.
    QCOMPARE(rig.ctx.stats.FilesExamined, test ? 1 : 0);
    QCOMPARE(rig.ctx.stats.FilesSynced, test ? 1 : 0);
    QCOMPARE(rig.list().rowCount(), test ? 1 : 0);
    // Neither run writes anything on the right.
    QCOMPARE(rig.rightTree(), QByteArrayList());
}

void TestSyncPass::filtersApplyToNormalPassOnly()
{
    Rig rig;
    for (const char *f : {"L/a.txt", "L/x.tmp", "L/skip/f.txt", "L/sub/y.tmp", "L/sub/skip/g.txt"})
        QVERIFY(rig.tree.file(f, "data"));
    SyncOptions &o = rig.options();
    o.NonfilterFile = u"*.tmp"_s;
    o.NonfilterFileOn = true;
    o.NonfilterFolder = u"skip"_s;
    // The filters hit x.tmp and skip at the top level only; sub/y.tmp and sub/skip are copied.
    o.NonfilterFolderOn = true; // both on the first level only
    rig.run();

    QCOMPARE(rig.rightTree(), QByteArrayList({"a.txt", "sub/", "sub/skip/", "sub/skip/g.txt", "sub/y.tmp"}));
    // The filtered skip folder is counted as examined even though it is not entered.
    QCOMPARE(rig.ctx.stats.FoldersExamined, 3); // skip, sub, sub/skip
    // a.txt, x.tmp, sub/y.tmp and sub/skip/g.txt; x.tmp is examined and then filtered out.
    QCOMPARE(rig.ctx.stats.FilesExamined, 4);   // not skip/f.txt

    // A replayed row is carried out whatever the filters say.
    rig.window.protocol().clear();
    // A checked creation row for the filtered x.tmp, replayed by a manual run.
    ToDoRow row = fileRow(RowKind::CreateFile, rig.left + "/x.tmp", rig.right + "/", 1024, 0);
    row.checked = true;
    rig.list().append(row);
    rig.ctx.state.RunMode = RunState::Manual;
    rig.run();
    QCOMPARE(rig.lines(), QStringList{green(OkCreate + rig.l("x.tmp") + In + rig.r())});
}

void TestSyncPass::protocolSwitchReadPerLine()
{
    Rig rig;
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    QVERIFY(rig.tree.file("L/b.txt", "b"));
    // With NoProtokoll on, no lines are written, and the switch is read anew for each line.
    rig.options().NoProtokoll = true;
    // Switched on again while b.txt is in work: only b.txt's line is written.
    rig.window.onPumpUntil([&rig] {
        if (!rig.ctx.state.CurrentFile.endsWith("b.txt"))
            return false;
        rig.options().NoProtokoll = false;
        return true;
    });
    rig.run();
    QCOMPARE(rig.lines(), QStringList{green(OkCreate + rig.l("b.txt") + In + rig.r())});
    // Both files are still copied and counted; only the protocol was off.
    QCOMPARE(rig.ctx.stats.FilesSynced, 2);

    // In batch mode every line is written, whatever the switch says.
    Rig batch;
    QVERIFY(batch.tree.file("L/a.txt", "a"));
    batch.options().NoProtokoll = true;
    batch.ctx.state.BatchMode = true;
    batch.run();
    QCOMPARE(batch.lines(), QStringList{green(OkCreate + batch.l("a.txt") + In + batch.r())});
}

void TestSyncPass::copyProgress()
{
    Rig rig;
    // An empty file is copied without a percentage, so the progress never moves and the taskbar
    // stays in its None state.
    QVERIFY(rig.tree.file("L/empty", {}));
    rig.run();
    QCOMPARE(rig.ctx.stats.FilesSynced, 1);
    QCOMPARE(rig.window.maxFileProgress(), 0); // an empty file has no percentage
    QCOMPARE(rig.window.lastTaskbarCall().state, SyncWindow::TaskbarState::None);

    // Three whole chunks plus 5 bytes, so the copy runs through several progress steps up to 100.
    QVERIFY(rig.tree.file("L/large", QByteArray(3 * LocalFileSystem::CopyChunk + 5, 'x')));
    // The empty file copied before now has the same time on both sides, so only large is copied.
    rig.run();
    QCOMPARE(rig.tree.read("R/large").size(), 3 * LocalFileSystem::CopyChunk + 5);
    QCOMPARE(rig.window.maxFileProgress(), 100);
    // After the file, the progress is set back to 0, while the maximum seen stays at 100.
    QCOMPARE(rig.window.fileProgress(), 0); // reset after the file
    QCOMPARE(rig.window.lastTaskbarCall().state, SyncWindow::TaskbarState::Normal);
    QCOMPARE(rig.window.lastTaskbarCall().percent, 100);
}

void TestSyncPass::stopInPass_data()
{
    QTest::addColumn<bool>("duringCopy");
    QTest::newRow("before the copy") << false;
    QTest::newRow("during the copy") << true;
}

void TestSyncPass::stopInPass()
{
    QFETCH(bool, duringCopy);
    Rig rig;
    QVERIFY(rig.tree.file("L/a", "a"));
    // Three chunks make b's copy long enough to be stopped while it runs.
    QVERIFY(rig.tree.file("L/b", QByteArray(3 * LocalFileSystem::CopyChunk, 'b')));
    QVERIFY(rig.tree.file("L/c", "c"));
    QVERIFY(rig.tree.file("R/b", "old"));
    QVERIFY(rig.tree.setTime("L/b", Base + 10));
    QVERIFY(rig.tree.setTime("R/b", Base));
    // The stop request as the engine handles it: RunMode 0 and the copy's cancel flag.
    rig.window.onPumpUntil([&rig, duringCopy] {
        // Waits until b is in work; in the during-copy case also until its progress has left 0, so
        // the copy has started.
        if (!rig.ctx.state.CurrentFile.endsWith("/b") || (duringCopy && rig.window.fileProgress() == 0))
            return false;
        rig.ctx.state.RunMode = RunState::Idle;
        rig.ctx.state.CopyCancel = 1;
        return true;
    });
    rig.run();

    // In either case a has already been copied before the stop.
    QStringList expected{green(OkCreate + rig.l("a") + In + rig.r())};
    // A copy that has started is aborted through the cancel flag and fails.
    if (duringCopy)
        expected.append(red(FailUpdate + rig.l("b") + u" ("_s + FileSystem::errorText(ECANCELED) + u")"_s));
    QCOMPARE(rig.lines(), expected);
    QCOMPARE(rig.ctx.stats.FilesFailed, duringCopy ? 1 : 0);
    // a and b were looked at; the pass ends before c.
    QCOMPARE(rig.ctx.stats.FilesExamined, 2); // c was not started
    // No temporary file is left after a cancelled copy, and R/b keeps its old contents.
    QCOMPARE(rig.rightTree(), QByteArrayList({"a", "b"})); // no temporary file left
    QCOMPARE(rig.tree.read("R/b"), QByteArray("old"));
}

void TestSyncPass::replayCreatesFolderOnceAndCopies()
{
    Rig rig;
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    QVERIFY(rig.tree.file("L/sub/c.txt", "c"));
    rig.options().Test = true;
    rig.run();
    // Rows 0 to 2 are a.txt, the folder sub/ and sub/c.txt, in that order.
    QCOMPARE(rig.list().rowCount(), 3); // a.txt, sub/, sub/c.txt

    // Tick the folder and the file in it; a.txt stays unticked, a deletion row ticked.
    rig.list().setChecked(1, true);
    rig.list().setChecked(2, true);
    ToDoRow deletion;
    deletion.kind = RowKind::DeleteFile;
    deletion.sourcePath = rig.right + "/old";
    deletion.actionCode = 1059;
    deletion.image = RunState::DeleteRight;
    deletion.checked = true;
    // A checked deletion row; a sync pass carries out only checked sync rows, so this one is
    // neither carried out nor removed.
    rig.list().append(deletion);

    std::vector<int> selections;
    // Records each row the replay selects as it works on it.
    QObject::connect(&rig.list(), &ToDoList::selectionChanged,
                     [&selections](int row) { selections.push_back(row); });
    rig.window.protocol().clear();
    rig.ctx.stats = {};
    // Test stays on, but a manual run carries out the checked rows instead of listing them.
    rig.ctx.state.RunMode = RunState::Manual; // Test stays on: a manual run acts
    rig.run();

    QCOMPARE(rig.lines(), QStringList({
                              green(OkCreate + rig.r("sub/")),
                              green(OkCreate + rig.l("sub/c.txt") + In + rig.r("sub")),
                          }));
    QCOMPARE(rig.rightTree(), QByteArrayList({"sub/", "sub/c.txt"}));
    QCOMPARE(rig.ctx.stats.FoldersCreated, 1);
    QCOMPARE(rig.ctx.stats.FilesSynced, 1);
    // Only c.txt, one byte, is copied.
    QCOMPARE(rig.ctx.stats.BytesCopied, 1.0);
    // Rows 1 and 2 were selected in turn, the unticked a.txt never.
    QCOMPARE(selections, std::vector<int>({1, 2}));
    // Carried-out rows are removed; the unticked a.txt and the deletion row stay, in their order.
    QCOMPARE(rig.list().rowCount(), 2);
    QCOMPARE(rig.list().row(0).sourcePath, rig.left + "/a.txt");
    QCOMPARE(rig.list().row(1).kind, RowKind::DeleteFile);
}

void TestSyncPass::replayAfterChanges()
{
    Rig rig;
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    QVERIFY(rig.tree.file("L/b.txt", "left b"));
    QVERIFY(rig.tree.file("L/sub/c.txt", "c"));
    QVERIFY(rig.tree.file("R/b.txt", "right b"));
    QVERIFY(rig.tree.folder("R/sub"));
    QVERIFY(rig.tree.setTime("L/b.txt", Base + 10));
    QVERIFY(rig.tree.setTime("R/b.txt", Base));
    rig.options().Test = true;
    rig.run();
    // R/sub already exists, so the test run lists no folder row.
    QCOMPARE(rig.list().rowCount(), 3); // a.txt, b.txt (update), sub/c.txt

    // Since the test run: a.txt is gone, right b.txt became newer, R/sub vanished.
    QVERIFY(::unlink(rig.tree.path("L/a.txt").constData()) == 0);
    QVERIFY(rig.tree.setTime("R/b.txt", Base + 100));
    QVERIFY(::rmdir(rig.tree.path("R/sub").constData()) == 0);

    rig.list().setAllChecked(true);
    rig.window.protocol().clear();
    rig.ctx.stats = {};
    rig.ctx.state.RunMode = RunState::Manual;
    rig.run();

    QCOMPARE(rig.lines(), QStringList({
                              red(FailCreate + rig.l("a.txt") + u" ("_s + FileSystem::errorText(ENOENT) + u")"_s),
                              green(OkUpdate + rig.l("b.txt") + In + rig.r()),
                              green(OkCreate + rig.r("sub/")),
                              green(OkCreate + rig.l("sub/c.txt") + In + rig.r("sub")),
                          }));
    QCOMPARE(rig.tree.read("R/b.txt"), QByteArray("left b"));
    QCOMPARE(rig.ctx.stats.FilesFailed, 1);
    QCOMPARE(rig.ctx.stats.FilesSynced, 2);
    QCOMPARE(rig.ctx.stats.FilesCreated, 1);
    QCOMPARE(rig.ctx.stats.FoldersCreated, 1);
    // Every replayed row is removed, the failed one too.
    QCOMPARE(rig.list().rowCount(), 0);
}

void TestSyncPass::replayStoppedRemovesAllCheckedSyncRows()
{
    Rig rig;
    for (const char *f : {"L/a", "L/b", "L/c"})
        QVERIFY(rig.tree.file(f, "x"));
    rig.options().Test = true;
    rig.run();
    QCOMPARE(rig.list().rowCount(), 3);
    rig.list().setAllChecked(true);
    rig.ctx.state.RunMode = RunState::Manual;
    // The stop arrives with the first pump, before anything is copied.
    rig.window.atPump(1, [&rig] {
        rig.ctx.state.RunMode = RunState::Idle;
        rig.ctx.state.CopyCancel = 1;
    });
    rig.window.protocol().clear();
    rig.run();
    QCOMPARE(rig.rightTree(), QByteArrayList());
    QCOMPARE(rig.lines(), QStringList());
    // The stop still removes every checked sync row, though none was carried out.
    QCOMPARE(rig.list().rowCount(), 0);
}

void TestSyncPass::linksCopiedAsLinks()
{
    Rig rig;
    // A file outside both roots, reachable through the links only.
    QVERIFY(rig.tree.file("outside/secret", "never read"));
    const QByteArray outside = rig.tree.path("outside");
    QVERIFY(rig.tree.link("L/top", outside));
    QVERIFY(rig.tree.link("L/sub/deep", outside));
    QVERIFY(rig.tree.setTime("L/top", Base));
    rig.run();

    QCOMPARE(rig.lines(), QStringList({
                              green(OkCreate + rig.r("sub/")),
                              green(OkCreate + rig.l("sub/deep") + In + rig.r("sub")),
                              green(OkCreate + rig.l("top") + In + rig.r()),
                          }));
    // The links are copied as links that point at the same target, not as copies of the folder
    // behind them.
    QCOMPARE(rig.rightTree(), QByteArrayList({"sub/", "sub/deep -> " + outside, "top -> " + outside}));
    // No link is followed, so sub is the only folder examined and secret is never read.
    QCOMPARE(rig.ctx.stats.FoldersExamined, 1); // sub only: no link was entered
    QCOMPARE(rig.ctx.stats.FilesExamined, 2);
    qint64 time = 0;
    QVERIFY(rig.fs.lastWriteTime(rig.tree.path("R/top"), time));
    // The copy carries the link's own time, not the time of what it points to.
    QCOMPARE(time, FileSystem::fileTimeFromUnix(Base, 0)); // the link's own time

    // The link's own time is compared: equal now, nothing to do.
    rig.window.protocol().clear();
    // The link's own time is equal on both sides now, so the second pass finds nothing to do.
    rig.run();
    QCOMPARE(rig.lines(), QStringList());
}

void TestSyncPass::fifosPassedOver_data()
{
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("overwrite");
    // A regular file at R/sub/pipe2 is only made when the age is not 0.
    QTest::addColumn<int>("targetAge"); // a regular file R/sub/pipe2 this much older (<0: newer); 0: none
    QTest::addColumn<QByteArrayList>("failed"); // where a regular file would have been copied

    // With Files and Overwrite on and no files in the target, both fifos would be created, so both
    // fail.
    QTest::newRow("files on") << true << true << 0 << QByteArrayList{"pipe", "sub/pipe2"};
    QTest::newRow("files and overwrite off") << false << false << 0 << QByteArrayList{};
    // pipe2 would update an older file and fails; pipe has no target, and with Files off it is not
    // created.
    QTest::newRow("overwrite only, older file in the target") << false << true << 10 << QByteArrayList{"sub/pipe2"};
    // The target is newer, so pipe2 would not be updated and no failure arises.
    QTest::newRow("overwrite only, newer file in the target") << false << true << -10 << QByteArrayList{};
    // pipe would be created and fails; pipe2 has a target, and with Overwrite off it is left.
    QTest::newRow("files only, a file in the target") << true << false << 10 << QByteArrayList{"pipe"};
}

void TestSyncPass::fifosPassedOver()
{
    QFETCH(bool, files);
    QFETCH(bool, overwrite);
    QFETCH(int, targetAge);
    QFETCH(QByteArrayList, failed);
    Rig rig;
    QVERIFY(rig.tree.fifo("L/pipe"));
    QVERIFY(rig.tree.fifo("L/sub/pipe2"));
    QVERIFY(rig.tree.setTime("L/sub/pipe2", Base));
    if (targetAge != 0) {
        QVERIFY(rig.tree.file("R/sub/pipe2", "file"));
        QVERIFY(rig.tree.setTime("R/sub/pipe2", Base - targetAge));
    }
    rig.options().Files = files;
    rig.options().Overwrite = overwrite;
    rig.run();

    const QString reason = u" (Keine reguläre Datei (Pipe, Socket oder Gerät))"_s;
    // The action column stays empty: 13 spaces after the prefix.
    const QString prefix = u"Fehler bei: "_s + QString(13, u' ');
    QStringList expected;
    if (failed.contains("pipe"))
        expected.append(red(prefix + rig.l("pipe") + reason));
    // R/sub is only created by the pass when the fixture did not make it along with R/sub/pipe2.
    if (targetAge == 0)
        expected.append(green(OkCreate + rig.r("sub/")));
    if (failed.contains("sub/pipe2"))
        expected.append(red(prefix + rig.l("sub/pipe2") + reason));
    QCOMPARE(rig.lines(), expected);
    QCOMPARE(rig.ctx.stats.FilesFailed, int(failed.size()));
    // A fifo is never created on the right.
    QCOMPARE(rig.rightTree(), targetAge == 0 ? QByteArrayList{"sub/"} : QByteArrayList({"sub/", "sub/pipe2"}));
}

void TestSyncPass::unreadableSourceFolders()
{
    Rig rig;
    QVERIFY(rig.tree.file("L/a.txt", "a"));
    QVERIFY(rig.tree.file("L/locked/inner.txt", "never seen"));
    QVERIFY(rig.tree.file("L/open/b.txt", "b"));
    rig.fs.unreadable = {rig.tree.path("L/locked")};
    rig.run();

    const QString reason = u" ("_s + FileSystem::errorText(EACCES) + u")"_s;
    const QString prefix = u"Fehler bei: "_s + QString(13, u' ');
    // The locked folder is still created on the right; then its listing fails, and the pass goes
    // on with open/.
    QCOMPARE(rig.lines(), QStringList({
                              green(OkCreate + rig.l("a.txt") + In + rig.r()),
                              green(OkCreate + rig.r("locked/")),
                              red(prefix + rig.l("locked/") + reason),
                              green(OkCreate + rig.r("open/")),
                              green(OkCreate + rig.l("open/b.txt") + In + rig.r("open")),
                          }));
    // The unlistable folder counts as one failed file.
    QCOMPARE(rig.ctx.stats.FilesFailed, 1);
    QCOMPARE(rig.rightTree(), QByteArrayList({"a.txt", "locked/", "open/", "open/b.txt"}));

    // The source root itself: its list comes out empty, which must not pass for success.
    Rig rootRig;
    QVERIFY(rootRig.tree.file("L/a.txt", "a"));
    rootRig.fs.unreadable = {rootRig.left};
    rootRig.run();
    // The failure line names the root with a trailing "/", and the pass writes nothing else.
    QCOMPARE(rootRig.lines(), QStringList{red(prefix + rootRig.l() + u"/"_s + reason)});
    QCOMPARE(rootRig.ctx.stats.FilesFailed, 1);
}

void TestSyncPass::nestedRootsNeverEntered_data()
{
    QTest::addColumn<bool>("test");
    QTest::newRow("real run") << false;
    QTest::newRow("test run") << true;
}

void TestSyncPass::nestedRootsNeverEntered()
{
    QFETCH(bool, test);
    // Left /x, right /x/backup: each pass in turn, as a left-right-left run does.
    Rig rig;
    QVERIFY(rig.tree.file("x/a.txt", "a"));
    QVERIFY(rig.tree.file("x/sub/c.txt", "c"));
    QVERIFY(rig.tree.file("x/backup/b.txt", "b"));
    const QByteArray x = rig.tree.path("x");
    const QByteArray backup = rig.tree.path("x/backup");
    rig.window.setSelectedFolder(Side::Left, x);
    rig.window.setSelectedFolder(Side::Right, backup);
    rig.options().Test = test;

    rig.ctx.state.Phase = RunState::SyncLeftToRight;
    rig.ctx.panes = PaneSnapshot::take(rig.window);
    // Left to right: a.txt and sub/ go into backup, while backup itself is passed over as the
    // target root.
    SyncPass(rig.ctx).run(rig.ctx.panes.list(Side::Left), backup);
    rig.ctx.state.Phase = RunState::SyncRightToLeft;
    // Right to left: the right pane's list is read directly from the window, so in a real run it
    // already holds the copies of the first pass.
    SyncPass(rig.ctx).run(rig.window.fileListEntries(Side::Right), x);

    if (test) {
        QCOMPARE(TreeFixture::listTree(x),
                 QByteArrayList({"a.txt", "backup/", "backup/b.txt", "sub/", "sub/c.txt"}));
        QStringList sources;
        for (int i = 0; i < rig.list().rowCount(); ++i)
            sources.append(QFile::decodeName(rig.list().sourcePath(i).mid(x.size())));
        // The second pass adds only backup/b.txt, since a test run made no copies for it to find.
        QCOMPARE(sources, QStringList({u"/a.txt"_s, u"/sub/"_s, u"/sub/c.txt"_s, u"/backup/b.txt"_s}));
    } else {
        // In a real run b.txt comes over from backup, and backup gets a.txt and sub/ from the
        // first pass; a backup/backup never appears.
        QCOMPARE(TreeFixture::listTree(x),
                 QByteArrayList({"a.txt", "b.txt", "backup/", "backup/a.txt", "backup/b.txt",
                                 "backup/sub/", "backup/sub/c.txt", "sub/", "sub/c.txt"}));
    }
    // The target root is passed over without being counted: only the sub folders.
    QCOMPARE(rig.ctx.stats.FoldersExamined, test ? 1 : 2);
}

void TestSyncPass::fullDiskStopsRun_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("hook");
    QTest::newRow("interactive") << false << true;
    // With the hook set, the engine's stop callback is called; without it the same stop state is
    // expected below.
    QTest::newRow("batch") << true << true;
    QTest::newRow("without the engine's stop") << false << false;
}

void TestSyncPass::fullDiskStopsRun()
{
    QFETCH(bool, batch);
    QFETCH(bool, hook);
    // The copy of b fails as on a full disk (injected through the file system).
    Rig rig;
    for (const char *f : {"L/a", "L/b", "L/c"})
        QVERIFY(rig.tree.file(f, "new"));
    QVERIFY(rig.tree.file("R/b", "old"));
    QVERIFY(rig.tree.setTime("L/b", Base + 10));
    QVERIFY(rig.tree.setTime("R/b", Base));
    // A read-only target, so the checks below see that its attribute is given back after the
    // failed copy.
    QVERIFY(rig.tree.setAttributes("R/b", FileSystem::ReadOnly));
    rig.fs.fullDiskFor = "b";
    rig.ctx.state.BatchMode = batch;
    int stops = 0;
    if (hook) {
        // Counts the calls and sets the stop state as a stop request would.
        rig.ctx.requestStop = [&rig, &stops] {
            ++stops;
            rig.ctx.state.CopyCancel = 1;
            rig.ctx.state.RunMode = RunState::Idle;
        };
    }
    rig.run();

    QCOMPARE(rig.lines(), QStringList({
                              green(OkCreate + rig.l("a") + In + rig.r()),
                              red(FailUpdate + rig.l("b") + u" ("_s + FileSystem::errorText(ENOSPC) + u")"_s),
                              red(u"Zieldatenträger voll, Synchronisationsvorgang abgebrochen!"_s),
                          }));
    QCOMPARE(stops, hook ? 1 : 0);
    // RunMode and CopyCancel are checked without a hook too, so the pass arrives at this state on
    // a full disk either way.
    QCOMPARE(rig.ctx.state.RunMode, int(RunState::Idle));
    QCOMPARE(rig.ctx.state.CopyCancel, 1);
    // Only an interactive run beeps and shows the message; batch mode only logs.
    QCOMPARE(rig.window.beeps(), batch ? 0 : 1);
    QCOMPARE(rig.window.messages(), batch ? QStringList() : QStringList{MessageTable::text(1022)});
    QCOMPARE(rig.ctx.stats.FilesFailed, 1);
    // a and b were looked at; c was never started after the stop.
    QCOMPARE(rig.ctx.stats.FilesExamined, 2); // c was not started
    QCOMPARE(rig.rightTree(), QByteArrayList({"a", "b"}));
    QCOMPARE(rig.tree.read("R/b"), QByteArray("old"));
    quint32 attributes = 0;
    QVERIFY(rig.fs.attributes(rig.tree.path("R/b"), attributes));
    QCOMPARE(attributes, quint32(FileSystem::ReadOnly)); // given back after the failure
}

ORDOVIX_TEST_MAIN(TestSyncPass)
#include "tst_syncpass.moc"
