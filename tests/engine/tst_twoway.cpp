// Runs in both directions with memory, on real folders: what each case leaves in the
// two trees and in the protocol, the record written only after a complete run, and
// the guards (lookup errors, filters, large deletions).

#include "testmain.h"

#include "headlesswindow.h"
#include "localfilesystem.h"
#include "messagetable.h"
#include "protocol.h"
#include "protocolfile.h"
#include "syncengine.h"
#include "syncrecord.h"
#include "trash.h"
#include "treefixture.h"
#include "twowaypass.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

using Side = SyncWindow::Side;
using Button = SyncWindow::Button;

namespace {

// The fixed base time given to the files; changes add offsets to it so that one side is strictly
// newer than the other.
constexpr qint64 T0 = 1700000000;

// Fails the listing of one folder, as a folder without permission would.
class FailingFileSystem : public LocalFileSystem
{
public:
    // An empty value fails nothing; otherwise only a listing of exactly this folder fails, and its
    // subfolders are still listed.
    QByteArray unreadable;
    bool listFolder(const QByteArray &folder, QList<Entry> &entries) override
    {
        if (!unreadable.isEmpty() && folder == unreadable) {
            // The caller gets no partial listing together with the error.
            entries.clear();
            return fail(EACCES);
        }
        return LocalFileSystem::listFolder(folder, entries);
    }
};

// A window whose file lists stay as they were when frozen, as the panes' lists do
// during a run: the memory's own deletions and renames are not in them.
class PaneWindow : public HeadlessWindow
{
public:
    using HeadlessWindow::HeadlessWindow;
    // m_frozen is cleared first so the two reads below take the live lists, not a copy from an
    // earlier freeze.
    void freeze()
    {
        m_frozen = false;
        m_lists[0] = fileListEntries(Side::Left);
        m_lists[1] = fileListEntries(Side::Right);
        m_frozen = true;
    }
    std::vector<FileListEntry> fileListEntries(Side side) const override
    {
        // Only the list reads are frozen; the file system itself still changes during the run.
        return m_frozen ? m_lists[side == Side::Left ? 0 : 1] : HeadlessWindow::fileListEntries(side);
    }

private:
    bool m_frozen = false;
    std::vector<FileListEntry> m_lists[2];
};

// The conflict names carry the run's time: one placeholder for any.
QByteArray undated(QByteArray text)
{
    // Static so that the pattern is built once; it matches the stamp of four digits, two groups of
    // two and a four-digit time.
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d{4}"));
    return QString::fromUtf8(text).replace(stamp, QStringLiteral("DATE")).toUtf8();
}

QByteArrayList undated(const QByteArrayList &list)
{
    QByteArrayList out;
    for (const QByteArray &item : list)
        out.append(undated(item));
    return out;
}

// Members are built in declaration order, so fs exists before win takes it and both exist before
// engine takes them.
struct Setup
{
    TreeFixture tree;
    FailingFileSystem fs;
    PaneWindow win{fs};
    SyncEngine engine{win, fs};

