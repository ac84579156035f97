// The run as a whole: checks and confirmations before it, the pause after deleting,
// stops from inside the passes, the full disk, the after-run actions, test runs and
// one complete protocol. Real folders; the window is the HeadlessWindow.

#include "testmain.h"
#include "tmpfsmounts.h"

#include "filesystem.h"
#include "headlesswindow.h"
#include "localfilesystem.h"
#include "messagetable.h"
#include "protocol.h"
#include "syncengine.h"
#include "treefixture.h"
#include "trash.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using Side = SyncWindow::Side;
using Button = SyncWindow::Button;

namespace {

// Drives whole synchronisation runs end to end on real temporary folders. Each test builds a tree
// with TreeFixture and wires a LocalFileSystem, a HeadlessWindow and a SyncEngine together in a
// Rig. It then sets options, scripts answers to the window's questions and clicks a sync button.
// Hooks registered with atPump or onPumpUntil run while the engine's passes are under way; there
// they stop the run, browse a pane or switch the protocol off. After the click each test checks
// the files on disk, the questions asked (mapped back to message ids), protocol lines with their
// colours and styles, status fields and statistics. Cases that need a tmpfs mount skip themselves
// when mounting is not permitted.
QString msg(int id)
{
    return MessageTable::text(id);
}

// Collects only the text of each protocol line, in order, and drops colour and style. A whole
// protocol can then be compared with a QStringList, or searched with contains, count and indexOf.
QStringList lineTexts(const Protocol &protocol)
{
    QStringList texts;
    for (const ProtocolLine &line : protocol.lines())
        texts.append(line.text);
    return texts;
}

// Converts a raw byte path to a QString with Qt's file-name decoding, the form in which protocol
// lines and question texts carry paths. Expected strings built with it therefore match what the
// engine writes.
QString path(const QByteArray &p)
{
    return QFile::decodeName(p);
}

// One window with its engine on the real file system.
struct Rig
{
    // Declared first because members are built in declaration order: win and engine take fs, and
    // engine also takes win, in their initialisers. Moving these three would hand them objects
    // that are not yet constructed.
    LocalFileSystem fs;
    HeadlessWindow win{fs};
    SyncEngine engine{win, fs};

    // An empty byte array is passed through as is and leaves that side without a folder;
    // refusedFolders uses this for its 'without a path' rows.
    Rig(const QByteArray &left, const QByteArray &right)
    {
        win.setSelectedFolder(Side::Left, left);
        win.setSelectedFolder(Side::Right, right);
    }
    // A click on a sync button: the toggle is checked before the click handler runs.
    bool click(SyncDirection button)
    {
        win.setSyncButtonChecked(button, true);
        // Returns whatever RunSync returns. The tests expect true even for refused, declined and
        // stopped runs, so the value does not tell whether anything was synchronised.
        return engine.RunSync(button);
    }
    // Maps each recorded question back to a message id by trying ids 1000 to 1199 in turn against
    // the exact question text. A text found nowhere in that range comes out as 1200, so it still
    // fails any comparison with an expected id list.
    QList<int> questionIds() const
    {
        QList<int> ids;
        for (const HeadlessWindow::Question &q : win.questions()) {
            // The search starts low and stops at the first match, so if two ids ever shared a text
            // the lower one would be reported.
            int id = 1000;
            while (id < 1200 && msg(id) != q.text)
                ++id;
            ids.append(id);
        }
        return ids;
    }
};


} // namespace

// Each private slot is one QtTest case. A slot ending in _data fills the rows that QFETCH reads in
// the slot of the same name, and QtTest runs that slot once per row.
class TestSyncRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headlessWindow();
    void refusedFolders_data();
    void refusedFolders();
    void confirmations_data();
    void confirmations();
    void pauseAfterDeleting_data();
    void pauseAfterDeleting();
    void noAtPauseSkipsSyncPasses();
    void stopInPass();
    void stopInLargeCopy();
    void diskFullStopsRun();
    void afterRunAction_data();
    void afterRunAction();
    void testRunThenManualRun();
    void batchRun();
    void protocolSwitchedOffDuringRun();
    void nestedFolders_data();
    void nestedFolders();
    void fullRunProtocol();
    void volumeTrashFolders();
    void staleTemporaryFiles();
    void panesBrowsedDuringRun_data();
    void panesBrowsedDuringRun();
    void trashFoldersRefused_data();
    void trashFoldersRefused();
    void homeTrashInsideTarget();
};

void TestSyncRun::headlessWindow()
{
    // The file list: byte order, a link is no folder, names as raw bytes.
    TreeFixture tree;
    // Four entries of different kinds in one folder: a plain file, a folder, a file with a
    // raw-byte name and a symbolic link to the folder.
    QVERIFY(tree.file("side/b.txt"));
    QVERIFY(tree.folder("side/Z"));
    QVERIFY(tree.file("side/\xe9t\xe9"));
    QVERIFY(tree.link("side/a-link", "Z"));
    // The right folder is empty, and the last check of the listing part shows that such a side
    // lists nothing at all.
    Rig rig(tree.path("side"), QByteArray());
    rig.win.setSelectedNames(Side::Left, {"Z", "\xe9t\xe9"});
    QByteArrayList listed;
    for (const FileListEntry &e : rig.win.fileListEntries(Side::Left)) {
        QCOMPARE(e.path, tree.path("side/" + e.name));
        // Each entry is encoded as its name, then '/' for a folder and '*' when selected, so a
        // single comparison checks order, kind and selection together.
        listed.append(e.name + (e.isFolder ? "/" : "") + (e.selected ? "*" : ""));
    }
    // In byte order the upper-case Z comes before the lower-case names and the name with high
    // bytes comes last. The link to Z has no '/', so it is not taken for a folder even though its
    // target is one.
    QCOMPARE(listed, (QByteArrayList{"Z/*", "a-link", "b.txt", "\xe9t\xe9*"}));
    QVERIFY(rig.win.fileListEntries(Side::Right).empty());

    // Questions without a scripted answer get the cautious one and are counted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unscripted question")));
    // Two warnings are expected, matching the two unscripted questions that are counted at the
    // end.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unscripted question")));
    // One scripted answer is queued. The first ask consumes it, so every later ask falls back to
    // the window's own default.
    rig.win.scriptAnswer(Button::Yes);
    QCOMPARE(rig.win.ask(msg(1005), SyncWindow::Buttons::YesAbort), Button::Yes);
    // A question offering only Ok is answered Ok, and it is not among the two unscripted questions
    // counted below.
    QCOMPARE(rig.win.ask(msg(1022), SyncWindow::Buttons::Ok), Button::Ok);
    // Same question as the first, but the script is used up, so YesAbort yields Abort. The YesNo
    // question after it yields No, and these two make up the count of 2.
    QCOMPARE(rig.win.ask(msg(1005), SyncWindow::Buttons::YesAbort), Button::Abort);
    QCOMPARE(rig.win.ask(msg(1070), SyncWindow::Buttons::YesNo), Button::No);
    QCOMPARE(rig.win.unscriptedQuestions(), 2);
}

void TestSyncRun::refusedFolders_data()
{
    // Folder names are relative to the fixture and are resolved in the test itself. A message of 0
    // means the run is not refused and goes ahead.
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<int>("message");

    // The rows expecting 1032 are those where both sides name the same folder: by the same path,
    // through a link, or because both are empty.
    QTest::newRow("same path") << QByteArray("data") << QByteArray("data") << false << 1032;
    QTest::newRow("link to the same folder") << QByteArray("data") << QByteArray("link") << false << 1032;
    QTest::newRow("both without a path") << QByteArray() << QByteArray() << false << 1032;
    QTest::newRow("batch mode writes the protocol file") << QByteArray("data") << QByteArray("data") << true
                                                         << 1032;
    // A case-sensitive file system holds two different folders here.
    QTest::newRow("differing only in case") << QByteArray("data") << QByteArray("DATA") << false << 0;
    // A side without a folder would put its target paths into the root folder.
    QTest::newRow("target without a path") << QByteArray("data") << QByteArray() << false << 1113;
    // Without folder creation a missing target cannot be made (with it, see tst_syncedges).
    QTest::newRow("target missing, no folder creation") << QByteArray("data") << QByteArray("gone") << false << 1113;
    // In batch mode the refusal goes into the protocol instead of a question. A missing source is
    // refused with 1113, just like a missing target.
    QTest::newRow("source missing, batch") << QByteArray("gone") << QByteArray("data") << true << 1113;
}

