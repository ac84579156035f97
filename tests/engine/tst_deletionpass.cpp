/*
 * Drives DeletionPass over real temporary trees and checks what stays on disk, the protocol lines,
 * the to-do rows and the RunStatistics counters. Rig bundles a TreeFixture, a TestFileSystem that
 * counts trash and permanent removals and can make look-ups fail, a HeadlessWindow and a
 * RunContext. setFolders picks source, target and phase, build creates entries from short specs,
 * and run snapshots the window's panes before calling the pass with the target list, the source
 * list and the source folder. init empties the home trash before each test so that trash listings
 * show only that test's items. Cases that need root, mount rights or an unprivileged child process
 * are skipped where these are not available.
 */
#include "deletionpass.h"
#include "headlesswindow.h"
#include "messagetable.h"
#include "runcontext.h"
#include "syncoptions.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "todolist.h"
#include "trash.h"
#include "treefixture.h"
#include "unprivilegedchild.h"

#include "../protocol/protocoldump.h"

#include <QSignalSpy>
#include <cerrno>
#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Side = SyncWindow::Side;
using Tweak = std::function<void(SyncOptions &)>;
// Lets a std::function that edits SyncOptions travel through a QTest data column.
Q_DECLARE_METATYPE(Tweak)

namespace {

// The local file system, counting deletions, with a trash that can be made to fail
// and look-ups below one folder that can be made to fail (as on a dropped share).
class TestFileSystem : public LocalFileSystem
{
public:
    // When set, every moveToTrash call fails with EXDEV instead of reaching the local trash.
    bool trashFails = false;
    // Both counters rise on each call, whether or not it succeeds.
    int trashCalls = 0;
    int permanentCalls = 0;
    // Prefix whose entries below it fail in info and kind; left empty, no look-up fails.
    QByteArray failLookupsBelow;
    // The errno that the failed look-ups report.
    int lookupError = EIO;

    bool info(const QByteArray &path, Info &i, InfoDetail detail) override
    {
        // A failed look-up resets the Info so the caller sees no fields left over from an earlier
        // call.
        if (lookupFails(path)) {
            i = Info();
            return fail(lookupError);
        }
        return LocalFileSystem::info(path, i, detail);
    }
    Kind kind(const QByteArray &path) override
    {
        // kind has no error return of its own, so it records the error and reports that nothing is
        // there.
        if (lookupFails(path)) {
            setLastError(lookupError);
            return Kind::None;
        }
        return LocalFileSystem::kind(path);
    }

    bool moveToTrash(const QByteArray &path) override
    {
        ++trashCalls;
        // The counter rises even when the trash is made to fail, so tests can tell that an attempt
        // was made.
        return trashFails ? fail(EXDEV) : LocalFileSystem::moveToTrash(path);
    }
    bool removePermanently(const QByteArray &path) override
    {
        ++permanentCalls;
        return LocalFileSystem::removePermanently(path);
    }

private:
    bool lookupFails(const QByteArray &path) const
    {
        // The added '/' leaves the folder itself and a sibling such as docs2 next to docs
        // resolving normally; only entries below fail.
        return !failLookupsBelow.isEmpty() && path.startsWith(failLookupsBelow + '/');
    }
};

// One temporary tree; by default the source is L (left) and the target R (right), a
// normal run deleting in the right folder. The window lists the folders' entries.
struct Rig
{
    TreeFixture tree;
    TestFileSystem fs;
    // The window works on the same fs, so its listings meet the same injected failures as the
    // pass.
    HeadlessWindow window{fs};
    // Members are built in the order they are declared, so window and fs exist before ctx takes
    // them.
    RunContext ctx{window, fs};
    // Absolute paths of the current source and target, set by setFolders.
    QByteArray source;
    QByteArray target;

    // withSides: the folders L and R exist and are source and target.
    explicit Rig(bool withSides = true)
    {
        if (withSides) {
            tree.folder("L");
            tree.folder("R");
        }
        // Each Rig starts as a normal run with deleting on and removal for good; tests change only
        // what they need.
        options().Delete = true;
        options().RecycleBin = false;
        ctx.state.RunMode = RunState::Normal;
        // With the default phase the pass deletes in R, with L as its source.
        setFolders("L", "R");
    }

    SyncOptions &options() { return window.options(); }
    ToDoList &list() { return window.toDoList(); }

    // Phase 2 deletes on the right (source left), phase 3 on the left.
    void setFolders(const QByteArray &sourceRel, const QByteArray &targetRel, int phase = RunState::DeleteRight)
    {
        source = tree.path(sourceRel);
        target = tree.path(targetRel);
        ctx.state.Phase = phase;
        const bool right = phase == RunState::DeleteRight;
        // In the left-deleting phase the sides swap: setFolders("R", "L", DeleteLeft) puts R in
        // the right pane as source and L in the left pane as target.
        window.setSelectedFolder(right ? Side::Left : Side::Right, source);
        window.setSelectedFolder(right ? Side::Right : Side::Left, target);
    }

    void run()
    {
        // Derives the sides from the phase in the same way setFolders placed them.
        const Side targetSide = ctx.state.Phase == RunState::DeleteRight ? Side::Right : Side::Left;
        const Side sourceSide = targetSide == Side::Right ? Side::Left : Side::Right;
        // The panes are snapshotted now, after the tree is built and the options are changed, so
        // the pass sees the final state.
        ctx.panes = PaneSnapshot::take(window);
        DeletionPass(ctx).run(ctx.panes.list(targetSide), ctx.panes.list(sourceSide), ctx.panes.folder(sourceSide));
    }