    Setup()
    {
        win.setSelectedFolder(Side::Left, tree.path("left"));
        win.setSelectedFolder(Side::Right, tree.path("right"));
        // Every case runs with memory unless it turns it off.
        win.options().TwoWayMemory = true;
    }
    QByteArray left(const QByteArray &rel = {}) const { return rel.isEmpty() ? tree.path("left") : tree.path("left/" + rel); }
    QByteArray right(const QByteArray &rel = {}) const { return rel.isEmpty() ? tree.path("right") : tree.path("right/" + rel); }
    bool run()
    {
        // Every run goes in both directions, so one call both copies and carries over deletions.
        return engine.RunSync(SyncDirection::LeftToRightBack);
    }
    // The protocol's entry lines, roots shown as <L> and <R>.
    QStringList lines()
    {
        QStringList out;
        const QString l = QFile::decodeName(left());
        const QString r = QFile::decodeName(right());
        for (const ProtocolLine &line : win.protocol().lines()) {
            QString text = line.text;
            text.replace(l, QStringLiteral("<L>")).replace(r, QStringLiteral("<R>"));
            out.append(text);
        }
        return out;
    }
    // Compares text and colour together, after replacing the roots and the conflict stamps the
    // same way the expected lines are written.
    bool hasLine(const QString &text, ProtocolColour colour)
    {
        const QString l = QFile::decodeName(left());
        const QString r = QFile::decodeName(right());
        for (const ProtocolLine &line : win.protocol().lines()) {
            QString shown = line.text;
            shown.replace(l, QStringLiteral("<L>")).replace(r, QStringLiteral("<R>"));
            shown = QString::fromUtf8(undated(shown.toUtf8()));
            if (shown == text && line.colour == colour)
                return true;
        }
        return false;
    }
    SyncRecord::Items record()
    {
        SyncRecord::Items items;
        // The record is looked up by the volume keys of both roots.
        SyncRecord().load(fs.volumeKey(left()), fs.volumeKey(right()), items);
        return items;
    }
};

// Six files on the left, each holding its own relative path and set to T0, and an empty right
// folder that the first run fills; stops at the first failed step.
bool writeBase(TreeFixture &tree)
{
    for (const char *rel : {"a.txt", "b.txt", "c.txt", "d/x.txt", "d/y.txt", "e/old.txt"}) {
        const QByteArray path = QByteArray("left/") + rel;
        if (!tree.file(path, rel) || !tree.setTime(path, T0))
            return false;
    }
    return tree.folder("right");
}

QString ok(int action, const QString &path)
{
    // The expected line is the prefix text, the action's text and the path with nothing between
    // them.
    return MessageTable::text(1018) + MessageTable::text(action) + path;
}

// The home trash is emptied whole, so trashed() shows only what the current test moved there.
void clearTrash()
{
    LocalFileSystem fs;
    if (fs.kind(Trash::homeTrash()) != FileSystem::Kind::None)
        QVERIFY(fs.removePermanently(Trash::homeTrash()));
}

QByteArrayList trashed()
{
    // Lists the trash's files folder, where moved items land.
    return TreeFixture::listTree(Trash::homeTrash() + "/files");
}

} // namespace

class TestTwoWay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cases_data();
    void cases();
    void optionOffIsTodaysRun();
    void testRunRowsAndManualRun();
    void lookupErrorsDeleteNothing();
    void largeDeletionGuard_data();
    void largeDeletionGuard();
    void stopThenSecondRun();
    void conflictName_data();
    void conflictName();
};

void TestTwoWay::init()
{
    // Runs before each test function and each data row, so no row sees another's trash or record.
    clearTrash();
    QFile::remove(SyncRecord::defaultPath());
}