void TestSyncRun::refusedFolders()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(bool, batch);
    QFETCH(int, message);

    TreeFixture tree;
    QVERIFY(tree.file("data/a.txt", "a"));
    // DATA exists in every row so that the tree listing at the end is the same for all of them;
    // only the case-only row actually uses it as a folder.
    QVERIFY(tree.folder("DATA"));
    QVERIFY(tree.link("link", tree.path("data")));
    // Empty paths stay empty instead of becoming the fixture root, so the 'without a path' rows
    // reach the engine with no folder at all.
    Rig rig(left.isEmpty() ? left : tree.path(left), right.isEmpty() ? right : tree.path(right));
    rig.engine.state().BatchMode = batch;
    // Folder creation is switched off, so the missing 'gone' target is refused instead of being
    // made.
    rig.win.options().CreateFolders = false;
    const QString protocolFile = path(tree.path("batch.rtf"));
    if (batch)
        rig.engine.state().BatchProtocolFile = tree.path("batch.rtf");
    // A line left over from an earlier run shows what a refusal does to the protocol. An
    // interactive refusal leaves it empty, and a batch refusal replaces it with the message.
    rig.win.protocol().add(QStringLiteral("line of the last run"));

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    // Every row, whether refused or not, ends with its sync button unchecked.
    QVERIFY(!rig.win.syncButtonChecked(SyncDirection::LeftToRight));
    QCOMPARE(rig.win.unscriptedQuestions(), 0);
    // The case-only row runs for real: a.txt arrives in DATA and no question is asked.
    if (message == 0) {
        QVERIFY(rig.win.questions().empty());
        QCOMPARE(tree.read("DATA/a.txt"), QByteArray("a"));
        return;
    }
    if (batch) {
        QVERIFY(rig.win.questions().empty());
        // The protocol holds exactly the message, one line per newline-separated part. The
        // protocol file written to disk is not empty.
        QCOMPARE(lineTexts(rig.win.protocol()), msg(message).split(QLatin1Char('\n')));
        QVERIFY(QFileInfo(protocolFile).size() > 0);
    } else {
        // An interactive refusal is one question, showing only an Ok button.
        QCOMPARE(rig.questionIds(), QList<int>{message});
        QCOMPARE(rig.win.questions().front().buttons, SyncWindow::Buttons::Ok);
        QVERIFY(rig.win.protocol().isEmpty());
    }
    // Nothing else: no run was prepared.
    QCOMPARE(rig.engine.statistics(), RunStatistics());
    QCOMPARE(rig.engine.state().RunMode, int(RunState::Idle));
    QCOMPARE(rig.win.statusWrites(), 0);
    QCOMPARE(rig.win.timerStarts(), 0);
    QCOMPARE(rig.win.refills(Side::Left), 0);
    // The tree is left untouched. In batch rows the protocol file sorts in at index 1: 'D' (0x44)
    // comes before 'b' (0x62), which comes before 'd' (0x64).
    QByteArrayList after{"DATA/", "data/", "data/a.txt", "link -> " + tree.path("data")};
    if (batch)
        after.insert(1, "batch.rtf");
    QCOMPARE(tree.list(), after);
}

void TestSyncRun::confirmations_data()
{
    // The direction is cast to SyncDirection. Going by the row names, 0 is left to right, 1 is
    // left-right-left and 2 is right to left.
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QByteArrayList>("mounts");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("expected");

    using L = QByteArrayList;
    using O = QStringList;
    // Delete together with NoRecycleBin means deleting without the trash, which is the case that
    // leads to question 1058.
    const QStringList permanent{QStringLiteral("Delete"), QStringLiteral("NoRecycleBin")};
    QTest::newRow("1058 permanent deletion, left to right") << 0 << QByteArray("l") << QByteArray("r") << L{}
                                                           << permanent << QList<int>{1058};
    QTest::newRow("1058 permanent deletion, right to left") << 2 << QByteArray("l") << QByteArray("r") << L{}
                                                           << permanent << QList<int>{1058};
    QTest::newRow("1058 not for left-right-left") << 1 << QByteArray("l") << QByteArray("r") << L{} << permanent
                                                  << QList<int>{};
    QTest::newRow("1058 not in a test run") << 0 << QByteArray("l") << QByteArray("r") << L{}
                                            << (permanent + O{QStringLiteral("Test")}) << QList<int>{};
    QTest::newRow("1058 not with the trash") << 0 << QByteArray("l") << QByteArray("r") << L{}
                                             << O{QStringLiteral("Delete")} << QList<int>{};
    // 'mounts' lists the fixture folders on which a tmpfs is mounted, so that each of them is a
    // mount point.
    QTest::newRow("1005 source is a mount point") << 0 << QByteArray("m1") << QByteArray("r") << L{"m1"} << O{}
                                                  << QList<int>{1005};
    // Direction 2 makes the mounted m1 the target, and a mounted target is not asked about.
    QTest::newRow("1005 only the source counts") << 2 << QByteArray("m1") << QByteArray("r") << L{"m1"} << O{}
                                                 << QList<int>{};
    // In direction 1 both sides act as sources, yet 1005 is asked only once.
    QTest::newRow("1005 asked once for both sources") << 1 << QByteArray("m1") << QByteArray("m2")
                                                      << L{"m1", "m2"} << O{} << QList<int>{1005};
    QTest::newRow("1005 not for a folder below it") << 0 << QByteArray("m1/sub") << QByteArray("r") << L{"m1"}
                                                    << O{} << QList<int>{};
    QTest::newRow("1005 not with Selected") << 0 << QByteArray("m1") << QByteArray("r") << L{"m1"}
                                            << O{QStringLiteral("Selected")} << QList<int>{};
    QTest::newRow("1079 last components differ") << 0 << QByteArray("w/Data") << QByteArray("b/Data2") << L{}
                                                 << O{QStringLiteral("AskLast")} << QList<int>{1079};
    QTest::newRow("1079 case does not count") << 0 << QByteArray("w/Data") << QByteArray("b/data") << L{}
                                              << O{QStringLiteral("AskLast")} << QList<int>{};
    QTest::newRow("1080 same below the mount points") << 0 << QByteArray("m1/Work") << QByteArray("m2/WORK")
                                                      << L{"m1", "m2"} << O{QStringLiteral("AskFull")}
                                                      << QList<int>{};
    QTest::newRow("1080 differ below the mount points") << 0 << QByteArray("m1/Work") << QByteArray("m2/Work2")
                                                        << L{"m1", "m2"} << O{QStringLiteral("AskFull")}
                                                        << QList<int>{1080};
    // All four questions, in the order the engine asks them. The declining pass stops at the first
    // one, 1058.
    QTest::newRow("all four in order") << 0 << QByteArray("m1") << QByteArray("m2/x") << L{"m1", "m2"}
                                       << (permanent + O{QStringLiteral("AskLast"), QStringLiteral("AskFull")})
                                       << QList<int>{1058, 1005, 1079, 1080};
}

void TestSyncRun::confirmations()
{
    QFETCH(int, direction);
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(QByteArrayList, mounts);
    QFETCH(QStringList, options);
    QFETCH(QList<int>, expected);

    TreeFixture tree;
    TmpfsMounts tmpfs;
    for (const QByteArray &m : mounts) {
        // Mounting needs root. Without it the row is skipped rather than failed.
        if (!tmpfs.mount(tree.path(m)))
            QSKIP("tmpfs cannot be mounted here (needs root)");
    }
    // Something in each folder that a run would change.
    QVERIFY(tree.file(left + "/only-left.txt", "l"));
    QVERIFY(tree.file(right + "/only-right.txt", "r"));
    // The snapshot is taken after both files exist; only the declining pass compares against it.
    const QByteArrayList before = tree.list();

    // Each row runs with a fresh Rig twice: first declining at the first question (only if the row
    // expects one), then accepting everything. The accepting pass really synchronises, which is
    // why the declining pass must come first.
    for (const Button answer : {Button::Abort, Button::Yes}) {
        if (answer == Button::Abort && expected.isEmpty())
            continue;
        Rig rig(tree.path(left), tree.path(right));
        SyncOptions &o = rig.win.options();
        o.Delete = options.contains(QStringLiteral("Delete"));
        o.RecycleBin = !options.contains(QStringLiteral("NoRecycleBin"));
        o.Test = options.contains(QStringLiteral("Test"));
        o.Selected = options.contains(QStringLiteral("Selected"));
        o.AskLast = options.contains(QStringLiteral("AskLast"));
        o.AskFull = options.contains(QStringLiteral("AskFull"));
        // The pause after deleting is off, so no extra question appears beyond those in the row.
        o.StopAfterDel = false;
        rig.win.protocol().add(QStringLiteral("line of the last run"));
        // One scripted answer per expected question. A row that expects none queues nothing, so
        // any question it asked would be unscripted and fail the count check below.
        for (qsizetype i = 0; i < expected.size(); ++i)
            rig.win.scriptAnswer(answer);
        const SyncDirection button = SyncDirection(direction);

        QVERIFY(rig.click(button));

        QCOMPARE(rig.win.unscriptedQuestions(), 0);
        // Only rows containing 1058 beep, and they beep exactly once, whether the answer is Abort
        // or Yes.
        QCOMPARE(rig.win.beeps(), expected.contains(1058) ? 1 : 0);
        if (answer == Button::Abort) {
            // Declined: the protocol is cleared, the button unchecked, nothing else.
            QCOMPARE(rig.questionIds(), expected.mid(0, 1));
            QVERIFY(rig.win.protocol().isEmpty());
            QVERIFY(!rig.win.syncButtonChecked(button));
            QCOMPARE(rig.engine.statistics(), RunStatistics());
            QCOMPARE(rig.win.statusWrites(), 0);
            QCOMPARE(rig.win.timerStarts(), 0);
            QCOMPARE(tree.list(), before);
        } else {
            QCOMPARE(rig.questionIds(), expected);
            // After accepting, every expected question was asked in order, and the protocol holds
            // 1004, the line of a run that was not stopped.
            QVERIFY(lineTexts(rig.win.protocol()).contains(msg(1004)));
        }
    }
}