    // Builds entries: "a/" folder, "a=text" file, "a=text@R" read-only file,
    // "a -> text" link, "a|" fifo. "{}" stands for the tree's root.
    bool build(const QByteArrayList &specs)
    {
        for (const QByteArray &spec : specs) {
            // "{}" lets a link point at an absolute path inside the tree.
            const QByteArray s = QByteArray(spec).replace("{}", tree.root());
            bool ok = false;
            // Checked first, so a link spec whose target ends in '/' or holds '=' is still made as
            // a link.
            if (const qsizetype arrow = s.indexOf(" -> "); arrow >= 0) {
                ok = tree.link(s.left(arrow), s.mid(arrow + 4));
            } else if (s.endsWith('/')) {
                ok = tree.folder(s.chopped(1));
            } else if (s.endsWith('|')) {
                ok = tree.fifo(s.chopped(1));
            } else {
                // A spec without '=' gives an empty file named by the whole spec; "R/x=abc" gives
                // R/x holding abc.
                const qsizetype eq = s.indexOf('=');
                QByteArray content = eq < 0 ? QByteArray() : s.mid(eq + 1);
                const QByteArray name = eq < 0 ? s : s.left(eq);
                // The "@R" suffix is cut from the content, so "R/ro=rr@R" writes 2 bytes and then
                // marks the file read-only.
                const bool readOnly = content.endsWith("@R");
                if (readOnly)
                    content.chop(2);
                ok = tree.file(name, content)
                    && (!readOnly || tree.setAttributes(name, FileSystem::ReadOnly));
            }
            // Stops at the first spec that cannot be made, leaving the earlier entries in place;
            // callers wrap build in QVERIFY.
            if (!ok) {
                qWarning() << "cannot build" << spec;
                return false;
            }
        }
        return true;
    }

    // Protocol lines with colour and bold stretch; the tree's root shown as "{}".
    QStringList lines()
    {
        QStringList out = dump(window.protocol());
        for (QString &line : out)
            line.replace(QFile::decodeName(tree.root()), u"{}"_s);
        return out;
    }
    QByteArrayList all() const { return tree.list(); }
};

// Lets expected lines with umlauts be written as plain UTF-8 literals.
QString tpl(const char *text)
{
    return QString::fromUtf8(text);
}

// Builds a to-do row as the pass itself would list one; checked defaults to true, the state in
// which a manual pass acts on it.
ToDoRow row(RowKind kind, const QByteArray &path, int code, int image, bool checked = true)
{
    ToDoRow r;
    r.kind = kind;
    r.sourcePath = path;
    r.actionCode = code;
    r.image = image;
    r.checked = checked;
    return r;
}

// Source paths only, in list order, so a test sees which rows a pass removed.
QByteArrayList rowPaths(const ToDoList &list)
{
    QByteArrayList out;
    for (int i = 0; i < list.rowCount(); ++i)
        out.append(list.sourcePath(i));
    return out;
}

void clearTrash(FileSystem &fs)
{
    // Removes the whole home trash, so a later listing of its files folder shows only what the
    // current test moved there.
    if (fs.kind(Trash::homeTrash()) != FileSystem::Kind::None)
        QVERIFY(fs.removePermanently(Trash::homeTrash()));
}

// Every file below the folder with its content, for a before-and-after comparison.
QByteArrayList snapshot(const QByteArray &folder)
{
    TreeFixture tree(folder);
    QByteArrayList out;
    for (const QByteArray &entry : tree.list())
        out.append(entry.endsWith('/') ? entry : entry + '=' + tree.read(entry));
    return out;
}

// The lines and the deletion counters of a pass, as text (a child process sends them).
QByteArray outcome(Rig &rig)
{
    const RunStatistics &s = rig.ctx.stats;
    // The lines end at the last '#', followed by the four counters; the reader splits at the last
    // '#', so a '#' inside a line does no harm.
    return rig.lines().join(u'\n').toUtf8() + "\n#"
        + QByteArray::number(s.FilesDeleted) + ' ' + QByteArray::number(s.FoldersDeleted) + ' '
        + QByteArray::number(s.FilesNotDeleted) + ' ' + QByteArray::number(s.FoldersNotDeleted);
}

} // namespace

class TestDeletionPass : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void normalPass_data();
    void normalPass();
    void selectedLimitsDeletion();
    void recycleBin_data();
    void recycleBin();
    void trashFailureKeepsItem();
    void testModeListsWithoutDeleting();
    void statusPanels();
    void nestedRoots_data();
    void nestedRoots();
    void missingSourceDeletesNothing();
    void sourceLookupFailsDeletesNothing_data();
    void sourceLookupFailsDeletesNothing();
    void mountPointsStay_data();
    void mountPointsStay();
    void passDoesNothingUnlessAsked_data();
    void passDoesNothingUnlessAsked();

    void manualReplay();
    void manualStopRemovesRowsOfPass();
    void manualRowsOutsideTargetStay();
};

void TestDeletionPass::init()
{
    // Runs before every test function and every data row.
    LocalFileSystem fs;
    clearTrash(fs);
}