// Each row: a change made after a first complete run, the two trees after the second
// run (both the same; conflict names undated), the lines it must write, what went to
// the trash.
void TestTwoWay::cases_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArrayList>("trash");

    const QByteArrayList base{"a.txt", "b.txt", "c.txt", "d/", "d/x.txt", "d/y.txt", "e/", "e/old.txt"};
    // Removes the named items from the base tree, adds the new ones and sorts, giving the form the
    // listings are compared in.
    const auto without = [&base](QByteArrayList gone, QByteArrayList added = {}) {
        QByteArrayList t = base;
        for (const QByteArray &g : gone)
            t.removeAll(g);
        t += added;
        std::sort(t.begin(), t.end());
        return t;
    };
    const QString conflict = MessageTable::text(1018) + MessageTable::text(1192);

    QTest::newRow("deleted left") << QByteArray("delete left a.txt") << without({"a.txt"})
                                  << QStringList{ok(1059, u"<R>/a.txt"_s)} << QByteArrayList{"a.txt"};
    QTest::newRow("deleted right") << QByteArray("delete right b.txt") << without({"b.txt"})
                                   << QStringList{ok(1059, u"<L>/b.txt"_s)} << QByteArrayList{"b.txt"};
    QTest::newRow("changed left") << QByteArray("change left a.txt") << base
                                  << QStringList{ok(1025, u"<L>/a.txt  in  <R>"_s)} << QByteArrayList{};
    QTest::newRow("changed right") << QByteArray("change right a.txt") << base
                                   << QStringList{ok(1025, u"<R>/a.txt  in  <L>"_s)} << QByteArrayList{};
    // The right side is newer (T0 + 200 against T0 + 100), so its content keeps the name on both
    // sides and the left version is moved aside with "links" in its name.
    QTest::newRow("changed both") << QByteArray("change both a.txt") << without({}, {"a (Konflikt links DATE).txt"})
                                  << QStringList{conflict + u"<L>/a.txt  ->  a (Konflikt links DATE).txt"_s,
                                                 ok(1024, u"<R>/a.txt  in  <L>"_s),
                                                 ok(1024, u"<L>/a (Konflikt links DATE).txt  in  <R>"_s)}
                                  << QByteArrayList{};
    QTest::newRow("created both equal") << QByteArray("create both equal") << without({}, {"new.txt"}) << QStringList{}
                                        << QByteArrayList{};
    // Here the left is newer (T0 + 60 against T0 + 50), so the right version is the one renamed,
    // with "rechts".
    QTest::newRow("created both different") << QByteArray("create both different")
                                            << without({}, {"new (Konflikt rechts DATE).txt", "new.txt"})
                                            << QStringList{conflict + u"<R>/new.txt  ->  new (Konflikt rechts DATE).txt"_s}
                                            << QByteArrayList{};
    // A change wins over a deletion: a.txt comes back to the left instead of being deleted on the
    // right.
    QTest::newRow("deleted left, changed right") << QByteArray("delete left, change right a.txt") << base
                                                 << QStringList{ok(1024, u"<R>/a.txt  in  <L>"_s)} << QByteArrayList{};
    // Only the deleted files go; d stays because it now holds the new file, which is copied back
    // into it.
    QTest::newRow("folder deleted, new file inside") << QByteArray("delete left d, new right d/new.txt")
                                                     << QByteArrayList{"a.txt", "b.txt", "c.txt", "d/", "d/new.txt",
                                                                       "e/", "e/old.txt"}
                                                     << QStringList{ok(1059, u"<R>/d/x.txt"_s), ok(1059, u"<R>/d/y.txt"_s),
                                                                    ok(1024, u"<R>/d/new.txt  in  <L>/d"_s)}
                                                     << QByteArrayList{"x.txt", "y.txt"};
    QTest::newRow("folder deleted") << QByteArray("delete left d") << without({"d/", "d/x.txt", "d/y.txt"})
                                    << QStringList{ok(1059, u"<R>/d/"_s)} << QByteArrayList{"d/", "d/x.txt", "d/y.txt"};
    QTest::newRow("renamed") << QByteArray("rename left a.txt") << without({"a.txt"}, {"a2.txt"})
                             << QStringList{ok(1059, u"<R>/a.txt"_s), ok(1024, u"<L>/a2.txt  in  <R>"_s)}
                             << QByteArrayList{"a.txt"};
    // The tree and lines stay empty because this case checks its own results and returns early.
    QTest::newRow("filter added") << QByteArray("exclude e, delete right e/old.txt")
                                  << QByteArrayList{} << QStringList{} << QByteArrayList{};
    // c.txt was never recorded, so its absence on the right is read as never having been copied
    // rather than as a deletion.
    QTest::newRow("filter removed") << QByteArray("first run without c.txt, delete nothing") << base
                                    << QStringList{ok(1024, u"<L>/c.txt  in  <R>"_s)} << QByteArrayList{};
    // With the right root gone nothing is deleted on the left and nothing trashed; the tree is
    // copied again.
    QTest::newRow("right root missing") << QByteArray("remove right root") << base << QStringList{} << QByteArrayList{};
}