void TestSyncRun::pauseAfterDeleting_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("recycleBin");
    QTest::addColumn<bool>("stopAfterDel");
    QTest::addColumn<bool>("ever");
    QTest::addColumn<bool>("extraInTarget");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("extraDeleted");

    // With the pause on, 1070 is asked only when something was deleted, unless 'ever' is set.
    // Without the pause nothing is asked, even with 'ever'.
    QTest::newRow("something deleted") << 0 << true << true << false << true << QList<int>{1070} << true;
    QTest::newRow("nothing deleted") << 0 << true << true << false << false << QList<int>{} << false;
    QTest::newRow("nothing deleted, ask always") << 0 << true << true << true << false << QList<int>{1070}
                                                 << false;
    QTest::newRow("always without the pause") << 2 << true << false << true << true << QList<int>{} << true;
    // Left to right and back deletes nothing and does not warn, but still pauses.
    QTest::newRow("left-right-left") << 1 << false << true << true << true << QList<int>{1070} << false;
}

void TestSyncRun::pauseAfterDeleting()
{
    QFETCH(int, direction);
    QFETCH(bool, recycleBin);
    QFETCH(bool, stopAfterDel);
    QFETCH(bool, ever);
    QFETCH(bool, extraInTarget);
    QFETCH(QList<int>, expected);
    QFETCH(bool, extraDeleted);

    TreeFixture tree;
    // Direction 2 copies right to left, so the target and the side holding a.txt trade places.
    const QByteArray target = direction == 2 ? "left" : "right";
    QVERIFY(tree.file(direction == 2 ? "right/a.txt" : "left/a.txt", "a"));
    QVERIFY(tree.folder(target));
    if (extraInTarget)
        QVERIFY(tree.file(target + "/extra.txt", "x"));
    Rig rig(tree.path("left"), tree.path("right"));
    SyncOptions &o = rig.win.options();
    o.Delete = true;
    o.RecycleBin = recycleBin;
    o.StopAfterDel = stopAfterDel;
    o.StopAfterDelEver = ever;
    // One Yes is queued in every row. Rows that expect no question leave it unused; in the others
    // it lets the run continue after the pause.
    rig.win.scriptAnswer(Button::Yes);

    QVERIFY(rig.click(SyncDirection(direction)));

    QCOMPARE(rig.questionIds(), expected);
    QCOMPARE(rig.win.beeps(), 0);
    QCOMPARE(tree.read(target + "/a.txt"), QByteArray("a")); // the sync pass ran
    // extra.txt survives only if it was created and not deleted. The left-right-left row keeps it
    // because that direction deletes nothing.
    QCOMPARE(tree.list().contains(target + "/extra.txt"), extraInTarget && !extraDeleted);
    const QStringList lines = lineTexts(rig.win.protocol());
    // The line made of 1060 and the target path appears for every direction except 1.
    QCOMPARE(lines.contains(msg(1060) + path(tree.path(target))), direction != 1);
    // Exactly one deletion sound is recorded in every row, and its second member follows the
    // StopAfterDel option.
    QCOMPARE(rig.win.deletionSounds().size(), size_t(1));
    QCOMPARE(rig.win.deletionSounds().front().second, stopAfterDel);
    QCOMPARE(rig.win.endSounds(), 1);
}

void TestSyncRun::noAtPauseSkipsSyncPasses()
{
    TreeFixture tree;
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.file("right/extra.txt", "x"));
    Rig rig(tree.path("left"), tree.path("right"));
    SyncOptions &o = rig.win.options();
    o.Delete = true;
    o.StopAfterDel = true;
    // AutoProtokoll is on so the test can show that a run ended at the pause does not open the
    // protocol page.
    o.AutoProtokoll = true;
    // Answering No at the pause: the deletion has already happened, and the copying that would
    // follow is skipped.
    rig.win.scriptAnswer(Button::No);

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    QCOMPARE(rig.questionIds(), QList<int>{1070});
    QCOMPARE(tree.list(), (QByteArrayList{"left/", "left/a.txt", "right/"})); // deleted, not copied
    // Status field 0 gets 1001 followed by 1003, the same text a run stopped with the stop button
    // leaves.
    QCOMPARE(rig.win.statusText(0), msg(1001) + msg(1003));
    QCOMPARE(rig.win.endSounds(), 0);
    // No end sound plays. One stop of sound is recorded instead.
    QCOMPARE(rig.win.soundStops(), 1);
    QCOMPARE(rig.win.protocolPageShown(), 0);
    const QStringList lines = lineTexts(rig.win.protocol());
    QVERIFY(!lines.contains(msg(1066)));
    QVERIFY(lines.contains(msg(1001)));
    QVERIFY(!lines.contains(msg(1004)));
    // The deletion is counted even though the run ended at the pause, and the engine is idle
    // again.
    QCOMPARE(rig.engine.statistics().FilesDeleted, 1);
    QCOMPARE(rig.engine.state().RunMode, int(RunState::Idle));
}

void TestSyncRun::stopInPass()
{
    TreeFixture tree;
    // Twenty files give enough pumps for the hooks at 5 and 12 to land within the copy pass. The
    // checks below show that some files were copied, but not all of them.
    for (int i = 0; i < 20; ++i)
        QVERIFY(tree.file("left/f" + QByteArray::number(100 + i) + ".txt", "data"));
    QVERIFY(tree.folder("right"));
    Rig rig(tree.path("left"), tree.path("right"));

    // Inside the pass: the stop button, then a second click arriving while the stopped
    // run is still unwinding.
    bool stopResult = false;
    bool idleAtStop = false;
    bool callActiveAtStop = false;
    bool startResult = false;
    // The two line counts start unequal, so their comparison passes only if the hook at pump 12
    // actually ran.
    qsizetype linesBeforeStart = -1;
    qsizetype linesAfterStart = -2;
    size_t questionsAfterStart = 0;
    // A stop declined first: the run goes on and its button is checked again.
    bool declinedResult = true;
    bool checkedAfterDecline = false;
    rig.win.atPump(5, [&] {
        // The button is unchecked, then a stop is requested and answered No. requestStop returns
        // false and the button is checked again.
        rig.win.scriptAnswer(Button::No);
        rig.win.setSyncButtonChecked(SyncDirection::LeftToRight, false);
        declinedResult = rig.engine.requestStop();
        checkedAfterDecline = rig.win.syncButtonChecked(SyncDirection::LeftToRight);
    });
    rig.win.atPump(12, [&] {
        rig.win.scriptAnswer(Button::Yes);
        rig.win.setSyncButtonChecked(SyncDirection::LeftToRight, false); // the click on the stop button
        stopResult = rig.engine.requestStop();
        // The engine and the window must already be idle when requestStop returns, while
        // runCallActive shows the original RunSync call is still on the stack.
        idleAtStop = rig.engine.state().RunMode == RunState::Idle
            && rig.win.controlState() == SyncWindow::ControlState::Idle;
        callActiveAtStop = rig.engine.runCallActive();
        linesBeforeStart = rig.win.protocol().lineCount();
        // A second click while the stopped run unwinds still returns true. It starts nothing,
        // leaves the protocol as it was, asks nothing and leaves its own button unchecked.
        startResult = rig.click(SyncDirection::RightToLeft);
        linesAfterStart = rig.win.protocol().lineCount();
        questionsAfterStart = rig.win.questions().size();
    });

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    QVERIFY(!declinedResult);
    QVERIFY(checkedAfterDecline);
    QVERIFY(stopResult);
    QVERIFY(idleAtStop);
    QVERIFY(callActiveAtStop);
    QVERIFY(startResult);
    QCOMPARE(linesAfterStart, linesBeforeStart); // ignored: the protocol was not cleared
    QCOMPARE(questionsAfterStart, size_t(2));     // only the two stop questions
    QVERIFY(!rig.win.syncButtonChecked(SyncDirection::RightToLeft));
    // Both stop questions, the declined one and the accepted one, are 1014.
    QCOMPARE(rig.questionIds(), (QList<int>{1014, 1014}));

    const qint32 copied = rig.engine.statistics().FilesSynced;
    QVERIFY2(copied > 0 && copied < 20, qPrintable(QString::number(copied)));
    // The tree held 22 entries before the run: left/, its 20 files and right/. Each copied file
    // adds one, so for example 7 copies would give 29 entries.
    QCOMPARE(qint32(tree.list().size()) - 22, copied); // "left/", 20 files, "right/"
    QCOMPARE(rig.engine.statistics().FilesFailed, 0);
    const QStringList lines = lineTexts(rig.win.protocol());
    // One stop line and one separator of 41 '=' characters, so the ignored second click wrote no
    // second run into the protocol.
    QCOMPARE(lines.count(msg(1001)), 1);
    QCOMPARE(lines.count(QString(41, QLatin1Char('='))), 1);
    // Neither 1004 nor 1037 appears after a stop.
    QVERIFY(!lines.contains(msg(1004)));
    QVERIFY(!lines.contains(msg(1037)));
    QCOMPARE(rig.win.statusText(0), msg(1001) + msg(1003));
    QCOMPARE(rig.engine.state().RunMode, int(RunState::Idle));
    // After the stop the run button is cleared, no RunSync call is active, the timer is off and
    // the taskbar is reset to None.
    QVERIFY(!rig.engine.state().RunButton.has_value());
    QVERIFY(!rig.engine.runCallActive());
    QVERIFY(!rig.win.timerRunning());
    QCOMPARE(rig.win.lastTaskbarCall().state, SyncWindow::TaskbarState::None);
}