void TestDeletionPass::normalPass_data()
{
    QTest::addColumn<QByteArrayList>("build");
    QTest::addColumn<Tweak>("tweak");
    QTest::addColumn<QByteArrayList>("after");   // the whole tree afterwards
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("counts");      // files/folders deleted, files/folders examined
    QTest::addColumn<double>("bytes");

    // Leaves the Rig's default options as they are.
    const Tweak none = [](SyncOptions &) {};
    const QByteArrayList bare{"L/", "R/"};

    // R/x is a 3-byte file where the source has a folder x; a different kind is no counterpart, so
    // the file goes and BytesDeleted is 3.
    QTest::newRow("file named like a source folder")
        << QByteArrayList{"L/x/", "R/x=abc"} << none << QByteArrayList{"L/", "L/x/", "R/"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**x**")} << QList<int>{1, 0, 1, 0} << 3.0;
    // The folder is deleted as one item with one line; its files add neither to FilesDeleted nor
    // to BytesDeleted, which stays 0.
    QTest::newRow("folder named like a source file")
        << QByteArrayList{"L/x=1", "R/x/", "R/x/in=zz", "R/x/deep/more=yyy"} << none
        << QByteArrayList{"L/", "L/x", "R/"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**x**/")} << QList<int>{0, 1, 0, 1} << 0.0;
    QTest::newRow("filters play no part")
        << QByteArrayList{"L/keep.txt", "L/sub/", "L/sub/keep2.txt", "R/keep.txt", "R/extra.txt",
                       "R/sub/keep2.txt", "R/sub/extra2.txt=12"}
        << Tweak([](SyncOptions &o) {
               o.NonfilterFile = u"*.txt"_s;
               o.NonfilterFileOn = o.NonfilterFileAll = true;
               o.FilterFolder = u"other"_s;
               o.FilterFolderOn = o.FilterFolderAll = true;
               o.AttrFiH = SyncOptions::Checked;
           })
        << QByteArrayList{"L/", "L/keep.txt", "L/sub/", "L/sub/keep2.txt", "R/", "R/keep.txt", "R/sub/",
                          "R/sub/keep2.txt"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**extra.txt**"),
                       tpl("F.|Ok bei    : Lösche       {}/R/sub/**extra2.txt**")}
        << QList<int>{2, 0, 4, 1} << 2.0;
    // Hidden and read-only files are deleted like any other: 1 + 2 + 1 = 4 bytes.
    QTest::newRow("read-only and hidden files")
        << QByteArrayList{"L/sub/", "R/.hidden=h", "R/ro=rr@R", "R/sub/.h2=x@R"} << none
        << QByteArrayList{"L/", "L/sub/", "R/", "R/sub/"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**.hidden**"),
                       tpl("F.|Ok bei    : Lösche       {}/R/**ro**"),
                       tpl("F.|Ok bei    : Lösche       {}/R/sub/**.h2**")}
        << QList<int>{3, 0, 3, 1} << 4.0;
    // With Folders off the pass still enters sub to remove old and removes gone as a whole folder.
    QTest::newRow("Folders off still walks and deletes")
        << QByteArrayList{"L/sub/", "R/sub/old=1", "R/gone/"}
        << Tweak([](SyncOptions &o) { o.Folders = false; }) << QByteArrayList{"L/", "L/sub/", "R/", "R/sub/"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**gone**/"),
                       tpl("F.|Ok bei    : Lösche       {}/R/sub/**old**")}
        << QList<int>{1, 1, 1, 2} << 1.0;
    // NoProtokoll suppresses only the lines; deletion and counters run as usual.
    QTest::newRow("protocol off: deleted without lines")
        << QByteArrayList{"R/x"} << Tweak([](SyncOptions &o) { o.NoProtokoll = true; }) << bare << QStringList{}
        << QList<int>{1, 0, 1, 0} << 0.0;
    // Only the link goes; out and its file stay. The byte value -1 is turned into the link's
    // length in normalPass.
    QTest::newRow("link to an outside folder goes as a link")
        << QByteArrayList{"out/", "out/data=1", "R/ln -> {}/out"} << none
        << QByteArrayList{"L/", "R/", "out/", "out/data"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**ln**")} << QList<int>{1, 0, 1, 0}
        << -1.0; // the length of the link's text, known once the tree exists
    // R/d shares its name with a source folder but is a link, so it is deleted; its text "../L/d"
    // counts as 6 bytes.
    QTest::newRow("link named like a source folder")
        << QByteArrayList{"L/d/", "R/d -> ../L/d"} << none << QByteArrayList{"L/", "L/d/", "R/"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**d**")} << QList<int>{1, 0, 1, 0} << 6.0;
    // Beside a source file of the same name the link stays: it is examined as one file but gets no
    // line.
    QTest::newRow("link kept beside a source file of its name")
        << QByteArrayList{"L/d=1", "R/d -> ../L"} << none << QByteArrayList{"L/", "L/d", "R/", "R/d -> ../L"}
        << QStringList{} << QList<int>{0, 0, 1, 0} << 0.0;
    QTest::newRow("fifo without counterpart")
        << QByteArrayList{"R/p|"} << none << bare
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**p**")} << QList<int>{1, 0, 1, 0} << 0.0;
}

void TestDeletionPass::normalPass()
{
    QFETCH(QByteArrayList, build);
    QFETCH(Tweak, tweak);
    QFETCH(QByteArrayList, after);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, counts);
    QFETCH(double, bytes);

    Rig rig;
    QVERIFY(rig.build(build));
    tweak(rig.options());
    // A root of 20 bytes gives the link text "<root>/out" 24 bytes, the size counted when the link
    // goes.
    if (bytes < 0) // a link's size is the length of its text
        bytes = double(rig.tree.root().size() + 4);
    rig.run();

    QCOMPARE(rig.all(), after);
    COMPARE_LINES(rig.lines(), lines);
    const RunStatistics &s = rig.ctx.stats;
    QCOMPARE((QList<int>{s.FilesDeleted, s.FoldersDeleted, s.FilesExamined, s.FoldersExamined}), counts);
    // A normal pass neither fails on anything here nor counts items as listed.
    QCOMPARE(s.FilesNotDeleted + s.FoldersNotDeleted + s.FilesSynced, 0);
    QCOMPARE(s.BytesDeleted, bytes);
    // RecycleBin stays off in every row, so the trash is never touched.
    QCOMPARE(rig.fs.trashCalls, 0);
}

void TestDeletionPass::selectedLimitsDeletion()
{
    Rig rig;
    QVERIFY(rig.build({"L/A/", "L/A/keep", "L/B/", "L/X/", "L/f", "R/A/keep", "R/A/old", "R/B/z", "R/C/",
                       "R/g", "R/f", "R/X=file, not folder"}));
    // With Selected on, only the names selected in the source pane, A and X, are looked at: B, C,
    // f and g stay without counterparts, and so does the file R/X opposite the folder X.
    rig.options().Selected = true;
    rig.window.setSelectedNames(Side::Left, {"A", "X"});
    rig.run();

    QCOMPARE(TreeFixture::listTree(rig.target),
             (QByteArrayList{"A/", "A/keep", "B/", "B/z", "C/", "X", "f", "g"}));
    COMPARE_LINES(rig.lines(), QStringList{tpl("F.|Ok bei    : Lösche       {}/R/A/**old**")});
}

void TestDeletionPass::recycleBin_data()
{
    QTest::addColumn<bool>("recycleBin");
    QTest::newRow("to the trash") << true;
    QTest::newRow("for good") << false;
}

void TestDeletionPass::recycleBin()
{
    QFETCH(bool, recycleBin);
    Rig rig;
    QVERIFY(rig.build({"R/f=data", "R/d/", "R/d/g=x", "R/ro=r@R"}));
    rig.options().RecycleBin = recycleBin;
    rig.run();

    // Both ways empty the target; the read-only file is one of the 2 deleted files and d/g goes
    // inside its folder.
    QCOMPARE(TreeFixture::listTree(rig.target), QByteArrayList{});
    QCOMPARE(rig.ctx.stats.FilesDeleted, 2);
    QCOMPARE(rig.ctx.stats.FoldersDeleted, 1);
    const QByteArrayList trashed = TreeFixture::listTree(Trash::homeTrash() + "/files");
    if (recycleBin) {
        // The trash keeps the folder with its content and the read-only file.
        QCOMPARE(trashed, (QByteArrayList{"d/", "d/g", "f", "ro"}));
        QCOMPARE(rig.fs.permanentCalls, 0);
    } else {
        QCOMPARE(trashed, QByteArrayList{});
        QCOMPARE(rig.fs.trashCalls, 0);
    }
}

void TestDeletionPass::trashFailureKeepsItem()
{
    Rig rig;
    QVERIFY(rig.build({"R/d/", "R/d/g=x", "R/f=data"}));
    rig.options().RecycleBin = true;
    // Every trash attempt fails, and the pass must not fall back to removing for good.
    rig.fs.trashFails = true;
    rig.run();

    QCOMPARE(TreeFixture::listTree(rig.target), (QByteArrayList{"d/", "d/g", "f"}));
    // One attempt for each top-level item, d as a whole and f; d/g is never tried on its own.
    QCOMPARE(rig.fs.trashCalls, 2);
    QCOMPARE(rig.fs.permanentCalls, 0);
    COMPARE_LINES(rig.lines(), (QStringList{tpl("R.|Fehler bei: Lösche       {}/R/**d**/"),
                                            tpl("R.|Fehler bei: Lösche       {}/R/**f**")}));
    const RunStatistics &s = rig.ctx.stats;
    // Each failure counts as not deleted, one file and one folder, and adds no bytes.
    QCOMPARE((QList<int>{s.FilesDeleted, s.FoldersDeleted, s.FilesNotDeleted, s.FoldersNotDeleted}),
             (QList<int>{0, 0, 1, 1}));
    QCOMPARE(s.BytesDeleted, 0.0);
}

void TestDeletionPass::testModeListsWithoutDeleting()
{
    Rig rig;
    rig.setFolders("R", "L", RunState::DeleteLeft); // deleting in the left folder
    QVERIFY(rig.build({"R/keep", "R/sub/", "L/keep", "L/a=123", "L/dir/", "L/dir/c=zz", "L/sub/b=45678"}));
    // Test mode only lists: each candidate becomes an unchecked row and a "K." line, and nothing
    // is removed.
    rig.options().Test = true;
    const QByteArrayList before = rig.all();
    rig.run();

    QCOMPARE(rig.all(), before);
    COMPARE_LINES(rig.lines(), (QStringList{tpl("K.|Lösche       {}/L/**a**"), tpl("K.|Lösche       {}/L/dir/"),
                                            tpl("K.|Lösche       {}/L/sub/**b**")}));
    const QByteArray l = rig.target;
    // The folder row carries action code -1 and the file rows 1059, the code whose text is "Lösche
    // ".
    const std::vector<ToDoRow> expected{row(RowKind::DeleteFile, l + "/a", 1059, 3, false),
                                        row(RowKind::DeleteFolder, l + "/dir/", -1, 3, false),
                                        row(RowKind::DeleteFile, l + "/sub/b", 1059, 3, false)};
    QCOMPARE(rig.list().rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const ToDoRow &r = rig.list().row(i);
        QCOMPARE(r.kind, expected[size_t(i)].kind);
        QCOMPARE(r.sourcePath, expected[size_t(i)].sourcePath);
        QCOMPARE(r.actionText(), u"Lösche       "_s);
        QCOMPARE(r.targetFolder, QByteArray());
        QCOMPARE(r.actionCode, expected[size_t(i)].actionCode);
        QCOMPARE(r.image, 3);
        QVERIFY(!r.checked);
    }
    const RunStatistics &s = rig.ctx.stats;
    // Listed items count in FilesSynced, 3 here, while deletionTotal stays 0; the bytes still add
    // up: a (3) + sub/b (5) = 8, the folder dir adding nothing.
    QCOMPARE(s.FilesSynced, 3);
    QCOMPARE(s.BytesDeleted, 8.0);
    QCOMPARE(s.deletionTotal(), 0);
    QCOMPARE(rig.fs.trashCalls + rig.fs.permanentCalls, 0);
}

void TestDeletionPass::statusPanels()
{
    Rig rig;
    QVERIFY(rig.build({"R/a=123", "R/b=45678", "R/d/"}));
    // Keeps every status write, so the whole sequence of panel 5 texts can be checked and not only
    // the last one.
    rig.window.setRecordHistory(true);
    rig.run();

    QStringList bytesShown;
    for (const auto &[panel, text] : rig.window.statusHistory()) {
        if (panel == 5)
            bytesShown.append(text.mid(text.indexOf(u" / "_s)));
    }
    // Written after each file, before the caller adds that file's size.
    QCOMPARE(bytesShown, (QStringList{u" / 0 Bytes"_s, u" / 3 Bytes"_s}));
    // Panel 0 ends on d, the last item handled after a and b.
    QCOMPARE(rig.window.statusText(0), QFile::decodeName(rig.target + "/d"));
    QCOMPARE(rig.window.statusText(2), u"1/2"_s);
    QCOMPARE(rig.window.statusText(3), u"1/2"_s);
    QCOMPARE(rig.window.statusText(4), u"0/0"_s);
    // 3 + 5 bytes from a and b; the folder d adds none.
    QCOMPARE(rig.ctx.stats.BytesDeleted, 8.0);
}

void TestDeletionPass::nestedRoots_data()
{
    QTest::addColumn<QByteArrayList>("build");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<QStringList>("lines");

    // The source inside the target: its own folder there is neither entered nor
    // deleted, although a same-named folder in it looks like a counterpart.
    QTest::newRow("source x/backup, target x")
        << QByteArrayList{"x/backup/keep", "x/backup/backup/", "x/other=1"} << QByteArray("x/backup")
        << QByteArray("x") << QByteArrayList{"x/", "x/backup/", "x/backup/backup/", "x/backup/keep"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/x/**other**")};
    // Only x/top goes; x/a holds the source and stays whole, its file sibling included.
    QTest::newRow("source deeper, its ancestor stays whole")
        << QByteArrayList{"x/a/b/keep", "x/a/sibling", "x/top"} << QByteArray("x/a/b") << QByteArray("x")
        << QByteArrayList{"x/", "x/a/", "x/a/b/", "x/a/b/keep", "x/a/sibling"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/x/**top**")};
    // The source named as the link lnk leads to x/backup, which is kept in the same way.
    QTest::newRow("source named through a link")
        << QByteArrayList{"x/backup/keep", "lnk -> x/backup", "x/top"} << QByteArray("lnk") << QByteArray("x")
        << QByteArrayList{"lnk -> x/backup", "x/", "x/backup/", "x/backup/keep"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/x/**top**")};
    // The target inside the source: the source keeps everything; a folder in the
    // target named like the target folder has no counterpart (the target root itself).
    QTest::newRow("source x, target x/backup")
        << QByteArrayList{"x/f=1", "x/d/", "x/backup/f=1", "x/backup/old=2", "x/backup/backup/",
                       "x/backup/backup/inner"}
        << QByteArray("x") << QByteArray("x/backup")
        << QByteArrayList{"x/", "x/backup/", "x/backup/f", "x/d/", "x/f"}
        << QStringList{tpl("F.|Ok bei    : Lösche       {}/x/backup/**backup**/"),
                       tpl("F.|Ok bei    : Lösche       {}/x/backup/**old**")};
}

void TestDeletionPass::nestedRoots()
{
    QFETCH(QByteArrayList, build);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(QByteArrayList, after);
    QFETCH(QStringList, lines);

    // Each row runs once removing for good and once to the trash, each time with a fresh Rig, and
    // both must give the same tree and lines.
    for (const bool recycleBin : {false, true}) {
        // Without L and R; each row builds its own folders.
        Rig rig(false);
        QVERIFY(rig.build(build));
        rig.setFolders(source, target);
        rig.options().RecycleBin = recycleBin;
        rig.run();
        QCOMPARE(rig.all(), after);
        COMPARE_LINES(rig.lines(), lines);
        QCOMPARE(rig.ctx.stats.FilesNotDeleted + rig.ctx.stats.FoldersNotDeleted, 0);
    }
}

void TestDeletionPass::missingSourceDeletesNothing()
{
    Rig rig;
    QVERIFY(rig.build({"R/f", "R/d/"}));
    // A missing source stops the pass before any deletion: one line for the target root and one
    // folder counted as not deleted.
    rig.setFolders("gone", "R");
    rig.run();

    QCOMPARE(TreeFixture::listTree(rig.target), (QByteArrayList{"d/", "f"}));
    COMPARE_LINES(rig.lines(),
                  QStringList{tpl("R.|Fehler bei: Lösche       {}/**R**/ (Quellordner nicht gefunden: {}/gone)")});
    QCOMPARE(rig.ctx.stats.FoldersNotDeleted, 1);
}

void TestDeletionPass::sourceLookupFailsDeletesNothing_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<bool>("recycleBin");
    for (const bool recycleBin : {false, true}) {
        const char *mode = recycleBin ? ", to the trash" : ", for good";
        // A share that drops: the look-ups in one source folder fail with EIO.
        QTest::newRow(QByteArray("injected EIO" + QByteArray(mode)).constData()) << QByteArray("eio") << recycleBin;
        // Source root mode 0700 of another user; the pass runs as an ordinary user.
        QTest::newRow(QByteArray("unsearchable source root" + QByteArray(mode)).constData())
            << QByteArray("root") << recycleBin;
        // A source folder loses its permissions while the pass is under way.
        QTest::newRow(QByteArray("source folder unreadable midway" + QByteArray(mode)).constData())
            << QByteArray("midway") << recycleBin;
    }
}

void TestDeletionPass::sourceLookupFailsDeletesNothing()
{
    QFETCH(QByteArray, how);
    QFETCH(bool, recycleBin);
    Rig rig;
    rig.options().RecycleBin = recycleBin;
    QByteArray result;
    QByteArrayList after;
    QStringList lines;
    QByteArray counts; // files and folders deleted, files and folders not deleted
    // Expected lines take the errno text from errorText, so they match whatever the system
    // reports.
    const QString denied = FileSystem::errorText(EACCES);

    if (how == "eio") {
        QVERIFY(rig.build({"L/a=1", "L/docs/keep=k", "R/a=1", "R/docs/keep=k", "R/docs/old=o", "R/z_extra=z"}));
        // Look-ups below L/docs fail while L/docs itself resolves, so the pass cannot check
        // docs/keep's counterpart and ends there; docs/old and z_extra stay as well.
        rig.fs.failLookupsBelow = rig.tree.path("L/docs");
        rig.run();
        result = outcome(rig);
        after = {"a=1", "docs/", "docs/keep=k", "docs/old=o", "z_extra=z"};
        lines = {tpl("R.|Fehler bei: Lösche       {}/R/docs/**keep** (Quelle nicht lesbar: {}/L/docs/keep: ")
                 + FileSystem::errorText(EIO) + u". Löschvorgang beendet)"_s};
        // One file not deleted: docs/keep, where the failure struck.
        counts = "0 0 1 0";
    } else {
        if (!UnprivilegedChild::available())
            QSKIP("needs root to run the pass as an ordinary user");
        // The tree root is opened to 0755 so the unprivileged child can reach the folders inside
        // it.
        QVERIFY(::chmod(rig.tree.root().constData(), 0755) == 0);
        QVERIFY(rig.tree.folder("data")); // the child's trash
        // data becomes the child's XDG_DATA_HOME, where its trash lives.
        QVERIFY(UnprivilegedChild::handOver(rig.tree.path("data")));
        if (how == "root") {
            QVERIFY(rig.build({"L/a=1", "L/docs/", "R/a=1", "R/b=2", "R/docs/x=3"}));
            // L stays root's with mode 0700, so the child cannot look at the counterpart of the
            // first item, a.
            QVERIFY(::chmod(rig.source.constData(), 0700) == 0); // still root's
            after = {"a=1", "b=2", "docs/", "docs/x=3"};
            lines = {tpl("R.|Fehler bei: Lösche       {}/R/**a** (Quelle nicht lesbar: {}/L/a: ") + denied
                     + u". Löschvorgang beendet)"_s};
            counts = "0 0 1 0";
        } else {
            QVERIFY(rig.build({"L/docs/keep=k", "R/a_extra=x", "R/docs/keep=k", "R/docs/old=o", "R/z_extra=z"}));
            // The child owns L, so the chmod it runs while the pass is under way takes effect.
            QVERIFY(UnprivilegedChild::handOver(rig.source));
            const QByteArray gone = rig.target + "/a_extra";
            const QByteArray docs = rig.source + "/docs";
            // Once a_extra is gone, the callback takes all permissions off L/docs and returns
            // true; a_extra is deleted and the failure comes at docs/keep.
            rig.window.onPumpUntil([&rig, gone, docs] {
                return rig.fs.kind(gone) == FileSystem::Kind::None && ::chmod(docs.constData(), 0) == 0;
            });
            after = {"docs/", "docs/keep=k", "docs/old=o", "z_extra=z"};
            lines = {tpl("F.|Ok bei    : Lösche       {}/R/**a_extra**"),
                     tpl("R.|Fehler bei: Lösche       {}/R/docs/**keep** (Quelle nicht lesbar: {}/L/docs/keep: ")
                         + denied + u". Löschvorgang beendet)"_s};
            counts = "1 0 1 0";
        }
        // The child must own the target to delete in it.
        QVERIFY(UnprivilegedChild::handOver(rig.target));
        const QByteArray dataHome = rig.tree.path("data");
        // The pass runs in the unprivileged child, with its trash under data; the text it sends
        // back is checked below like the in-process case.
        QVERIFY(UnprivilegedChild::run(
            [&rig, dataHome] {
                qputenv("XDG_DATA_HOME", dataHome);
                rig.run();
                return outcome(rig);
            },
            result));
        // The one item deleted before the failure shows that the trash works for the user.
        if (recycleBin && how == "midway")
            QCOMPARE(TreeFixture::listTree(dataHome + "/Trash/files"), QByteArrayList{"a_extra"});
    }

    // snapshot also holds each file's content, so a file that was changed rather than kept as it
    // was would show.
    QCOMPARE(snapshot(rig.target), after);
    // Splits at the last '#', as outcome wrote it.
    const qsizetype hash = result.lastIndexOf('#');
    QStringList got = QString::fromUtf8(result.left(hash)).split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : got)
        line.replace(QFile::decodeName(rig.tree.root()), u"{}"_s);
    COMPARE_LINES(got, lines);
    QCOMPARE(result.mid(hash + 1), counts);
}

void TestDeletionPass::mountPointsStay_data()
{
    QTest::addColumn<bool>("recycleBin");
    QTest::newRow("for good") << false;
    QTest::newRow("to the trash") << true;
}

void TestDeletionPass::mountPointsStay()
{
    QFETCH(bool, recycleBin);
    Rig rig;
    rig.options().RecycleBin = recycleBin;
    // Outside the target: a tree bound into it at three places (a bind mount has the
    // device number of its file system, so only the mount tells it apart).
    QVERIFY(rig.build({"outside/a=1", "outside/b/sub/c=2", "R/plain/f=3", "R/del1/", "R/del2/sub/", "R/del3/sub/",
                       "R/del4/"}));
    const QByteArrayList outside = snapshot(rig.tree.path("outside"));
    TmpfsMounts mounts;
    // If the first bind fails, mounting is not allowed here and the test is skipped rather than
    // failed.
    if (!mounts.bind(rig.tree.path("outside"), rig.tree.path("R/del1/bound")))
        QSKIP(qPrintable(u"mounting is not permitted here: "_s + FileSystem::errorText(mounts.error())));
    QVERIFY(mounts.mount(rig.tree.path("R/del2/sub/vol")));
    QVERIFY(mounts.bind(rig.tree.path("outside/b"), rig.tree.path("R/del3/sub/bound2")));
    QVERIFY(mounts.mount(rig.tree.path("R/del4/vol2")));
    // R/mnt is itself a mount point directly in the target.
    QVERIFY(mounts.bind(rig.tree.path("outside"), rig.tree.path("R/mnt")));
    // Mounting a tmpfs hides what was there before, so these files are written after the mounts.
    QVERIFY(rig.build({"R/del2/sub/vol/v=4", "R/del4/vol2/w=5"}));
    rig.run();

    const QString fail = u"R.|Fehler bei: Lösche       {}/R/"_s;
    // Each folder that holds a mount point gets its own line plus one for the mount point itself:
    // nine refusals in all, and only plain goes.
    COMPARE_LINES(rig.lines(), (QStringList{fail + u"**del1**/ (Enthält einen Einhängepunkt)"_s,
                                            fail + u"del1/**bound**/ (Ist ein Einhängepunkt)"_s,
                                            fail + u"**del2**/ (Enthält einen Einhängepunkt)"_s,
                                            fail + u"del2/sub/**vol**/ (Ist ein Einhängepunkt)"_s,
                                            fail + u"**del3**/ (Enthält einen Einhängepunkt)"_s,
                                            fail + u"del3/sub/**bound2**/ (Ist ein Einhängepunkt)"_s,
                                            fail + u"**del4**/ (Enthält einen Einhängepunkt)"_s,
                                            fail + u"del4/**vol2**/ (Ist ein Einhängepunkt)"_s,
                                            fail + u"**mnt**/ (Ist ein Einhängepunkt)"_s,
                                            tpl("F.|Ok bei    : Lösche       {}/R/**plain**/")}));
    // Nothing reached through a bind mount may change, either in outside or through the bound
    // folder.
    QCOMPARE(snapshot(rig.tree.path("outside")), outside);
    QCOMPARE(snapshot(rig.tree.path("R/del2/sub/vol")), QByteArrayList{"v=4"});
    QCOMPARE(snapshot(rig.tree.path("R/del4/vol2")), QByteArrayList{"w=5"});
    QCOMPARE(snapshot(rig.tree.path("R/del1/bound")), outside);
    const QByteArrayList trashed = recycleBin ? QByteArrayList{"plain/", "plain/f"} : QByteArrayList{};
    QCOMPARE(TreeFixture::listTree(Trash::homeTrash() + "/files"), trashed);
    const RunStatistics &s = rig.ctx.stats;
    // 1 folder deleted (plain) and 9 not deleted, one for each refusal line.
    QCOMPARE((QList<int>{s.FoldersDeleted, s.FoldersNotDeleted}), (QList<int>{1, 9}));
}

void TestDeletionPass::passDoesNothingUnlessAsked_data()
{
    QTest::addColumn<Tweak>("tweak");
    QTest::addColumn<int>("runMode");
    QTest::addColumn<bool>("batch");
    // Three conditions that each keep the pass from acting: deleting off, batch mode and a stopped
    // run.
    QTest::newRow("deleting off") << Tweak([](SyncOptions &o) { o.Delete = false; }) << int(RunState::Normal)
                                  << false;
    QTest::newRow("batch mode") << Tweak([](SyncOptions &) {}) << int(RunState::Normal) << true;
    QTest::newRow("stopped") << Tweak([](SyncOptions &) {}) << int(RunState::Idle) << false;
}

void TestDeletionPass::passDoesNothingUnlessAsked()
{
    QFETCH(Tweak, tweak);
    QFETCH(int, runMode);
    QFETCH(bool, batch);
    Rig rig;
    QVERIFY(rig.build({"R/f", "R/d/"}));
    // A checked delete row is present, yet it is neither acted on nor removed.
    rig.list().append(row(RowKind::DeleteFile, rig.target + "/f", 1059, 2));
    tweak(rig.options());
    rig.ctx.state.RunMode = runMode;
    rig.ctx.state.BatchMode = batch;
    rig.run();
    QCOMPARE(TreeFixture::listTree(rig.target), (QByteArrayList{"d/", "f"}));
    QCOMPARE(rig.list().rowCount(), 1);
    QCOMPARE(rig.window.protocol().lineCount(), 0);
}

void TestDeletionPass::manualReplay()
{
    Rig rig;
    QVERIFY(rig.build({"L/src=copy me", "R/del=12345", "R/deldir/", "R/deldir/in=x", "R/unticked"}));
    const QByteArray r = rig.target;
    // A copy row sits among the deletion rows; a manual pass must leave it in the list.
    ToDoRow copy = row(RowKind::CreateFile, rig.source + "/src", 1024, 0);
    copy.targetFolder = r;
    rig.list().append(copy);
    rig.list().append(row(RowKind::DeleteFile, r + "/del", 1059, 2));
    rig.list().append(row(RowKind::DeleteFolder, r + "/deldir/", -1, 2));
    rig.list().append(row(RowKind::DeleteFile, r + "/unticked", 1059, 2, false));
    rig.ctx.state.RunMode = RunState::Manual;
    rig.options().Test = true; // a manual run acts whatever the test switch says
    // Records each selection the list announces while rows are taken out.
    QSignalSpy selected(&rig.list(), &ToDoList::selectionChanged);
    rig.run();

    QCOMPARE(rig.all(), (QByteArrayList{"L/", "L/src", "R/", "R/unticked"}));
    QCOMPARE(rowPaths(rig.list()), (QByteArrayList{rig.source + "/src", r + "/unticked"}));
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
    QCOMPARE(selected.at(1).at(0).toInt(), 2);
    COMPARE_LINES(rig.lines(), (QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**del**"),
                                            tpl("F.|Ok bei    : Lösche       {}/R/**deldir**/")}));
    const RunStatistics &s = rig.ctx.stats;
    // The manual pass deletes whatever Test says, so nothing is counted as listed.
    QCOMPARE((QList<int>{s.FilesDeleted, s.FoldersDeleted, s.FilesSynced}), (QList<int>{1, 1, 0}));
    // Only R/del's 5 bytes count; the folder deldir adds none.
    QCOMPARE(s.BytesDeleted, 5.0);
}