void TestTwoWay::cases()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArrayList, tree);
    QFETCH(QStringList, lines);
    QFETCH(QByteArrayList, trash);

    Setup s;
    QVERIFY(writeBase(s.tree));
    SyncOptions &o = s.win.options();
    // The filter applies to the first run only and is turned off again right after it for every
    // row.
    if (change.startsWith("first run without c.txt")) {
        o.NonfilterFile = QStringLiteral("c.txt");
        o.NonfilterFileOn = true;
    }
    QVERIFY(s.run());
    QCOMPARE(s.win.unscriptedQuestions(), 0);
    // Without a record the second run would act as a first run and carry no deletions.
    QVERIFY(!s.record().isEmpty());
    o.NonfilterFileOn = false;

    TreeFixture &t = s.tree;
    const auto changeFile = [&t](const QByteArray &rel, const QByteArray &content, qint64 time) {
        return t.file(rel, content) && t.setTime(rel, time);
    };
    if (change == "delete left a.txt") {
        QVERIFY(s.fs.removePermanently(s.left("a.txt")));
    } else if (change == "delete right b.txt") {
        QVERIFY(s.fs.removePermanently(s.right("b.txt")));
    } else if (change == "change left a.txt") {
        // The content equals the original, so only the newer time marks the change.
        QVERIFY(changeFile("left/a.txt", "a.txt", T0 + 100));
    } else if (change == "change right a.txt") {
        QVERIFY(changeFile("right/a.txt", "a.txt", T0 + 100));
    } else if (change == "change both a.txt") {
        QVERIFY(changeFile("left/a.txt", "a left", T0 + 100));
        QVERIFY(changeFile("right/a.txt", "a from the right", T0 + 200));
    } else if (change == "create both equal") {
        QVERIFY(changeFile("left/new.txt", "new.txt", T0 + 50));
        QVERIFY(changeFile("right/new.txt", "new.txt", T0 + 50));
    } else if (change == "create both different") {
        QVERIFY(changeFile("left/new.txt", "new on the left", T0 + 60));
        QVERIFY(changeFile("right/new.txt", "new on the right", T0 + 50));
    } else if (change == "delete left, change right a.txt") {
        QVERIFY(s.fs.removePermanently(s.left("a.txt")));
        QVERIFY(changeFile("right/a.txt", "a.txt", T0 + 100));
    } else if (change == "delete left d, new right d/new.txt") {
        QVERIFY(s.fs.removePermanently(s.left("d")));
        QVERIFY(changeFile("right/d/new.txt", "d/new.txt", T0 + 100));
    } else if (change == "delete left d") {
        QVERIFY(s.fs.removePermanently(s.left("d")));
    } else if (change == "rename left a.txt") {
        QVERIFY(s.fs.renameEntry(s.left("a.txt"), s.left("a2.txt")));
    } else if (change == "exclude e, delete right e/old.txt") {
        o.NonfilterFolder = QStringLiteral("e");
        o.NonfilterFolderOn = true;
        QVERIFY(s.fs.removePermanently(s.right("e/old.txt")));
    } else if (change == "remove right root") {
        QVERIFY(s.fs.removePermanently(s.right()));
    }

    // The lists are frozen after the change, holding what the panes would show at the start of the
    // second run.
    if (change != "remove right root")
        s.win.freeze();
    QVERIFY(s.run());
    QCOMPARE(s.win.unscriptedQuestions(), 0);
    if (change.startsWith("exclude e")) {
        // Left out by the filters: neither deleted on the left nor copied back.
        QVERIFY(TreeFixture::listTree(s.left()).contains("e/old.txt"));
        QVERIFY(!TreeFixture::listTree(s.right()).contains("e/old.txt"));
        QVERIFY(trashed().isEmpty());
        // Filtered items are left out of the record, while unfiltered ones are still written.
        QVERIFY(!s.record().contains("e/old.txt"));
        QVERIFY(!s.record().contains("e"));
        QVERIFY(s.record().contains("a.txt"));
        return;
    }
    QCOMPARE(undated(TreeFixture::listTree(s.left())), tree);
    QCOMPARE(undated(TreeFixture::listTree(s.right())), tree);
    const QStringList shown = s.lines();
    for (const QString &line : lines) {
        // Conflict lines must be orange, lines with the deletion text fuchsia and every other
        // expected line green.
        const ProtocolColour colour = line.startsWith(MessageTable::text(1018) + MessageTable::text(1192))
            ? ProtocolColour::Orange
            : line.contains(MessageTable::text(1059)) ? ProtocolColour::Fuchsia : ProtocolColour::Green;
        if (!s.hasLine(line, colour))
            QFAIL(qPrintable(QStringLiteral("missing line: ") + line + QStringLiteral("\n") + shown.join(u'\n')));
    }
    QCOMPARE(trashed(), trash);
    // No red line anywhere, and the record now holds the new state.
    for (const ProtocolLine &line : s.win.protocol().lines())
        QVERIFY2(line.colour != ProtocolColour::Red, qPrintable(line.text));
    const SyncRecord::Items record = s.record();
    QByteArrayList recorded;
    for (const QByteArray &path : record.keys())
        recorded.append(record.value(path).kind == FileSystem::Kind::Folder ? path + '/' : path);
    std::sort(recorded.begin(), recorded.end());
    QCOMPARE(undated(recorded), tree);

    // The conflict's two versions: the newer under its name, the other beside it.
    if (change == "change both a.txt") {
        QCOMPARE(s.tree.read("left/a.txt"), QByteArray("a from the right"));
        QCOMPARE(s.tree.read("right/a.txt"), QByteArray("a from the right"));
        // Exactly one line starts with "1" followed by text 1198.
        const int conflicts = int(std::count_if(shown.cbegin(), shown.cend(), [](const QString &l) {
            return l.startsWith(QStringLiteral("1") + MessageTable::text(1198));
        }));
        QCOMPARE(conflicts, 1);
    }
}