void TestSyncRun::stopInLargeCopy()
{
    TreeFixture tree;
    // 8 << 20 is 8 MiB, enough for the copy to be caught with its progress strictly between 0 and
    // 100.
    QByteArray big(8 << 20, 'n');
    QVERIFY(tree.file("left/big.bin", big));
    QVERIFY(tree.file("left/later.txt", "later"));
    QVERIFY(tree.file("right/big.bin", "old"));
    // The left copy has the newer time, so the older right big.bin is due to be replaced.
    QVERIFY(tree.setTime("left/big.bin", 1700000000));
    QVERIFY(tree.setTime("right/big.bin", 1600000000));
    Rig rig(tree.path("left"), tree.path("right"));

    int progressAtStop = 0;
    QString timerText;
    // The hook returns false until a file reports progress above 0, then acts once and returns
    // true.
    rig.win.onPumpUntil([&] {
        if (rig.win.fileProgress() <= 0)
            return false;
        progressAtStop = rig.win.fileProgress();
        // The timer handler is called by hand during the copy so that status field 5 can be read
        // while the file is still being transferred.
        rig.engine.Timer1Timer();
        timerText = rig.win.statusText(5);
        rig.win.scriptAnswer(Button::Yes);
        rig.engine.requestStop();
        return true;
    });

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    QVERIFY(progressAtStop > 0 && progressAtStop < 100);
    QVERIFY2(timerText.endsWith(QStringLiteral(" / 0 Bytes")), qPrintable(timerText)); // nothing copied yet
    // The old right file is unchanged, so the interrupted copy did not replace it. The listing
    // holds nothing extra, and later.txt was never copied.
    QCOMPARE(tree.read("right/big.bin"), QByteArray("old"));
    QCOMPARE(tree.list(), (QByteArrayList{"left/", "left/big.bin", "left/later.txt", "right/", "right/big.bin"}));
    // The cancelled copy counts as failed, not as synced.
    QCOMPARE(rig.engine.statistics().FilesFailed, 1);
    QCOMPARE(rig.engine.statistics().FilesSynced, 0);
    // The expected failure line: 1017, 1025, the source path and the ECANCELED text in
    // parentheses. It must be red.
    const QString failed = msg(1017) + msg(1025) + path(tree.path("left/big.bin")) + QStringLiteral(" (")
        + FileSystem::errorText(ECANCELED) + QLatin1Char(')');
    const QList<ProtocolLine> &lines = rig.win.protocol().lines();
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const ProtocolLine &l) { return l.text == failed; });
    QVERIFY2(it != lines.end(), qPrintable(lineTexts(rig.win.protocol()).join(QLatin1Char('\n'))));
    QCOMPARE(it->colour, ProtocolColour::Red);
    QCOMPARE(rig.win.statusText(0), msg(1001) + msg(1003));
}

void TestSyncRun::diskFullStopsRun()
{
    TreeFixture tree;
    TmpfsMounts tmpfs;
    // The target is a 1m tmpfs, which has room for a.txt but not for the 3 MiB file.
    if (!tmpfs.mount(tree.path("right"), "1m"))
        QSKIP("tmpfs cannot be mounted here (needs root)");
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.file("left/big.bin", QByteArray(3 << 20, 'b')));
    QVERIFY(tree.file("left/c.txt", "c"));
    Rig rig(tree.path("left"), tree.path("right"));

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    // c.txt sorts after big.bin and is never copied: the full disk ends the run at the failed
    // file.
    QCOMPARE(tree.list(), (QByteArrayList{"left/", "left/a.txt", "left/big.bin", "left/c.txt", "right/",
                                          "right/a.txt"}));
    QCOMPARE(rig.engine.statistics().FilesSynced, 1);
    QCOMPARE(rig.engine.statistics().FilesFailed, 1);
    QVERIFY(rig.win.questions().empty()); // the stop from inside asks nothing
    // The stop is reported through one message, 1022, rather than a question, and at least one
    // beep.
    QCOMPARE(rig.win.messages(), QStringList{msg(1022)});
    QVERIFY(rig.win.beeps() >= 1);
    const QStringList lines = lineTexts(rig.win.protocol());
    // A full disk gives 1024 with the ENOSPC text, where a cancelled copy gives 1025 with
    // ECANCELED.
    const QString failed = msg(1017) + msg(1024) + path(tree.path("left/big.bin")) + QStringLiteral(" (")
        + FileSystem::errorText(ENOSPC) + QLatin1Char(')');
    const qsizetype at = lines.indexOf(failed);
    QVERIFY2(at >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
    // The line right after the failure is 1022, in red.
    QCOMPARE(lines.value(at + 1), msg(1022));
    QCOMPARE(rig.win.protocol().lines().at(at + 1).colour, ProtocolColour::Red);
    QCOMPARE(lines.count(msg(1001)), 1);
    QCOMPARE(rig.win.statusText(0), msg(1001) + msg(1003));
    QCOMPARE(rig.engine.state().RunMode, int(RunState::Idle));
}

void TestSyncRun::afterRunAction_data()
{
    // 'action' is the AfterSyncAction index. 'shutdowns' is the list of requests the window
    // records, and 'quits' is the number of quit requests.
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("test");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QList<int>>("shutdowns");
    QTest::addColumn<int>("quits");

    // Actions 2, 3 and 4 each add one shutdown request whose value is the action minus one, so
    // action 3 gives {2}. Every action from 1 upwards quits once.
    QTest::newRow("abwarten") << 0 << false << false << QList<int>{} << 0;
    QTest::newRow("Progr. beenden") << 1 << false << false << QList<int>{} << 1;
    QTest::newRow("PC ausschalten") << 2 << false << false << QList<int>{1} << 1;
    QTest::newRow("PC Neustart") << 3 << false << false << QList<int>{2} << 1;
    QTest::newRow("User abmelden") << 4 << false << false << QList<int>{3} << 1;
    // A test run carries out no after-run action, not even one that shuts down.
    QTest::newRow("never after a test run") << 2 << true << false << QList<int>{} << 0;
    // A run stopped by the user still carries out its action.
    QTest::newRow("Progr. beenden after a stop") << 1 << false << true << QList<int>{} << 1;
    QTest::newRow("PC ausschalten after a stop") << 2 << false << true << QList<int>{1} << 1;
}