void TestDeletionPass::manualStopRemovesRowsOfPass()
{
    Rig rig;
    QVERIFY(rig.build({"R/a", "R/b", "R/c", "R/d", "L/s"}));
    const QByteArray r = rig.target;
    for (const char *name : {"a", "b", "c"})
        rig.list().append(row(RowKind::DeleteFile, r + '/' + name, 1059, 2));
    rig.list().append(row(RowKind::DeleteFile, r + "/d", 1059, 2, false));
    ToDoRow copy = row(RowKind::CreateFile, rig.source + "/s", 1024, 0);
    copy.targetFolder = r;
    rig.list().append(copy);
    rig.ctx.state.RunMode = RunState::Manual;
    // The stop arrives at the first pump after the first deletion.
    rig.window.onPumpUntil([&rig, r] {
        // Returns false until R/a is gone, so the stop comes right after the first deletion.
        if (rig.fs.kind(r + "/a") != FileSystem::Kind::None)
            return false;
        rig.ctx.state.RunMode = RunState::Idle;
        return true;
    });
    rig.run();

    // b and c stay on disk and their rows are gone too; the unchecked d and the copy row remain.
    QCOMPARE(TreeFixture::listTree(r), (QByteArrayList{"b", "c", "d"}));
    QCOMPARE(rowPaths(rig.list()), (QByteArrayList{r + "/d", rig.source + "/s"}));
    COMPARE_LINES(rig.lines(), QStringList{tpl("F.|Ok bei    : Lösche       {}/R/**a**")});
}