// With the option off a file deleted on one side comes back, nothing is recorded, and
// the protocol of a first run with memory (no record yet) is the same as without.
void TestTwoWay::optionOffIsTodaysRun()
{
    // Without memory the deleted file is copied back and no record file is written at all.
    Setup off;
    off.win.options().TwoWayMemory = false;
    QVERIFY(writeBase(off.tree));
    QVERIFY(off.run());
    QVERIFY(off.fs.removePermanently(off.left("a.txt")));
    QVERIFY(off.run());
    QVERIFY(TreeFixture::listTree(off.left()).contains("a.txt"));
    QVERIFY(!QFile::exists(SyncRecord::defaultPath()));
    const QStringList offLines = off.lines();

    Setup on;
    QVERIFY(writeBase(on.tree));
    QVERIFY(on.run());
    // Removing the record after the first run makes the second one a first run with memory, which
    // must act and report like the run without it.
    QVERIFY(QFile::remove(SyncRecord::defaultPath()));
    QVERIFY(on.fs.removePermanently(on.left("a.txt")));
    QVERIFY(on.run());
    // Even that first run with memory writes a record.
    QVERIFY(QFile::exists(SyncRecord::defaultPath()));
    QVERIFY(on.record().contains("a.txt"));
    QCOMPARE(TreeFixture::listTree(on.left()), TreeFixture::listTree(off.left()));
    QCOMPARE(TreeFixture::listTree(on.right()), TreeFixture::listTree(off.right()));
    // The same lines but for the times of the header and the summary.
    const auto timeless = [](QStringList l) {
        // Drops lines starting with any of the three texts, which carry the run's times.
        l.removeIf([](const QString &t) {
            return t.startsWith(MessageTable::text(1029)) || t.startsWith(MessageTable::text(1035))
                   || t.startsWith(MessageTable::text(1043));
        });
        return l;
    };
    QCOMPARE(timeless(on.lines()), timeless(offLines));
    // The saved protocol names no colour of conflicts.
    QVERIFY(!ProtocolFile::toRtf(on.win.protocol()).contains("\\red224"));
}