void TestSyncRun::afterRunAction()
{
    QFETCH(int, action);
    QFETCH(bool, test);
    QFETCH(bool, stopped);
    QFETCH(QList<int>, shutdowns);
    QFETCH(int, quits);

    TreeFixture tree;
    for (int i = 0; i < 5; ++i)
        QVERIFY(tree.file("left/f" + QByteArray::number(i), "x"));
    QVERIFY(tree.folder("right"));
    Rig rig(tree.path("left"), tree.path("right"));
    rig.win.options().AfterSyncAction = action;
    rig.win.options().Test = test;
    if (stopped) {
        // The stop is requested at pump 4, with Yes scripted for the stop question.
        rig.win.atPump(4, [&] {
            rig.win.scriptAnswer(Button::Yes);
            rig.engine.requestStop();
        });
    }
    // The program ends only after the interrupted run has written its summary.
    QStringList linesAtQuit;
    rig.win.setQuitHandler([&] { linesAtQuit = lineTexts(rig.win.protocol()); });

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    // The shutdown requests are copied into a QList so they can be compared with the row's list.
    QCOMPARE(QList<int>(rig.win.shutdownRequests().begin(), rig.win.shutdownRequests().end()), shutdowns);
    QCOMPARE(rig.win.quitRequests(), quits);
    if (quits > 0)
        QVERIFY(linesAtQuit.contains(msg(stopped ? 1001 : 1004)));
    QCOMPARE(rig.win.unscriptedQuestions(), 0);
}

void TestSyncRun::testRunThenManualRun()
{
    TreeFixture tree;
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.file("left/sub/b.txt", "b"));
    QVERIFY(tree.folder("right"));
    Rig rig(tree.path("left"), tree.path("right"));
    rig.win.options().Test = true;
    rig.win.options().AfterSyncAction = 1; // no after-run action in test mode

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    // The test run changes nothing on disk.
    QCOMPARE(tree.list(), (QByteArrayList{"left/", "left/a.txt", "left/sub/", "left/sub/b.txt", "right/"}));
    // After a test run RunButton keeps the clicked direction; after an ordinary run it is cleared,
    // as fullRunProtocol checks.
    QCOMPARE(rig.engine.state().RunButton, std::optional(SyncDirection::LeftToRight));
    QVERIFY(rig.win.manualTabShown());
    // The manual tab shows three rows, and the protocol states the same count as '3' followed by
    // 1028.
    QCOMPARE(rig.win.toDoList().rowCount(), 3);
    QCOMPARE(rig.engine.statistics().FilesSynced, 3);
    QVERIFY(lineTexts(rig.win.protocol()).contains(QStringLiteral("3") + msg(1028)));
    // A test run's protocol opens with 1026.
    QCOMPARE(lineTexts(rig.win.protocol()).first(), msg(1026));
    QCOMPARE(rig.win.quitRequests(), 0);

    // The manual page: its one button carries out the ticked rows for real.
    rig.win.setManualPageShown(true);
    rig.win.toDoList().setAllChecked(true);
    QVERIFY(rig.click(SyncDirection::LeftToRight));

    QCOMPARE(tree.list(), (QByteArrayList{"left/", "left/a.txt", "left/sub/", "left/sub/b.txt", "right/",
                                          "right/a.txt", "right/sub/", "right/sub/b.txt"}));
    // This run's protocol opens with 1044 instead of 1026. Afterwards the list is empty and the
    // manual tab is hidden.
    QCOMPARE(lineTexts(rig.win.protocol()).first(), msg(1044));
    QCOMPARE(rig.win.toDoList().rowCount(), 0);
    QVERIFY(!rig.win.manualTabShown());
    QCOMPARE(rig.engine.state().RunButton, std::optional(SyncDirection::LeftToRight));
    QCOMPARE(rig.win.quitRequests(), 0);
}

void TestSyncRun::batchRun()
{
    // Batch mode asks nothing, never deletes, writes the protocol whatever the switch
    // says and saves it at the end.
    TreeFixture tree;
    QVERIFY(tree.file("left/Data/a.txt", "a"));
    QVERIFY(tree.file("right/Other/extra.txt", "x"));
    Rig rig(tree.path("left/Data"), tree.path("right/Other"));
    SyncOptions &o = rig.win.options();
    o.Delete = true;
    o.RecycleBin = false;
    // Every option that would ask, pause or delete is on, and NoProtokoll too, so the test shows
    // that batch mode overrides them all.
    o.StopAfterDel = o.StopAfterDelEver = true;
    o.AskLast = o.AskFull = true;
    o.NoProtokoll = true;
    RunState &st = rig.engine.state();
    st.BatchMode = true;
    st.SettingsFileName = QStringLiteral("/jobs/nightly.syn");
    st.BatchProtocolFile = tree.path("nightly.rtf");

    // RunSync is called directly with true as its second argument, without checking a button
    // first.
    QVERIFY(rig.engine.RunSync(SyncDirection::LeftToRight, true));

    QVERIFY(rig.win.questions().empty());
    QCOMPARE(rig.win.beeps(), 0);
    QCOMPARE(rig.win.endSounds(), 0);
    QCOMPARE(tree.read("right/Other/a.txt"), QByteArray("a"));
    // extra.txt remains although Delete is on.
    QCOMPARE(tree.read("right/Other/extra.txt"), QByteArray("x"));
    const QStringList lines = lineTexts(rig.win.protocol());
    // The protocol opens with 1034, the settings file name, 1050, an empty line and 1016. The
    // first of these lines is red.
    QCOMPARE(lines.mid(0, 5), (QStringList{msg(1034), QStringLiteral("/jobs/nightly.syn"), msg(1050), QString(),
                                           msg(1016)}));
    QCOMPARE(rig.win.protocol().lines().first().colour, ProtocolColour::Red);
    // No deletion heading (1060) is written for the target.
    QVERIFY(!lines.contains(msg(1060) + path(tree.path("right/Other"))));
    QVERIFY(lines.contains(msg(1004)));
    const QByteArray rtf = tree.read("nightly.rtf");
    // The saved file starts as RTF and contains the word 'Fertig'.
    QVERIFY(rtf.startsWith("{\\rtf"));
    QVERIFY(rtf.contains("Fertig"));
}

void TestSyncRun::protocolSwitchedOffDuringRun()
{
    TreeFixture tree;
    for (int i = 0; i < 10; ++i)
        QVERIFY(tree.file("left/f" + QByteArray::number(i), "x"));
    QVERIFY(tree.folder("right"));
    Rig rig(tree.path("left"), tree.path("right"));
    qsizetype linesAtSwitch = 0;
    // At pump 8 the switch is turned off and the engine is told. The line count at that moment
    // anchors the check of the tail.
    rig.win.atPump(8, [&] {
        rig.win.options().NoProtokoll = true;
        rig.engine.protocolSwitchChanged(true);
        linesAtSwitch = rig.win.protocol().lineCount();
    });

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    // Nothing after the switch but the warning of the summary; all files copied.
    const QStringList lines = lineTexts(rig.win.protocol());
    // The last four lines present at the switch are 1071 and three '...?' lines. After them only
    // 1073 and an empty line follow.
    QCOMPARE(lines.mid(linesAtSwitch - 4),
             (QStringList{msg(1071), QStringLiteral("...?"), QStringLiteral("...?"), QStringLiteral("...?"),
                          msg(1073), QString()}));
    QCOMPARE(rig.win.protocol().lines().at(linesAtSwitch - 4).colour, ProtocolColour::Red);
    QCOMPARE(rig.win.protocol().lines().at(linesAtSwitch - 4).style, ProtocolStyle::Bold);
    // 22 entries: left/, its ten files, right/ and the ten copies.
    QCOMPARE(tree.list().size(), 22);
    QCOMPARE(rig.win.statusText(0), msg(1004)); // no ", Ergebnis s. Protokoll"

    // After the run the switch writes nothing.
    rig.engine.protocolSwitchChanged(false);
    // Switching back after the run adds no line.
    QCOMPARE(rig.win.protocol().lineCount(), lines.size());
}

void TestSyncRun::nestedFolders_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<int>("foldersDeleted");

    // Neither side's walk enters the other's root, and the source root is never deleted.
    QTest::newRow("x to x/backup") << 0
                                   << QByteArrayList{"x/", "x/a.txt", "x/backup/", "x/backup/a.txt",
                                                     "x/backup/sub/", "x/backup/sub/b.txt", "x/sub/", "x/sub/b.txt"}
                                   << 0;
    // Right to left removes x/a.txt and x/sub from x because backup lacks them. backup, the source
    // root, stays, which gives a single deleted folder.
    QTest::newRow("x/backup to x") << 2
                                   << QByteArrayList{"x/", "x/backup/", "x/backup/old.txt", "x/old.txt"}
                                   << 1; // x/sub, not x/backup
}