void TestDeletionPass::manualRowsOutsideTargetStay()
{
    Rig rig;
    QVERIFY(rig.build({"L/x=1", "R/ln -> ../L", "R/nowdir/", "R/nowfile=1"}));
    const QByteArray r = rig.target;
    rig.list().append(row(RowKind::DeleteFile, rig.source + "/x", 1059, 2));      // in the source
    rig.list().append(row(RowKind::DeleteFile, r + "/ln/x", 1059, 2));            // through a link
    rig.list().append(row(RowKind::DeleteFile, r + "/nowdir", 1059, 2));          // now a folder
    rig.list().append(row(RowKind::DeleteFolder, r + "/nowfile/", -1, 2));        // now a file
    rig.list().append(row(RowKind::DeleteFolder, r + "/../L/", -1, 2));           // climbing out
    rig.ctx.state.RunMode = RunState::Manual;
    const QByteArrayList before = rig.all();
    rig.run();

    // Nothing on disk changes, yet all five rows leave the list.
    QCOMPARE(rig.all(), before);
    QCOMPARE(rig.list().rowCount(), 0);
    // The kind mismatches, nowdir and nowfile, get a line with no reason added; the other three
    // say they lie outside the target.
    COMPARE_LINES(rig.lines(),
                  (QStringList{tpl("R.|Fehler bei: Lösche       {}/L/**x** (Liegt nicht im Zielordner)"),
                               tpl("R.|Fehler bei: Lösche       {}/R/ln/**x** (Liegt nicht im Zielordner)"),
                               tpl("R.|Fehler bei: Lösche       {}/R/**nowdir**"),
                               tpl("R.|Fehler bei: Lösche       {}/R/**nowfile**/"),
                               tpl("R.|Fehler bei: Lösche       {}/R/../**L**/ (Liegt nicht im Zielordner)")}));
    // Three file rows and two folder rows count as not deleted.
    QCOMPARE(rig.ctx.stats.FilesNotDeleted, 3);
    QCOMPARE(rig.ctx.stats.FoldersNotDeleted, 2);
}

ORDOVIX_TEST_MAIN(TestDeletionPass)
#include "tst_deletionpass.moc"