// A test run lists the memory's actions as rows of their own and does not list the
// copies that would undo them; a manual run of the ticked rows carries them out.
void TestTwoWay::testRunRowsAndManualRun()
{
    Setup s;
    QVERIFY(writeBase(s.tree));
    QVERIFY(s.run());
    // A deleted on the left, d deleted on the right, b changed on both sides with the right newer,
    // and c deleted on the left while changed on the right.
    QVERIFY(s.fs.removePermanently(s.left("a.txt")));
    QVERIFY(s.fs.removePermanently(s.right("d")));
    QVERIFY(s.tree.file("left/b.txt", "left b") && s.tree.setTime("left/b.txt", T0 + 100));
    QVERIFY(s.tree.file("right/b.txt", "right b!") && s.tree.setTime("right/b.txt", T0 + 200));
    QVERIFY(s.fs.removePermanently(s.left("c.txt")));
    QVERIFY(s.tree.file("right/c.txt", "changed c") && s.tree.setTime("right/c.txt", T0 + 300));
    const QByteArrayList leftBefore = TreeFixture::listTree(s.left());
    const QByteArrayList rightBefore = TreeFixture::listTree(s.right());
    const SyncRecord::Items recordBefore = s.record();

    // A test run changes neither tree nor the record.
    s.win.options().Test = true;
    QVERIFY(s.run());
    QCOMPARE(TreeFixture::listTree(s.left()), leftBefore);
    QCOMPARE(TreeFixture::listTree(s.right()), rightBefore);
    QCOMPARE(s.record().size(), recordBefore.size());
    const ToDoList &list = s.win.toDoList();
    // Four rows, one per memory action: the carried deletion of a, the conflict on b, the copy
    // back of c and the carried deletion of d, whose path ends in a slash.
    QCOMPARE(list.rowCount(), 4);
    QCOMPARE(list.row(0).kind, RowKind::CarryDeleteFile);
    QCOMPARE(list.row(0).image, int(ToDoRow::CarryDeleteRight));
    QCOMPARE(list.row(0).sourcePath, s.right("a.txt"));
    QCOMPARE(list.row(1).kind, RowKind::Conflict);
    QCOMPARE(list.row(1).image, int(ToDoRow::ConflictImage));
    QCOMPARE(list.row(1).sourcePath, s.left("b.txt"));
    QCOMPARE(list.row(2).kind, RowKind::CopyBack);
    QCOMPARE(list.row(2).image, int(ToDoRow::CopyBackImage));
    QCOMPARE(list.row(2).sourcePath, s.right("c.txt"));
    QCOMPARE(list.row(2).targetFolder, s.left());
    QCOMPARE(list.row(3).kind, RowKind::CarryDeleteFolder);
    QCOMPARE(list.row(3).image, int(ToDoRow::CarryDeleteLeft));
    QCOMPARE(list.row(3).sourcePath, s.left("d") + '/');
    QVERIFY(s.hasLine(MessageTable::text(1192) + u"<L>/b.txt  ->  b (Konflikt links DATE).txt"_s, ProtocolColour::Orange));

    // The manual run of all but the file's deletion, whose row stays.
    s.win.toDoList().setChecked(1, true);
    s.win.toDoList().setChecked(2, true);
    s.win.toDoList().setChecked(3, true);
    s.win.setManualPageShown(true);
    QVERIFY(s.run());
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.row(0).kind, RowKind::CarryDeleteFile);
    const QByteArrayList expected{"a.txt", "b (Konflikt links DATE).txt", "b.txt", "c.txt", "e/", "e/old.txt"};
    // The right keeps a.txt because its deletion was not ticked; the left lost it before the run.
    QCOMPARE(undated(TreeFixture::listTree(s.right())), expected);
    QByteArrayList leftExpected = expected;
    leftExpected.removeAll("a.txt");
    QCOMPARE(undated(TreeFixture::listTree(s.left())), leftExpected);
    // The newer right version of b now stands under its name on the left, and c came back with the
    // right's content.
    QCOMPARE(s.tree.read("left/b.txt"), QByteArray("right b!"));
    QCOMPARE(s.tree.read("left/c.txt"), QByteArray("changed c"));
    QCOMPARE(trashed(), (QByteArrayList{"d/", "d/x.txt", "d/y.txt"}));
}