void TestSyncRun::nestedFolders()
{
    QFETCH(int, direction);
    QFETCH(QByteArrayList, after);
    QFETCH(int, foldersDeleted);

    TreeFixture tree;
    QVERIFY(tree.file("x/a.txt", "a"));
    QVERIFY(tree.file("x/sub/b.txt", "b"));
    QVERIFY(tree.file("x/backup/old.txt", "old"));
    // The right folder lies inside the left one.
    Rig rig(tree.path("x"), tree.path("x/backup"));
    rig.win.options().Delete = true;

    QVERIFY(rig.click(SyncDirection(direction)));

    QCOMPARE(tree.list(), after);
    QCOMPARE(rig.engine.statistics().FoldersDeleted, foldersDeleted);
    QCOMPARE(rig.engine.statistics().FilesFailed, 0);
    QCOMPARE(rig.win.unscriptedQuestions(), 0);
}

void TestSyncRun::fullRunProtocol()
{
    TreeFixture tree;
    QVERIFY(tree.file("left/a.txt", "new a"));
    QVERIFY(tree.file("left/sub/b.txt", "b"));
    QVERIFY(tree.folder("left/sub/empty"));
    QVERIFY(tree.file("left/same.txt", "same"));
    QVERIFY(tree.file("right/a.txt", "old"));
    QVERIFY(tree.file("right/same.txt", "same"));
    QVERIFY(tree.setTime("left/a.txt", 1700000000));
    QVERIFY(tree.setTime("right/a.txt", 1600000000));
    // The two same.txt copies have equal content and differ only in setTime's second value. It is
    // not copied, and no protocol line names it.
    QVERIFY(tree.setTime("left/same.txt", 1600000000, 400000000));
    QVERIFY(tree.setTime("right/same.txt", 1600000000, 100000000));
    const QString l = path(tree.path("left"));
    const QString r = path(tree.path("right"));
    Rig rig(tree.path("left"), tree.path("right"));

    QVERIFY(rig.click(SyncDirection::LeftToRight));

    const QStringList expected{
        QStringLiteral("Ergebnis der Synchronisation:"),
        QStringLiteral("Start: *"),
        QStringLiteral("Optionen:"),
        QStringLiteral("  Nur in Quelle selektierte = aus"),
        QStringLiteral("  Attribute übernehmen = an"),
        QStringLiteral("  aber \"Archiv\" löschen = aus"),
        QStringLiteral("  1 Std tolerieren = aus"),
        QStringLiteral("  Auch löschen! = aus"),
        QStringLiteral("Dateioptionen:"),
        QStringLiteral("  Fehlende Dateien = an"),
        QStringLiteral("  Ältere Dateien = an"),
        QStringLiteral("Ordneroptionen:"),
        QStringLiteral("  Unterordner = an"),
        QStringLiteral("  Unterordner anlegen = an"),
        QString(),
        QStringLiteral("Ablauf"),
        QStringLiteral("Synchronisiere:"),
        QStringLiteral("Quelle: ") + l,
        QStringLiteral("Ziel: ") + r,
        QString(),
        QStringLiteral("Ok bei    : Aktualisiere ") + l + QStringLiteral("/a.txt  in  ") + r,
        QStringLiteral("Ok bei    : Erzeuge      ") + r + QStringLiteral("/sub/"),
        QStringLiteral("Ok bei    : Erzeuge      ") + l + QStringLiteral("/sub/b.txt  in  ") + r
            + QStringLiteral("/sub"),
        QStringLiteral("Ok bei    : Erzeuge      ") + r + QStringLiteral("/sub/empty/"),
        QString(),
        QString(41, QLatin1Char('=')),
        QStringLiteral("Fertig"),
        QStringLiteral("Ende: *"),
        QStringLiteral("Dauer: *"),
        QStringLiteral("2 / 3 Ordner / Dateien insgesamt gem. Filterbedingungen untersucht,"),
        QStringLiteral("2 fehlende Ordner neu erzeugt,"),
        QStringLiteral("0 Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter "
                       "Ordner ausgeschaltet war."),
        QStringLiteral("2 Dateien erfolgreich synchronisiert (1 erzeugt, 1 kopiert),"),
        QStringLiteral("0 Dateien nicht synchronisiert, weil ein Fehler auftrat."),
        QStringLiteral("6 Bytes kopiert."),
        QString(),
    };
    const QList<ProtocolLine> &lines = rig.win.protocol().lines();
    QStringList actual = lineTexts(rig.win.protocol());
    // An expected line ending in '*' is a pattern. An actual line that starts with the part before
    // '*' is replaced by the pattern, so the start, end and duration times need not match.
    for (qsizetype i = 0; i < actual.size() && i < expected.size(); ++i) {
        if (expected[i].endsWith(QLatin1Char('*')) && actual[i].startsWith(expected[i].chopped(1)))
            actual[i] = expected[i];
    }
    QCOMPARE(actual, expected);

    // Colours and styles of the frame and of the entry lines.
    QCOMPARE(lines[0].style, ProtocolStyle::BoldUnderlined);
    // Index 15 is 'Ablauf'.
    QCOMPARE(lines[15].style, ProtocolStyle::Bold);
    // Indices 20 to 23 are the four 'Ok bei' entry lines, all green.
    for (int i = 20; i <= 23; ++i)
        QCOMPARE(lines[i].colour, ProtocolColour::Green);
    // The bold span of an entry line names its item: a.txt in the update line and sub in the
    // folder line.
    QCOMPARE(lines[20].text.mid(lines[20].boldStart, lines[20].boldLength), QStringLiteral("a.txt"));
    QCOMPARE(lines[21].text.mid(lines[21].boldStart, lines[21].boldLength), QStringLiteral("sub"));
    // Index 26 is 'Fertig', bold green. Index 29 is the first count line, in blue.
    QCOMPARE(lines[26].colour, ProtocolColour::Green);
    QCOMPARE(lines[26].style, ProtocolStyle::Bold);
    QCOMPARE(lines[29].colour, ProtocolColour::Blue);
    QCOMPARE(lines.last().colour, ProtocolColour::Black);
    QCOMPARE(lines.last().style, ProtocolStyle::Plain);

    QCOMPARE(tree.read("right/a.txt"), QByteArray("new a"));
    QCOMPARE(tree.read("right/same.txt"), QByteArray("same"));
    QCOMPARE(rig.win.statusText(0), msg(1004) + msg(1003));
    // Field 2 repeats the 2 folders and 3 files examined. Field 5 ends with 6 bytes: 5 for 'new a'
    // plus 1 for 'b'.
    QCOMPARE(rig.win.statusText(2), QStringLiteral("2/3"));
    QCOMPARE(rig.win.statusText(3), QStringLiteral("2/2"));
    QCOMPARE(rig.win.statusText(4), QStringLiteral("0/0"));
    QVERIFY(rig.win.statusText(5).endsWith(QStringLiteral(" / 6 Bytes")));
    const int writes = rig.win.statusWrites();
    rig.engine.Timer1Timer(); // idle: writes nothing
    QCOMPARE(rig.win.statusWrites(), writes);
    // Each pane is refilled exactly once by the run.
    QCOMPARE(rig.win.refills(Side::Left), 1);
    QCOMPARE(rig.win.refills(Side::Right), 1);
    QCOMPARE(rig.win.endSounds(), 1);
    QVERIFY(!rig.engine.state().RunButton.has_value());
    QCOMPARE(rig.win.controlState(), SyncWindow::ControlState::Idle);
}