// A folder that cannot be listed says nothing about what is missing in it: nothing
// there is carried over, and the run's error keeps the record as it was.
void TestTwoWay::lookupErrorsDeleteNothing()
{
    Setup s;
    QVERIFY(writeBase(s.tree));
    QVERIFY(s.run());
    const SyncRecord::Items before = s.record();
    // Only the right's d fails to list; its absence from that listing must not count as a
    // deletion.
    s.fs.unreadable = s.right("d");
    QVERIFY(s.run());
    QVERIFY(TreeFixture::listTree(s.left()).contains("d/x.txt"));
    QVERIFY(trashed().isEmpty());
    // The error line is text 1017, thirteen spaces, the folder and the error text in parentheses,
    // in red.
    QVERIFY(s.hasLine(MessageTable::text(1017) + QString(13, u' ') + u"<R>/d/ ("_s + FileSystem::errorText(EACCES) + u')',
                      ProtocolColour::Red));

    // Errors keep the record: a change now is still seen against the old state.
    QVERIFY(s.fs.removePermanently(s.left("b.txt")));
    QVERIFY(s.tree.file("left/z.txt", "z"));
    QVERIFY(s.run());
    // The run had an error, so the record was not rewritten and z.txt is not in it.
    QCOMPARE(s.record().keys().size(), before.keys().size());
    QVERIFY(!s.record().contains("z.txt"));
    // b.txt was still carried over, since its folder was listed; only the record stayed unwritten.
    QVERIFY(!TreeFixture::listTree(s.right()).contains("b.txt"));
    s.fs.unreadable.clear();
    // With the listing working again the run ends without error and the record takes in z.txt.
    QVERIFY(s.run());
    QVERIFY(s.record().contains("z.txt"));
}

void TestTwoWay::largeDeletionGuard_data()
{
    QTest::addColumn<bool>("batch");
    // The answer scripted for the window's question, stored as a button value.
    QTest::addColumn<int>("answer"); // -1: not asked
    QTest::addColumn<bool>("deleted");
    QTest::newRow("window, no") << false << int(Button::No) << false;
    QTest::newRow("window, yes") << false << int(Button::Yes) << true;
    QTest::newRow("batch") << true << -1 << false;
}

// A medium mounted empty: all of a side's items gone since the last run.
void TestTwoWay::largeDeletionGuard()
{
    QFETCH(bool, batch);
    QFETCH(int, answer);
    QFETCH(bool, deleted);

    Setup s;
    // Thirty files on the left are copied to the right by the first run.
    for (int i = 0; i < 30; ++i)
        QVERIFY(s.tree.file("left/f" + QByteArray::number(i), "x"));
    QVERIFY(s.tree.folder("right"));
    QVERIFY(s.run());
    // The right root is rebuilt with only one new file, so all thirty recorded items are gone on
    // that side.
    QVERIFY(s.fs.removePermanently(s.right()));
    QVERIFY(s.tree.folder("right"));
    QVERIFY(s.tree.file("right/new", "n"));
    // In batch mode no question is asked; the run writes a red line instead and deletes nothing.
    s.engine.state().BatchMode = batch;
    if (answer >= 0)
        s.win.scriptAnswer(Button(answer));
    QVERIFY(s.run());
    QCOMPARE(s.win.unscriptedQuestions(), 0);
    QCOMPARE(s.win.pendingAnswers(), 0);
    // Numbers appear in the messages in the locale's own format.
    const QString count = QLocale().toString(30);
    if (batch) {
        QVERIFY(s.hasLine(MessageTable::format(1197, {count, QLocale().toString(30)}), ProtocolColour::Red));
        QVERIFY(s.win.questions().empty());
    } else {
        QCOMPARE(int(s.win.questions().size()), 1);
        const QString question = s.win.questionTexts().value(0);
        QVERIFY(question.contains(count));
        QVERIFY(question.contains(QFile::decodeName(s.left("f0"))));
    }
    // Copying is done either way; deleting only when the user said yes.
    QCOMPARE(TreeFixture::listTree(s.left()).size(), deleted ? 1 : 31);
    QCOMPARE(TreeFixture::listTree(s.right()).size(), deleted ? 1 : 31);
    QCOMPARE(trashed().size(), deleted ? 30 : 0);
    // A refused batch run keeps the record.
    QCOMPARE(s.record().size(), batch ? 30 : deleted ? 1 : 31);
}

// A stopped run leaves the record alone; the next run picks up where it was.
void TestTwoWay::stopThenSecondRun()
{
    Setup s;
    QVERIFY(writeBase(s.tree));
    QVERIFY(s.run());
    // The record's bytes after the first complete run, to compare against after the stop.
    QFile file(SyncRecord::defaultPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    QVERIFY(s.fs.removePermanently(s.left("a.txt")));
    QVERIFY(s.tree.file("left/n1.txt", "1") && s.tree.file("left/n2.txt", "2"));
    // The stop is requested through the window's pump hook, partway through the run.
    s.win.atPump(4, [&s] { s.engine.requestStop(); });
    s.win.scriptAnswer(Button::Yes);
    QVERIFY(s.run());
    // After the stop the engine is idle again and the record file is byte for byte the same.
    QCOMPARE(s.engine.state().RunMode, int(RunState::Idle));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    file.close();

    // The unchanged record still shows a.txt as deleted on the left, so the second run deletes it
    // on the right and copies the new files.
    QVERIFY(s.run());
    QVERIFY(!TreeFixture::listTree(s.right()).contains("a.txt"));
    QVERIFY(TreeFixture::listTree(s.right()).contains("n2.txt"));
    QVERIFY(s.record().contains("n2.txt"));
    QVERIFY(!s.record().contains("a.txt"));
}

void TestTwoWay::conflictName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("fromLeft");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("expected");
    // The tag goes before the last extension only, is appended when there is none or the name
    // starts with a dot, a number above 1 goes inside the parentheses, non-UTF-8 bytes pass
    // through unchanged, and the seconds of the time never appear.
    QTest::newRow("extension") << QByteArray("name.ext") << true << 1 << QByteArray("name (Konflikt links 2026-12-14 1030).ext");
    QTest::newRow("right") << QByteArray("a.tar.gz") << false << 1 << QByteArray("a.tar (Konflikt rechts 2026-12-14 1030).gz");
    QTest::newRow("none") << QByteArray("Makefile") << true << 1 << QByteArray("Makefile (Konflikt links 2026-12-14 1030)");
    QTest::newRow("hidden") << QByteArray(".profile") << true << 1 << QByteArray(".profile (Konflikt links 2026-12-14 1030)");
    QTest::newRow("second") << QByteArray("x.txt") << true << 2 << QByteArray("x (Konflikt links 2026-12-14 1030 2).txt");
    QTest::newRow("not utf-8") << QByteArray("\xE4.txt") << true << 1 << QByteArray("\xE4 (Konflikt links 2026-12-14 1030).txt");
}

void TestTwoWay::conflictName()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, fromLeft);
    QFETCH(int, number);
    QFETCH(QByteArray, expected);
    const QDateTime when(QDate(2026, 12, 14), QTime(10, 30, 59));
    // The run's time is passed in, so the name is the same on every call with the same arguments.
    QCOMPARE(TwoWayPass::conflictName(name, fromLeft, when, number), expected);
}

ORDOVIX_TEST_MAIN(TestTwoWay)
#include "tst_twoway.moc"