void TestSyncRun::volumeTrashFolders()
{
    // A stick as the right folder: deleting into the trash makes its .Trash-<uid>, and
    // an administrator may have made a .Trash. Both are the volume's, not the tree's.
    TreeFixture tree;
    QVERIFY(tree.file("left/keep.txt", "k"));
    QVERIFY(tree.folder("left/sub"));
    TmpfsMounts volume;
    if (!volume.mount(tree.path("stick")))
        QSKIP(qPrintable(QStringLiteral("mounting a tmpfs is not permitted here: ")
                         + FileSystem::errorText(volume.error())));
    // The per-user trash folder name on a volume, built from this process's real uid.
    const QByteArray ownTrash = ".Trash-" + QByteArray::number(::getuid());
    QVERIFY(tree.file("stick/old.txt", "o"));
    QVERIFY(tree.file("stick/.Trash/note", "the administrator's, not sticky"));
    QVERIFY(tree.file("stick/sub/" + ownTrash + "/x", "below the root: content like any other"));
    Rig rig(tree.path("left"), tree.path("stick"));
    SyncOptions &o = rig.win.options();
    o.Delete = true;
    o.RecycleBin = true;

    // old.txt is trashed. stick/sub/.Trash-<uid>, which is missing from left/sub, is trashed as a
    // folder and ends up as files/.Trash-<uid>/x. The root .Trash stays.
    QVERIFY(rig.click(SyncDirection::LeftToRight));
    const QByteArrayList onStick = TreeFixture::listTree(tree.path("stick"));
    QVERIFY(onStick.contains(ownTrash + "/files/old.txt"));
    QVERIFY(onStick.contains(ownTrash + "/files/" + ownTrash + "/x"));
    QVERIFY(onStick.contains(".Trash/note"));
    QCOMPARE(rig.engine.statistics().FilesDeleted, 1);
    QCOMPARE(rig.engine.statistics().FoldersDeleted, 1);

    // Again: nothing to delete, not even the trash.
    QVERIFY(rig.click(SyncDirection::LeftToRight));
    QCOMPARE(rig.engine.statistics().deletionTotal(), 0);
    QCOMPARE(rig.engine.statistics().actionTotal(), 0);
    QCOMPARE(TreeFixture::listTree(tree.path("stick")), onStick);

    // From the stick to the left: neither listed by a test run nor copied.
    o.Test = true;
    // With the stick as source, the mount-point question is asked once and answered Yes.
    rig.win.scriptAnswers({Button::Yes}); // the stick is a whole volume
    QVERIFY(rig.click(SyncDirection::RightToLeft));
    QCOMPARE(rig.win.toDoList().rowCount(), 0);
    o.Test = false;
    rig.win.scriptAnswers({Button::Yes});
    QVERIFY(rig.click(SyncDirection::RightToLeft));
    // Neither the test run nor the real run carries the stick's trash folders into left.
    QCOMPARE(TreeFixture::listTree(tree.path("left")), (QByteArrayList{"keep.txt", "sub/"}));
    QCOMPARE(rig.engine.statistics().actionTotal(), 0);
    QCOMPARE(rig.win.unscriptedQuestions(), 0);
}

void TestSyncRun::staleTemporaryFiles()
{
    // Copies killed half-way left their temporary files on both sides; one more is
    // still being written by a copy of another run (it holds the file locked).
    TreeFixture tree;
    QVERIFY(tree.file("left/a.txt", "a"));
    // Each leftover name has six characters after the prefix. The notes.txt name does not, and it
    // is copied as ordinary data.
    QVERIFY(tree.file("left/.~ordovix-AbC123", "half a copy"));
    QVERIFY(tree.file("left/sub/.~ordovix-xyz789", "another half"));
    QVERIFY(tree.link("left/.~ordovix-LnK000", "a.txt"));
    QVERIFY(tree.file("left/.~ordovix-Locked", "being copied"));
    QVERIFY(tree.file("left/.~ordovix-notes.txt", "not a name of ours: data"));
    QVERIFY(tree.file("right/.~ordovix-old111", "left in the target"));
    // An exclusive flock held by this process marks Locked as in use. It is released only after
    // the real run, so that run must leave the file in place.
    const int busy = ::open(tree.path("left/.~ordovix-Locked").constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(busy >= 0 && ::flock(busy, LOCK_EX) == 0);
    // Change times are coarse: make sure the run starts later than the files changed.
    QTest::qWait(20);
    Rig rig(tree.path("left"), tree.path("right"));
    SyncOptions &o = rig.win.options();
    o.Delete = true;
    o.RecycleBin = true;

    // A test run lists none of them and removes nothing.
    o.Test = true;
    const QByteArrayList before = tree.list();
    QVERIFY(rig.click(SyncDirection::LeftToRight));
    QByteArrayList listed;
    for (int i = 0; i < rig.win.toDoList().rowCount(); ++i) {
        const QByteArray path = rig.win.toDoList().sourcePath(i);
        listed.append(FileSystem::fileName(path.endsWith('/') ? path.chopped(1) : path));
    }
    // sub is a folder row: its trailing '/' is chopped off before the file name is taken.
    QCOMPARE(listed, (QByteArrayList{".~ordovix-notes.txt", "a.txt", "sub"}));
    QCOMPARE(tree.list(), before);

    o.Test = false;
    QVERIFY(rig.click(SyncDirection::LeftToRight));
    ::close(busy);
    // After the real run the unlocked leftovers are gone from both sides, the locked one remains,
    // and notes.txt has been copied.
    QCOMPARE(tree.list(), (QByteArrayList{"left/", "left/.~ordovix-Locked", "left/.~ordovix-notes.txt", "left/a.txt",
                                          "left/sub/", "right/", "right/.~ordovix-notes.txt", "right/a.txt",
                                          "right/sub/"}));
    const RunStatistics &s = rig.engine.statistics();
    // Only a.txt and notes.txt are examined, and removing the leftovers counts as neither a
    // failure nor a deletion.
    QCOMPARE(s.FilesExamined, 2);
    QCOMPARE(s.FilesSynced, 2);
    QCOMPARE(s.FilesFailed + s.deletionTotal(), 0);
    // No protocol line names any of the leftovers.
    for (const QString &line : lineTexts(rig.win.protocol())) {
        for (const char *temp : {"AbC123", "xyz789", "LnK000", "Locked", "old111"})
            QVERIFY2(!line.contains(QLatin1String(temp)), qPrintable(line));
    }
}

// Q_OBJECT in a .cpp file needs its moc output included here; the members defined below still
// belong to TestSyncRun.
ORDOVIX_TEST_MAIN(TestSyncRun)
#include "tst_syncrun.moc"

void TestSyncRun::panesBrowsedDuringRun_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<int>("phase"); // the pass during which a pane is browsed; -1: before the first
    QTest::addColumn<int>("side");  // the pane browsed

    // Both-ways runs browse one pane during their first pass; the deleting row browses the source
    // during the deletion pass.
    QTest::newRow("right pane during pass 1 of both ways")
        << int(SyncDirection::LeftToRightBack) << false << int(RunState::SyncLeftToRight) << int(Side::Right);
    QTest::newRow("left pane during pass 1 of both ways")
        << int(SyncDirection::LeftToRightBack) << false << int(RunState::SyncLeftToRight) << int(Side::Left);
    QTest::newRow("source pane during the deletion pass")
        << int(SyncDirection::LeftToRight) << true << int(RunState::DeleteRight) << int(Side::Left);
    // Phase -1 browses at the first pump, while the run is still being prepared.
    QTest::newRow("target pane while the run is prepared")
        << int(SyncDirection::LeftToRightBack) << false << -1 << int(Side::Right);
}

void TestSyncRun::panesBrowsedDuringRun()
{
    // "Only the selected ones": the user browses a pane while the run goes on, which
    // empties that pane's selection. The run keeps to what was selected at its start.
    QFETCH(int, direction);
    QFETCH(bool, deleting);
    QFETCH(int, phase);
    QFETCH(int, side);

    TreeFixture tree;
    QVERIFY(tree.file("L/a.txt", "a"));
    QVERIFY(tree.file("L/b.txt", "b"));
    QVERIFY(tree.file("R/r1.txt", "1"));
    QVERIFY(tree.file("R/r2.txt", "2"));
    QVERIFY(tree.file("elsewhere/e.txt", "e"));
    Rig rig(tree.path("L"), tree.path("R"));
    SyncOptions &o = rig.win.options();
    o.Selected = true;
    o.Delete = deleting;
    // Only a.txt on the left and r1.txt on the right are selected.
    rig.win.setSelectedNames(Side::Left, {"a.txt"});
    rig.win.setSelectedNames(Side::Right, {"r1.txt"});
    bool browsed = false;
    rig.win.onPumpUntil([&] {
        // The hook waits until the run is in the wanted phase and not idle. With phase -1 it acts
        // at its first call.
        if (phase >= 0 && (rig.engine.state().Phase != phase || rig.engine.state().RunMode == RunState::Idle))
            return false;
        // Browsing points the pane at another folder, with nothing selected there.
        rig.win.setSelectedFolder(Side(side), tree.path("elsewhere"));
        rig.win.setSelectedNames(Side(side), {});
        browsed = true;
        return true;
    });

    QVERIFY(rig.click(SyncDirection(direction)));

    QVERIFY(browsed);
    QCOMPARE(rig.win.unscriptedQuestions(), 0);
    // The browsed folder is never touched.
    QCOMPARE(TreeFixture::listTree(tree.path("elsewhere")), QByteArrayList{"e.txt"});
    const bool back = direction == int(SyncDirection::LeftToRightBack);
    // R gains only a.txt and keeps r2.txt, even in the deleting row: the unselected b.txt is not
    // copied and the unselected r2.txt is not deleted.
    QCOMPARE(TreeFixture::listTree(tree.path("R")),
             (QByteArrayList{"a.txt", "r1.txt", "r2.txt"}));
    // Only the both-ways row brings r1.txt back to L, which is why it counts two synced files
    // instead of one.
    QCOMPARE(TreeFixture::listTree(tree.path("L")),
             back ? (QByteArrayList{"a.txt", "b.txt", "r1.txt"}) : (QByteArrayList{"a.txt", "b.txt"}));
    QCOMPARE(rig.engine.statistics().FilesSynced, back ? 2 : 1);
    QVERIFY(rig.win.statusText(0).startsWith(msg(1004)));
}

void TestSyncRun::trashFoldersRefused_data()
{
    QTest::addColumn<QByteArray>("left");  // "~/" stands for the home trash
    QTest::addColumn<QByteArray>("right"); // "@/" for a tmpfs volume's root
    QTest::addColumn<int>("direction");

    // Volume trash names carry this process's real uid.
    const QByteArray uid = QByteArray::number(::getuid());
    QTest::newRow("home trash as target") << QByteArray("src") << QByteArray("~/") << int(SyncDirection::LeftToRight);
    QTest::newRow("its files/ as target") << QByteArray("src") << QByteArray("~/files")
                                         << int(SyncDirection::LeftToRight);
    // A target inside the trash that does not exist yet is refused too, before it could be
    // created.
    QTest::newRow("a folder to be made inside it") << QByteArray("src") << QByteArray("~/files/new/deeper")
                                                   << int(SyncDirection::LeftToRight);
    QTest::newRow("home trash as source") << QByteArray("~/") << QByteArray("dst") << int(SyncDirection::LeftToRight);
    QTest::newRow("home trash through a link") << QByteArray("src") << QByteArray("trashlink")
                                               << int(SyncDirection::LeftToRight);
    QTest::newRow("home trash, the other way") << QByteArray("~/info") << QByteArray("dst")
                                               << int(SyncDirection::RightToLeft);
    QTest::newRow("volume .Trash-uid") << QByteArray("src") << QByteArray("@/.Trash-" + uid)
                                       << int(SyncDirection::LeftToRight);
    QTest::newRow("volume .Trash/uid") << QByteArray("src") << QByteArray("@/.Trash/" + uid)
                                       << int(SyncDirection::LeftToRight);
    // A trash named for uid 0, used as source of a both-ways run, is refused as well.
    QTest::newRow("inside a volume trash, both ways") << QByteArray("@/.Trash-0/files") << QByteArray("dst")
                                                      << int(SyncDirection::LeftToRightBack);
}

void TestSyncRun::trashFoldersRefused()
{
    // A trash as a run's folder: a mirror deletion would move info/ into files/ and
    // every trashed item could no longer be restored. The run is refused up front.
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(int, direction);

    TreeFixture tree;
    QVERIFY(tree.file("src/new.txt", "n"));
    QVERIFY(tree.file("dst/other.txt", "o"));
    const QByteArray home = Trash::homeTrash();
    // A second fixture rooted at the home trash puts one trashed item into files/ and its record
    // into info/.
    TreeFixture trash(home);
    QVERIFY(trash.file("files/old.txt", "trashed"));
    QVERIFY(trash.file("info/old.txt.trashinfo", "[Trash Info]\nPath=/x/old.txt\n"));
    QVERIFY(tree.link("trashlink", home + "/files"));
    TmpfsMounts volume;
    // The stick is mounted only for rows using '@/'. Three trash layouts are built on it, each
    // with files/ and info/.
    if (left.startsWith('@') || right.startsWith('@')) {
        if (!volume.mount(tree.path("stick")))
            QSKIP(qPrintable(QStringLiteral("mounting a tmpfs is not permitted here: ")
                             + FileSystem::errorText(volume.error())));
        for (const QByteArray &t : {QByteArray(".Trash-0"), ".Trash-" + QByteArray::number(::getuid()),
                                    ".Trash/" + QByteArray::number(::getuid())}) {
            QVERIFY(tree.file("stick/" + t + "/files/old.txt", "trashed"));
            QVERIFY(tree.file("stick/" + t + "/info/old.txt.trashinfo", "[Trash Info]\n"));
        }
    }
    // Turns a row's shorthand into a real path. '~/files' becomes the home trash followed by
    // /files, with doubled separators collapsed; '@/x' becomes stick/x; anything else is a fixture
    // path.
    const auto place = [&](const QByteArray &p) {
        if (p.startsWith("~/"))
            return FileSystem::collapseSeparators(home + '/' + p.mid(2));
        if (p.startsWith("@/"))
            return tree.path("stick/" + p.mid(2));
        return tree.path(p);
    };
    // The snapshots are taken before the Rig exists, so the checks below prove the refused run
    // changed neither trash.
    const QByteArrayList trashBefore = TreeFixture::listTree(home);
    const QByteArrayList stickBefore = TreeFixture::listTree(tree.path("stick"));
    Rig rig(place(left), place(right));
    SyncOptions &o = rig.win.options();
    o.Delete = true;
    o.RecycleBin = true;

    QVERIFY(rig.click(SyncDirection(direction)));

    // The first side found in a trash is named.
    const QByteArray named = place(left.startsWith('~') || left.startsWith('@') ? left : right);
    // Exactly one question, message 1150 with the named path filled in.
    QCOMPARE(rig.win.questions().size(), size_t(1));
    QCOMPARE(rig.win.questions().front().text, MessageTable::format(1150, {QFile::decodeName(named)}));
    QCOMPARE(rig.engine.statistics(), RunStatistics());
    QCOMPARE(rig.win.timerStarts(), 0);
    QVERIFY(!rig.win.syncButtonChecked(SyncDirection(direction)));
    QCOMPARE(TreeFixture::listTree(home), trashBefore);
    QCOMPARE(TreeFixture::listTree(tree.path("stick")), stickBefore);
    QCOMPARE(TreeFixture::listTree(tree.path("src")), QByteArrayList{"new.txt"});
    QCOMPARE(TreeFixture::listTree(tree.path("dst")), QByteArrayList{"other.txt"});

    // In batch mode the refusal is the protocol.
    rig.win.protocol().clear();
    rig.engine.state().BatchMode = true;
    QVERIFY(rig.click(SyncDirection(direction)));
    QCOMPARE(lineTexts(rig.win.protocol()),
             MessageTable::format(1150, {QFile::decodeName(named)}).split(QLatin1Char('\n')));
    QCOMPARE(TreeFixture::listTree(home), trashBefore);
}

void TestSyncRun::homeTrashInsideTarget()
{
    // The target holds the home trash (a mirror of the data folder): its restore
    // records and items are never moved, whether or not the source has a "Trash".
    TreeFixture data(qgetenv("XDG_DATA_HOME"));
    const QByteArray home = Trash::homeTrash();
    TreeFixture trash(home);
    QVERIFY(trash.file("files/old.txt", "trashed"));
    QVERIFY(trash.file("info/old.txt.trashinfo", "[Trash Info]\nPath=/x/old.txt\n"));
    // gone.txt exists only in the target, so the run trashes it.
    QVERIFY(data.file("gone.txt", "g"));
    TreeFixture tree;
    QVERIFY(tree.file("backup/kept.txt", "k"));
    QVERIFY(tree.folder("backup/Trash")); // a counterpart without files/ and info/
    // The target is the data home itself, which holds the home trash.
    Rig rig(tree.path("backup"), data.root());
    SyncOptions &o = rig.win.options();
    o.Delete = true;
    o.RecycleBin = true;

    QVERIFY(rig.click(SyncDirection::LeftToRight));
    QVERIFY(QFileInfo::exists(QFile::decodeName(home + "/info/old.txt.trashinfo")));
    QVERIFY(QFileInfo::exists(QFile::decodeName(home + "/files/old.txt")));
    QVERIFY(QFileInfo::exists(QFile::decodeName(home + "/files/gone.txt"))); // trashed by the run
    // Only gone.txt counts as deleted; the trash folder is not counted.
    QCOMPARE(rig.engine.statistics().FilesDeleted, 1);
    QCOMPARE(rig.engine.statistics().FoldersDeleted, 0);

    // Without a counterpart the trash would go as one folder: it stays, with a line.
    QVERIFY(QDir(QFile::decodeName(tree.path("backup/Trash"))).removeRecursively());
    QVERIFY(rig.click(SyncDirection::LeftToRight));
    QVERIFY(QFileInfo::exists(QFile::decodeName(home + "/info/old.txt.trashinfo")));
    QCOMPARE(rig.engine.statistics().FoldersDeleted, 0);
    // The kept trash is counted as a folder not deleted, and 1151 appears in the protocol.
    QCOMPARE(rig.engine.statistics().FoldersNotDeleted, 1);
    QVERIFY(lineTexts(rig.win.protocol()).join(QLatin1Char('\n')).contains(msg(1151)));
    // Clean up the shared test home for the other tests.
    QVERIFY(QDir(QFile::decodeName(home)).removeRecursively());
    // kept.txt was copied into the data home by the runs, so it is removed as well.
    QVERIFY(QFile::remove(QFile::decodeName(data.path("kept.txt"))));
}
