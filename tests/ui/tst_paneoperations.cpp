/*
 * Drives SyncPane, MainWindow's list menu, FileClipboard and FolderProperties through real and
 * simulated user input against temporary trees on disk, and checks both the resulting files and
 * the questions the panes ask. A handler installed with PaneQuestion::setHandler stands in for
 * every question dialog: it records each text in m_asked and returns the answers scripted through
 * answer(), or the last offered button once those run out. Subclasses of LocalFileSystem override
 * copyFile to run code or wait inside a copy, which lets tests act while an operation is under way
 * or while its progress dialog is up. Tests that need a second volume or a full disk mount tmpfs
 * and skip when that fails, and the D-Bus test uses a private bus daemon started in initTestCase.
 * init clears the scripted answers, the question record, the slow-answer flags and the clipboard
 * before every test function.
 */
#include "fileclipboard.h"
#include "filelistmodel.h"
#include "folderproperties.h"
#include "foldertreemodel.h"
#include "localfilesystem.h"
#include "mainwindow.h"
#include "messagetable.h"
#include "panemenu.h"
#include "panequestion.h"
#include "privatebus.h"
#include "syncpane.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "treefixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QThread>
#include <QMimeData>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The fake desktop file manager on the test's own session bus: it shows the items,
// answers with an error, or never answers.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Shows lets the slot return normally, Fails answers with a D-Bus Failed error, and Silent
    // marks the reply as delayed without ever sending it, so the caller waits until its own
    // timeout.
    enum Reply { Shows, Fails, Silent };
    // Set per data row in propertiesThroughTheFileManager before the object is registered on the
    // bus.
    Reply reply = Shows;
    // Every URI received, appended in call order; the test compares it with the percent-encoded
    // file URI of the folder.
    QStringList asked;

public Q_SLOTS:
    // ExportAllSlots exports slots under their own names, so this name and the string-list plus
    // string signature form the bus method the pane calls.
    void ShowItemProperties(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        asked += uris;
        // In the Shows case nothing more happens here, and QtDBus sends an empty success reply
        // once the slot returns.
        if (reply == Fails)
            sendErrorReply(QDBusError::Failed, u"no window"_s);
        else if (reply == Silent)
            setDelayedReply(true); // and never sent
    }
};

// The visible progress dialog of a file operation, if any.
QProgressDialog *visibleProgress()
{
    // Dialogs are windows even when they have a parent, so a progress dialog appears among the
    // top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    // A dialog that exists but is hidden counts as none.
    return nullptr;
}

// Copies go on until the progress dialog shows (as a large copy would), then press
// its Abbrechen when asked to; every other call is the real one.
class SlowCopyFileSystem : public LocalFileSystem
{
public:
    bool pressCancel = false;
    bool sawDialog = false;

    // Calls progress with zero counts every 5 ms so the pane's progress handling keeps running
    // while the wait lasts; the loop ends once a dialog is visible or after 20 s, so a row that
    // never gets a dialog cannot hang.
    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details = {}) override
    {
        QElapsedTimer bound;
        bound.start();
        while (!visibleProgress() && bound.elapsed() < 20000) {
            progress(0, 0);
            QThread::msleep(5);
        }
        // Recorded for the slow column of progressDialog, which expects true only when this file
        // system was used.
        sawDialog = visibleProgress() != nullptr;
        if (sawDialog && pressCancel) {
            // The first QPushButton found among the dialog's children is taken as its cancel
            // button.
            QTest::mouseClick(visibleProgress()->findChild<QPushButton *>(), Qt::LeftButton);
            // Waits at most 100 rounds of 60 ms, about 6 s, for the pane to set the flag behind
            // the cancel pointer; each round calls progress again so the click can be noticed.
            for (int i = 0; i < 100 && !(cancel && *cancel); ++i) {
                QThread::msleep(60); // past the dialog's own 50 ms pacing
                progress(0, 0);
            }
        }
        // The real copy still receives the cancel pointer, so a flag set above stops it; the
        // "slow, Abbrechen" row expects b/big to be absent afterwards.
        return LocalFileSystem::copyFile(source, target, progress, cancel, details);
    }
};

// Runs `beforeFirstCopy` once, as the first copy begins; every call is the real one.
class FirstCopyHookFileSystem : public LocalFileSystem
{
public:
    // Empty after its first run.
    std::function<void()> beforeFirstCopy;

    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details = {}) override
    {
        // std::exchange leaves an empty function in place before calling the hook, so every later
        // copy, including one started while the hook runs, finds nothing to call.
        if (beforeFirstCopy)
            std::exchange(beforeFirstCopy, {})();
        return LocalFileSystem::copyFile(source, target, progress, cancel, details);
    }
};

// lstat reads a symlink's own inode; 0 is returned when the call fails, for instance for a missing
// path.
quint64 inodeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// QTest runs the private slots in declaration order, calling init before each test and running a
// test once per row its _data function adds.
class TestPaneOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void expertModeOffAndOn();
    void drops_data();
    void drops();
    void dropHonoursTheSource_data();
    void dropHonoursTheSource();
    void folderNeverIntoItself();
    void inputBlockedFromTheStart_data();
    void inputBlockedFromTheStart();
    void permanentDeleteKeepsAFolderWithAMount();
    void moveIntoItsOwnFolderSaysWhy();
    void clipboardFormats();
    void cutAndPaste();
    void menuActsOnItsSide();
    void newFolderNames();
    void expertKeys_data();
    void expertKeys();
    void treeDeletesItsFolder_data();
    void treeDeletesItsFolder();
    void renameInTree_data();
    void renameInTree();
    void treeDrops_data();
    void treeDrops();
    void hoverExpandsANode();
    void progressDialog_data();
    void progressDialog();
    void properties();
    void propertiesThroughTheFileManager_data();
    void propertiesThroughTheFileManager();
    void noOperationDuringARun();

private:
    // Answers questions in order; records every text asked.
    void answer(QList<PaneQuestion::Answer> answers)
    {
        // The handler takes answers from the front, so the order here must match the order in
        // which the pane asks.
        m_answers = std::move(answers);
        // Clearing the record lets each step of a test count only its own questions.
        m_asked.clear();
    }
    // Simulates a whole drag onto viewport with the paths as a file drag carries them; accepted
    // states whether enter must be accepted and what the drop's acceptance must be, and actions is
    // what the drag source offers.
    void drop(SyncPane &pane, QWidget *viewport, const QPoint &pos, const QList<QByteArray> &paths,
              Qt::KeyboardModifiers modifiers = {}, bool accepted = true,
              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        // As a drag brings them: enter (which makes the viewport the drop target), move, drop.
        QMimeData *data = FileClipboard::mimeData(paths, false);
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &enter);
        // On a refused drop the enter is not checked, so a view may reject either at enter or only
        // at the drop.
        if (accepted)
            QVERIFY(enter.isAccepted());
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent event(pos, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &event);
        // Checked both ways: an unexpected acceptance fails as surely as an unexpected refusal.
        QCOMPARE(event.isAccepted(), accepted);
        // The events do not take ownership of the mime data, so it is deleted here once all three
        // have been sent.
        delete data;
        Q_UNUSED(pane);
        // Lets work the drop queued run before the caller checks; longer work is covered by the
        // callers' QTRY checks.
        QCoreApplication::processEvents();
    }
    // The in-place editor of a view, when one is open.
    static QLineEdit *editor(QAbstractItemView *view)
    {
        // Item views parent their in-place editors to the viewport, and findChild searches
        // recursively.
        QLineEdit *e = view->viewport()->findChild<QLineEdit *>();
        // A leftover hidden editor counts as no editor, so tests can wait for it to go away after
        // Return.
        return e && e->isVisible() ? e : nullptr;
    }

    // The real file system shared by most tests; tests that need a hook or a delay build their own
    // subclass instance.
    LocalFileSystem m_fs;
    // Started in initTestCase only when a daemon is installed; an empty address makes the D-Bus
    // test skip.
    PrivateBus m_bus;
    QList<PaneQuestion::Answer> m_answers;
    QStringList m_asked;
    // Set only by the question rows of progressDialog: the handler then waits 1 s per question
    // before answering.
    bool m_slowAnswer = false;
    // Becomes true if a progress dialog is visible at the end of such a wait; progressDialog
    // expects it to stay false.
    bool m_coveredQuestion = false;
};

void TestPaneOperations::initTestCase()
{
    // German as the default locale, so the panes' locale-dependent text matches the German
    // literals compared throughout.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The handler replaces the question dialog for the whole run, so no test blocks on a modal
    // dialog.
    PaneQuestion::setHandler([this](const QString &text, const QList<PaneQuestion::Answer> &buttons) {
        m_asked.append(text);
        if (m_slowAnswer) {
            // A user who takes a while to answer: nothing may cover the question.
            QTest::qWait(1000);
            // Sticky: one covered question is enough to fail the row.
            m_coveredQuestion = m_coveredQuestion || visibleProgress();
        }
        // Without scripted answers the last offered button is returned; folderNeverIntoItself
        // relies on this to dismiss its error messages with answer({}).
        return m_answers.isEmpty() ? buttons.last() : m_answers.takeFirst();
    });
    // Pointing DBUS_SESSION_BUS_ADDRESS at the private daemon keeps the test off the desktop's own
    // session bus.
    if (PrivateBus::isInstalled() && m_bus.start())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
}

void TestPaneOperations::init()
{
    answer({});
    m_slowAnswer = false;
    m_coveredQuestion = false;
    // A clear clipboard makes the paste item disabled in menuActsOnItsSide and the clipboard
    // comparisons in expertKeys start from nothing.
    QGuiApplication::clipboard()->clear();
}

void TestPaneOperations::cleanupTestCase()
{
    // Removes the handler and drops the named connection that propertiesThroughTheFileManager
    // opens.
    PaneQuestion::setHandler({});
    QDBusConnection::disconnectFromBus(u"filemanager"_s);
}

void TestPaneOperations::expertModeOffAndOn()
{
    TreeFixture t;
    QVERIFY(t.file("a", "A"));
    QVERIFY(t.file("b", "B"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.show();
    QVERIFY(pane.setFolder(t.root()));
    QTreeView *list = pane.detailsView();
    // Taken once; both setData calls below rename the item that was "a".
    const QModelIndex a = pane.listModel()->index(pane.listModel()->rowOfName("a"), 0);

    // Off: no dragging, no renaming, no deleting key.
    QVERIFY(!list->dragEnabled());
    QVERIFY(!list->viewport()->acceptDrops());
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    pane.selectNames({"a"});
    list->setFocus();
    // With expert mode off, Delete must neither ask nor touch the file.
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(t.read("a"), QByteArray("A"));

    // On: all of them, and renaming never replaces an existing name.
    pane.setExpertMode(true);
    QVERIFY(list->dragEnabled());
    QVERIFY(list->viewport()->acceptDrops());
    QVERIFY(list->editTriggers() & QAbstractItemView::EditKeyPressed);
    // "b" already exists: one question, and both files keep their contents.
    pane.listModel()->setData(a, u"b"_s, Qt::EditRole);
    QTRY_COMPARE(m_asked.size(), 1);
    QCOMPARE(t.read("a"), QByteArray("A"));
    QCOMPARE(t.read("b"), QByteArray("B"));
    // The non-ASCII name must reach the disk as its UTF-8 bytes, C3 A4 for the umlaut.
    pane.listModel()->setData(a, u"c\u00e4"_s, Qt::EditRole);
    QTRY_COMPARE(t.list(), QByteArrayList({"b", "c\xc3\xa4"}));
    QTRY_COMPARE(pane.counter()->text(), u"1"_s);

    // Delete asks first: Nein keeps, Ja deletes for good with Shift.
    pane.selectNames({"b"});
    answer({PaneQuestion::No});
    // The Shift variant is the permanent delete; Nein must leave b as it was.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    // Exactly one question, the text numbered 1138 filled with the item count 1.
    QCOMPARE(m_asked, QStringList({MessageTable::format(1138, {u"1"_s})}));
    QCOMPARE(t.read("b"), QByteArray("B"));
    answer({PaneQuestion::Yes});
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(t.list(), QByteArrayList({"c\xc3\xa4"}));
    // Switching off again must take the features away; dragging is checked as a sample.
    pane.setExpertMode(false);
    QVERIFY(!list->dragEnabled());
}

void TestPaneOperations::drops_data()
{
    // otherVolume mounts tmpfs on the target, so the drop crosses volumes.
    QTest::addColumn<bool>("otherVolume");
    // Keyboard modifiers held during the drag, as an int because that is the column type.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<PaneQuestion::Answer>>("answers");
    QTest::addColumn<QByteArrayList>("sourceAfter");
    QTest::addColumn<QByteArrayList>("targetAfter");
    QTest::addColumn<int>("questions");

    // Listings from listTree end folders with '/'; "b\xe4r" is a single raw byte in the name, not
    // valid UTF-8, so names must pass through byte for byte.
    const QByteArrayList all = {"b\xe4r", "dir/", "dir/inner", "old"};
    // Across volumes a plain drop copies: the source stays whole, and the one question is about
    // the existing old.
    QTest::newRow("other volume: copy") << true << 0 << QList<PaneQuestion::Answer>{PaneQuestion::Yes} << all
                                        << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"}) << 1;
    // On one volume a plain drop moves, leaving source empty.
    QTest::newRow("same volume: move") << false << 0 << QList<PaneQuestion::Answer>{PaneQuestion::Yes}
                                       << QByteArrayList() << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"})
                                       << 1;
    // Ctrl turns the same-volume move into a copy.
    QTest::newRow("same volume with Ctrl: copy")
        << false << int(Qt::ControlModifier) << QList<PaneQuestion::Answer>{PaneQuestion::Yes} << all
        << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"}) << 1;
    // Shift forces a move across volumes; Nein for old keeps the target's old and leaves
    // source/old in place while the others move.
    QTest::newRow("other volume with Shift: move, Nein keeps the old one and its source")
        << true << int(Qt::ShiftModifier) << QList<PaneQuestion::Answer>{PaneQuestion::No}
        << QByteArrayList({"old"}) << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"}) << 1;
    // Cancel at the first question stops the whole drop, so nothing is copied and the target keeps
    // only old.
    QTest::newRow("Abbrechen stops") << true << 0 << QList<PaneQuestion::Answer>{PaneQuestion::Cancel} << all
                                     << QByteArrayList({"old"}) << 1;
}

void TestPaneOperations::drops()
{
    QFETCH(bool, otherVolume);
    QFETCH(int, modifiers);
    QFETCH(QList<PaneQuestion::Answer>, answers);
    QFETCH(QByteArrayList, sourceAfter);
    QFETCH(QByteArrayList, targetAfter);
    QFETCH(int, questions);

    TreeFixture t;
    TmpfsMounts volume;
    // Mounting comes before the files are written, so target and everything in it lie on tmpfs.
    if (otherVolume && !volume.mount(t.path("target")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.file("source/b\xe4r", "bear"));
    QVERIFY(t.file("source/dir/inner", "inner"));
    QVERIFY(t.file("source/old", "new"));
    QVERIFY(t.file("target/old", "old"));
    // Captured before the drop so the move row can prove a rename by an unchanged inode.
    const quint64 inode = inodeOf(t.path("source/b\xe4r"));
    SyncPane pane(m_fs, SyncPane::Side::Right);
    pane.resize(600, 400);
    pane.show();
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("target")));
    answer(answers);
    // Dropped on empty space below the rows: into the list's folder.
    drop(pane, pane.detailsView()->viewport(), QPoint(20, pane.detailsView()->viewport()->height() - 5),
         {t.path("source/old"), t.path("source/b\xe4r"), t.path("source/dir")}, Qt::KeyboardModifiers(modifiers));
    // QTRY because the drop may finish after the drop event returns.
    QTRY_COMPARE(m_asked.size(), questions);
    QTRY_COMPARE(TreeFixture::listTree(t.path("target")), targetAfter);
    QCOMPARE(TreeFixture::listTree(t.path("source")), sourceAfter);
    if (targetAfter.contains("b\xe4r"))
        QCOMPARE(TreeFixture(t.path("target")).read("b\xe4r"), QByteArray("bear"));
    // source/old is the first dropped path, so the first question is always about target/old.
    QVERIFY(m_asked.first().startsWith(u"\""_s + QString::fromUtf8(t.path("target/old")) + u"\" existiert bereits"_s));
    // Yes replaces target/old with source/old, whose content is "new".
    const bool replaced = answers.first() == PaneQuestion::Yes;
    QCOMPARE(TreeFixture(t.path("target")).read("old"), replaced ? QByteArray("new") : QByteArray("old"));
    if (!otherVolume && !(modifiers & Qt::ControlModifier))
        QCOMPARE(inodeOf(t.path("target/b\xe4r")), inode); // a rename, not a copy
    // Counts entries at the top of the target: no slash, or only a trailing one; for the full
    // listing that is b\xe4r, dir/ and old, giving 3.
    const qsizetype topLevel = std::count_if(targetAfter.begin(), targetAfter.end(), [](const QByteArray &e) {
        const qsizetype slash = e.indexOf('/');
        return slash < 0 || slash == e.size() - 1;
    });
    // The list must show the new entries without a manual refresh.
    QTRY_COMPARE(pane.listModel()->rowCount(), int(topLevel));
}

void TestPaneOperations::dropHonoursTheSource_data()
{
    QTest::addColumn<bool>("otherVolume");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");

    // Stored as int to fit the columns and turned back into Qt::DropActions at the drop.
    const int copy = Qt::CopyAction;
    const int move = Qt::MoveAction;
    QTest::newRow("same volume, only copying offered: a copy") << false << copy << 0 << u"copy"_s;
    // Shift asks for a move that the source does not offer, so the drop is refused.
    QTest::newRow("only copying offered, Umschalt: nothing") << false << copy << int(Qt::ShiftModifier) << u"nothing"_s;
    QTest::newRow("other volume, only moving offered: a move") << true << move << 0 << u"move"_s;
    QTest::newRow("both offered, Strg: a copy") << false << (copy | move) << int(Qt::ControlModifier) << u"copy"_s;
    // A link is never carried out, so a drag offering only a link is refused.
    QTest::newRow("only a link offered: nothing") << false << int(Qt::LinkAction) << 0 << u"nothing"_s;
}

void TestPaneOperations::dropHonoursTheSource()
{
    QFETCH(bool, otherVolume);
    QFETCH(int, offered);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);

    TreeFixture t;
    TmpfsMounts volume;
    if (otherVolume && !volume.mount(t.path("target")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.file("source/file", "F"));
    QVERIFY(t.folder("target"));
    SyncPane pane(m_fs, SyncPane::Side::Right);
    pane.resize(600, 400);
    pane.show();
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("target")));
    drop(pane, pane.detailsView()->viewport(), QPoint(20, pane.detailsView()->viewport()->height() - 5),
         {t.path("source/file")}, Qt::KeyboardModifiers(modifiers), effect != u"nothing"_s, Qt::DropActions(offered));
    QTRY_COMPARE(TreeFixture::listTree(t.path("target")),
                 effect == u"nothing"_s ? QByteArrayList() : QByteArrayList{"file"});
    QCOMPARE(TreeFixture::listTree(t.path("source")), effect == u"move"_s ? QByteArrayList() : QByteArrayList{"file"});
    // The target starts empty, so no row may ask anything.
    QVERIFY(m_asked.isEmpty());
}

void TestPaneOperations::inputBlockedFromTheStart_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("a click on another control of the window") << u"click"_s;
    QTest::newRow("Strg+V in the list: a second paste") << u"paste"_s;
    QTest::newRow("Strg+V through a window shortcut") << u"shortcut"_s;
}

void TestPaneOperations::inputBlockedFromTheStart()
{
    QFETCH(QString, input);

    TreeFixture t;
    QVERIFY(t.file("a/first", "1"));
    QVERIFY(t.file("a/second", "2"));
    QVERIFY(t.folder("b"));
    // The hook runs inside the first copy, before the pane's progress dialog could exist, which is
    // when these rows send their input.
    FirstCopyHookFileSystem fs;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pane = new SyncPane(fs, SyncPane::Side::Left);
    auto *button = new QPushButton(u"Start"_s);
    layout->addWidget(pane);
    layout->addWidget(button);
    QSignalSpy clicked(button, &QPushButton::clicked);
    // A window-wide key, as the toolbar's actions have.
    auto *shortcut = new QShortcut(input == u"shortcut"_s ? QKeySequence(u"Ctrl+V"_s) : QKeySequence(), &window);
    QSignalSpy activated(shortcut, &QShortcut::activated);
    window.resize(600, 500);
    window.show();
    window.activateWindow();
    // Clicks and window shortcuts reach a window only once it is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pane->setExpertMode(true);
    QVERIFY(pane->setFolder(t.path("b")));
    // The clipboard holds a/second, so a paste that got through would add "second" to b.
    QGuiApplication::clipboard()->setMimeData(FileClipboard::mimeData({t.path("a/second")}, false));
    bool dialogShown = true;
    // Captured by reference, so dialogShown and the spies see what happens inside transfer.
    fs.beforeFirstCopy = [&] {
        // Well inside the first half-second: no dialog yet to make anything modal.
        dialogShown = visibleProgress() != nullptr;
        if (input == u"click"_s) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (input == u"paste"_s) {
            QTest::keyClick(pane->detailsView(), Qt::Key_V, Qt::ControlModifier);
        } else {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_V, Qt::ControlModifier);
        }
        // Delivers anything the input queued while the copy is still under way; all of it must be
        // swallowed.
        QCoreApplication::processEvents();
    };
    // transfer returns only when the operation is over, so the checks below see its end state.
    QVERIFY(pane->transfer({t.path("a/first")}, t.path("b"), Qt::CopyAction));
    QVERIFY(!dialogShown);
    // Neither the click nor the shortcut may have reached the window during the copy.
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(activated.size(), 0);
    // Only the transferred file: the second paste never happened.
    QCOMPARE(TreeFixture::listTree(t.path("b")), QByteArrayList{"first"});
    // Afterwards the window takes input again.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    if (input == u"shortcut"_s) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(activated.size(), 1);
    }
}

void TestPaneOperations::permanentDeleteKeepsAFolderWithAMount()
{
    TreeFixture t;
    TmpfsMounts volume;
    // The mount point is created before mounting, so f/victim holds a file system of its own at m.
    QVERIFY(t.folder("f/victim/m"));
    if (!volume.mount(t.path("f/victim/m")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.file("f/victim/a", "A"));
    QVERIFY(t.file("f/victim/m/inner", "I"));
    QVERIFY(t.file("f/victim/z", "Z"));
    QVERIFY(t.file("f/plain", "P"));
    // The whole tree, including f/plain, must stay as it is: a refused item stops the permanent
    // delete of every selected item.
    const QByteArrayList before = t.list();
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.show();
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("f")));
    pane.selectNames({"plain", "victim"});
    pane.detailsView()->setFocus();
    answer({PaneQuestion::Yes});
    QTest::keyClick(pane.detailsView(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(t.list(), before);
    // One confirmation, answered Ja, then the message explaining the refusal.
    QCOMPARE(m_asked.size(), 2);
    // The refusal gives text 1131, a blank line, then the folder with text 1116 and the mount's
    // path in parentheses.
    QCOMPARE(m_asked.last(), MessageTable::text(1131) + u"\n\n"_s + QString::fromUtf8(t.path("f/victim")) + u" ("_s
                                 + MessageTable::text(1116) + u": "_s + QString::fromUtf8(t.path("f/victim/m")) + u')');
}

void TestPaneOperations::moveIntoItsOwnFolderSaysWhy()
{
    TreeFixture t;
    QList<QByteArray> paths;
    // Twenty files named 10 to 29, so names sort in the order they were created.
    for (int i = 10; i < 30; ++i) {
        QVERIFY(t.file("f/" + QByteArray::number(i)));
        paths.append(t.path("f/" + QByteArray::number(i)));
    }
    SyncPane pane(m_fs, SyncPane::Side::Left);
    QVERIFY(pane.setFolder(t.path("f")));
    // Moving items into the folder they are already in leaves all 20 in place.
    QVERIFY(pane.transfer(paths, t.path("f"), Qt::MoveAction));
    QCOMPARE(TreeFixture::listTree(t.path("f")).size(), 20);
    // Each item says why; a list longer than the screen is cut, the rest counted.
    QCOMPARE(m_asked.size(), 1);
    const QStringList lines = m_asked.first().split(u'\n');
    // Two leading lines, 15 listed items, and one final line that counts the rest.
    QCOMPARE(lines.size(), 2 + 15 + 1);
    QCOMPARE(lines.at(2), QString::fromUtf8(paths.first()) + u" ("_s + MessageTable::text(1140) + u')');
    // 20 items less 15 shown leaves 5 to count.
    QCOMPARE(lines.last(), MessageTable::format(1145, {u"5"_s}));
}

void TestPaneOperations::folderNeverIntoItself()
{
    TreeFixture t;
    QVERIFY(t.file("dir/child/x"));
    // A separate fixture, so the large file lies outside the small volume.
    TreeFixture big;
    TmpfsMounts volume;
    // A 64k tmpfs, too small for the 256 KiB file; full records whether the mount worked.
    const bool full = volume.mount(t.path("small"), "64k");
    QVERIFY(big.file("large", QByteArray(256 * 1024, 'x')));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 400);
    pane.show();
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("dir")));
    // Dropped on the folder item "child": into it, which is below the folder itself.
    const QRect child = pane.detailsView()->visualRect(pane.listModel()->index(pane.listModel()->rowOfName("child"), 0));
    // Shift makes this a move, of dir into its own child.
    drop(pane, pane.detailsView()->viewport(), child.center(), {t.path("dir")}, Qt::ShiftModifier);
    QTRY_COMPARE(m_asked.size(), 1);
    QVERIFY(m_asked.first().contains(MessageTable::text(1132)));
    // Nothing moved; small/ appears only when the mount created it.
    QCOMPARE(t.list(), QByteArrayList({"dir/", "dir/child/", "dir/child/x"}) + (full ? QByteArrayList{"small/"} : QByteArrayList{}));

    if (!full)
        QSKIP("tmpfs cannot be mounted here");
    // A move into a full volume fails and keeps its source whole, with no partial file.
    answer({});
    QVERIFY(pane.setFolder(t.path("small")));
    // A point in empty space of the list, so the drop goes into small itself.
    drop(pane, pane.detailsView()->viewport(), QPoint(10, 100), {big.path("large")}, Qt::ShiftModifier);
    QTRY_COMPARE(m_asked.size(), 1);
    // The message carries the file system's text for ENOSPC.
    QVERIFY(m_asked.first().contains(FileSystem::errorText(ENOSPC)));
    QCOMPARE(big.read("large").size(), 256 * 1024);
    // Neither a complete nor a partial file is left in small.
    QCOMPARE(TreeFixture::listTree(t.path("small")), QByteArrayList());
}

void TestPaneOperations::clipboardFormats()
{
    // A cut of two paths, one with a space and a raw 0xFF byte, to check encoding in all three
    // formats.
    QMimeData *data = FileClipboard::mimeData({"/a b/c\xff", "/x"}, true);
    // The URI list percent-encodes space and byte and ends every line with CRLF.
    QCOMPARE(data->data(u"text/uri-list"_s), QByteArray("file:///a%20b/c%FF\r\nfile:///x\r\n"));
    // The GNOME format starts with the word cut and separates lines with LF, with no trailing
    // newline.
    QCOMPARE(data->data(u"x-special/gnome-copied-files"_s), QByteArray("cut\nfile:///a%20b/c%FF\nfile:///x"));
    QCOMPARE(data->data(u"application/x-kde-cutselection"_s), QByteArray("1"));
    QCOMPARE(FileClipboard::paths(data), QList<QByteArray>({"/a b/c\xff", "/x"}));
    QVERIFY(FileClipboard::isCut(data));
    delete data;

    QMimeData foreign;
    // A comment line, an https URI, a file URI of another host, and a localhost file URI with
    // encoded UTF-8 and a trailing slash.
    foreign.setData(u"text/uri-list"_s, "# comment\r\nhttps://example.org/x\r\nfile://otherhost/y\r\nfile://localhost/z%C3%A4/\r\n");
    // Only the localhost file URI yields a path, decoded to bytes and without its trailing slash.
    QCOMPARE(FileClipboard::paths(&foreign), QList<QByteArray>({"/z\xc3\xa4"}));
    // Without a cut marker the data counts as a copy; the KDE marker alone makes it a cut.
    QVERIFY(!FileClipboard::isCut(&foreign));
    foreign.setData(u"application/x-kde-cutselection"_s, "1");
    QVERIFY(FileClipboard::isCut(&foreign));
    QMimeData web;
    web.setData(u"text/uri-list"_s, "https://example.org/x\r\n");
    // URIs that are not local files do not count as files.
    QVERIFY(!FileClipboard::hasFiles(&web));
}

void TestPaneOperations::cutAndPaste()
{
    TreeFixture t;
    QVERIFY(t.file("left/one", "1"));
    QVERIFY(t.file("left/two", "2"));
    QVERIFY(t.folder("right"));
    SyncPane left(m_fs, SyncPane::Side::Left);
    SyncPane right(m_fs, SyncPane::Side::Right);
    // Only the left pane is in expert mode, which Ctrl+X needs; the right pane pastes without it.
    left.setExpertMode(true);
    QVERIFY(left.setFolder(t.path("left")));
    QVERIFY(right.setFolder(t.path("right")));
    left.selectNames({"one"});
    left.detailsView()->setFocus();
    QTest::keyClick(left.detailsView(), Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X put a cut on the clipboard, so the paste below moves rather than copies.
    QVERIFY(FileClipboard::isCut(QGuiApplication::clipboard()->mimeData()));
    QTest::keyClick(right.detailsView(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t.list(), QByteArrayList({"left/", "left/two", "right/", "right/one"}));
    QCOMPARE(right.listModel()->rowCount(), 1);
    // Copy: the source stays.
    left.selectNames({"two"});
    QTest::keyClick(left.detailsView(), Qt::Key_C, Qt::ControlModifier);
    // paste() pastes as Ctrl+V would, and the copied source stays in left.
    QVERIFY(right.paste());
    QCOMPARE(t.list(), QByteArrayList({"left/", "left/two", "right/", "right/one", "right/two"}));
    // No name in right was taken, so nothing was asked.
    QVERIFY(m_asked.isEmpty());
}

void TestPaneOperations::menuActsOnItsSide()
{
    TreeFixture t;
    QVERIFY(t.file("l/x"));
    QVERIFY(t.file("r/y"));
    MainWindow window(m_fs);
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SyncPane *left = window.pane(SyncWindow::Side::Left);
    SyncPane *right = window.pane(SyncWindow::Side::Right);
    PaneMenu *menu = window.listMenu();
    QCOMPARE(menu->objectName(), u"PopupMenuListView"_s);

    // At the root: no folder, so no new folder and no properties; nothing to paste.
    right->detailsView()->setFocus();
    // The right pane's list has the focus, which focusedList reports as 1.
    QCOMPARE(window.focusedList(), 1);
    // Emitting the request stands in for a right-click on the list.
    Q_EMIT right->listMenuRequested(QPoint(100, 100));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pane(), right);
    // At the root none of these apply, and the clipboard is empty after init.
    QVERIFY(!menu->item(u"NeuOrdner"_s)->isEnabled());
    QVERIFY(!menu->item(u"Eigenschaften"_s)->isEnabled());
    QVERIFY(!menu->item(u"Einfuegen"_s)->isEnabled());
    QCOMPARE(menu->item(u"Einfuegen"_s)->shortcut(), QKeySequence(u"Ctrl+V"_s));
    QCOMPARE(menu->item(u"Aktualisieren"_s)->toolTip(), u"Aktualisiert die aktuelle Anzeige."_s);
    menu->close();

    QVERIFY(left->setFolder(t.path("l")));
    QVERIFY(right->setFolder(t.path("r")));
    QGuiApplication::clipboard()->setMimeData(FileClipboard::mimeData({t.path("l/x")}, false));
    // Style 2 is the one the view submenu shows as Liste.
    left->setViewStyle(2);
    Q_EMIT left->listMenuRequested(QPoint(100, 100));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pane(), left);
    QVERIFY(menu->item(u"Einfuegen"_s)->isEnabled());
    QVERIFY(menu->item(u"NeuOrdner"_s)->isEnabled());
    // The view submenu marks the side's style; its items form one radio group.
    Q_EMIT menu->item(u"Ansicht2"_s)->menu()->aboutToShow();
    QVERIFY(menu->item(u"Liste"_s)->isChecked());
    QVERIFY(!menu->item(u"Details"_s)->isChecked());
    menu->item(u"Details"_s)->trigger();
    // Details applies to both panes: each ends at style 3.
    QCOMPARE(left->viewStyle(), 3);
    QCOMPARE(right->viewStyle(), 3);
    menu->item(u"GrosseSymbole"_s)->trigger();
    QCOMPARE(left->viewStyle(), 0);
    // GrosseSymbole sets style 0 on the menu's pane only; the right pane stays at 3.
    QCOMPARE(right->viewStyle(), 3);
    // Paste into the side the menu opened on, even when the focus moved on.
    right->detailsView()->setFocus();
    menu->item(u"Einfuegen"_s)->trigger();
    // l/x pasted into its own folder gets the name "l/x (Kopie)" rather than replacing itself.
    QCOMPARE(t.list(), QByteArrayList({"l/", "l/x", "l/x (Kopie)", "r/", "r/y"})); // pasted into its own folder
    // Reopening the menu on the right pane moves its target there.
    Q_EMIT right->listMenuRequested(QPoint(100, 100));
    menu->item(u"Einfuegen"_s)->trigger();
    QCOMPARE(t.list(), QByteArrayList({"l/", "l/x", "l/x (Kopie)", "r/", "r/x", "r/y"}));
    menu->close();

    // Expert mode follows BtnExpert.
    QAction *expert = window.action(u"BtnExpert"_s);
    QVERIFY(!left->detailsView()->dragEnabled());
    expert->trigger();
    QVERIFY(expert->isChecked());
    QVERIFY(left->detailsView()->dragEnabled() && right->iconView()->dragEnabled());
    expert->trigger();
    QVERIFY(!right->detailsView()->dragEnabled());
}

void TestPaneOperations::newFolderNames()
{
    TreeFixture t;
    QVERIFY(t.folder("f"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.show();
    QVERIFY(pane.setFolder(t.path("f")));
    // The first free name is plain, the next gets (2).
    QCOMPARE(pane.createNewFolder(), t.path("f/Neuer Ordner"));
    QCOMPARE(pane.createNewFolder(), t.path("f/Neuer Ordner (2)"));
    QVERIFY(t.file("f/Neuer Ordner (3)"));
    // A file already named "Neuer Ordner (3)" is skipped, so the next folder gets (4).
    QCOMPARE(pane.createNewFolder(), t.path("f/Neuer Ordner (4)"));
    const auto editor = [&] { return pane.detailsView()->viewport()->findChild<QLineEdit *>(); };
    QVERIFY(!editor()); // expert mode off: no renaming
    // The new folder becomes the selection even without an editor.
    QCOMPARE(pane.selectedPaths(), QList<QByteArray>({t.path("f/Neuer Ordner (4)")}));
    // The tree lists it too.
    const QModelIndex node = pane.treeModel()->indexForPath(t.path("f/Neuer Ordner (2)"));
    QVERIFY(node.isValid());
    pane.setExpertMode(true);
    QVERIFY(!pane.createNewFolder().isEmpty());
    // With expert mode on, the new folder opens at once in an editor.
    QVERIFY(editor() && editor()->isVisible());
    QCOMPARE(editor()->text(), u"Neuer Ordner (5)"_s);
}

void TestPaneOperations::expertKeys_data()
{
    QTest::addColumn<bool>("inTree");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("expert");
    QTest::addColumn<QString>("effect");

    const int none = Qt::NoModifier;
    // Each row is added twice; with expert mode off every row expects nothing.
    for (const bool expert : {true, false}) {
        const auto row = [&](const char *name, bool inTree, int key, int mods, const QString &effect) {
            QTest::addRow("%s, expert mode %s", name, expert ? "on" : "off")
                << inTree << key << mods << expert << (expert ? effect : u"nothing"_s);
        };
        row("F2 in the list", false, Qt::Key_F2, none, u"rename a"_s);
        row("F2 in the tree", true, Qt::Key_F2, none, u"rename f"_s);
        row("Entf", false, Qt::Key_Delete, none, u"ask"_s);
        row("Entf in the tree", true, Qt::Key_Delete, none, u"ask"_s);
        row("Strg+C in the list", false, Qt::Key_C, Qt::ControlModifier, u"copy a"_s);
        row("Strg+C in the tree", true, Qt::Key_C, Qt::ControlModifier, u"copy f"_s);
        row("Strg+X in the list", false, Qt::Key_X, Qt::ControlModifier, u"cut a"_s);
        row("Strg+X in the tree", true, Qt::Key_X, Qt::ControlModifier, u"cut f"_s);
        row("Alt+Enter", false, Qt::Key_Return, Qt::AltModifier, u"properties"_s);
        // Insert makes a new folder and opens its editor in the view that had the focus.
        row("Einfg in the list", false, Qt::Key_Insert, none, u"rename Neuer Ordner"_s);
        row("Einfg in the tree", true, Qt::Key_Insert, none, u"rename Neuer Ordner"_s);
    }
}

void TestPaneOperations::expertKeys()
{
    QFETCH(bool, inTree);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, expert);
    QFETCH(QString, effect);

    TreeFixture t;
    QVERIFY(t.file("f/a", "A"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 500);
    pane.show();
    pane.setExpertMode(expert);
    QVERIFY(pane.setFolder(t.path("f")));
    const QModelIndex a = pane.listModel()->index(pane.listModel()->rowOfName("a"), 0);
    // "a" is current and selected in the list, so list keys act on it and tree keys on the folder
    // f.
    pane.detailsView()->selectionModel()->setCurrentIndex(a, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QAbstractItemView *view = inTree ? static_cast<QAbstractItemView *>(pane.tree()) : pane.detailsView();
    // The view that did not get the key must never open an editor.
    QAbstractItemView *other = inTree ? static_cast<QAbstractItemView *>(pane.detailsView()) : pane.tree();
    view->setFocus();
    QSignalSpy properties(&pane, &SyncPane::propertiesRequested);
    // Nein keeps the item if the key asks to delete.
    answer({PaneQuestion::No});

    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    if (effect.startsWith(u"rename "_s)) {
        QVERIFY(editor(view));
        QCOMPARE(editor(view)->text(), effect.mid(7));
    } else {
        QVERIFY(!editor(view));
    }
    QVERIFY(!editor(other));
    // Plain Delete asks text 1137 with the count 1, unlike Shift+Delete's 1138.
    QCOMPARE(m_asked, effect == u"ask"_s ? QStringList{MessageTable::format(1137, {u"1"_s})} : QStringList());
    QCOMPARE(properties.size(), effect == u"properties"_s ? 1 : 0);
    // Strg+C and Strg+X put the list's selection, in the tree its selected folder, on the clipboard.
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    const bool clipped = effect.startsWith(u"copy "_s) || effect.startsWith(u"cut "_s);
    // Tree rows act on the folder f, list rows on f/a.
    const QByteArray item = effect.endsWith(u" f"_s) ? t.path("f") : t.path("f/a");
    QCOMPARE(FileClipboard::paths(clip), clipped ? QList<QByteArray>{item} : QList<QByteArray>());
    QCOMPARE(FileClipboard::isCut(clip), effect.startsWith(u"cut "_s));
    // Only the Insert rows create a folder.
    QCOMPARE(t.list(), effect.endsWith(u"Neuer Ordner"_s) ? QByteArrayList({"f/", "f/Neuer Ordner/", "f/a"})
                                                           : QByteArrayList({"f/", "f/a"}));
    // The list's selection stays with what was selected.
    QCOMPARE(pane.selectedPaths(), effect == u"rename Neuer Ordner"_s && !inTree
                                       ? QList<QByteArray>{t.path("f/Neuer Ordner")}
                                       : QList<QByteArray>{t.path("f/a")});
}

void TestPaneOperations::treeDeletesItsFolder_data()
{
    QTest::addColumn<QByteArray>("node"); // below the fixture; "~" the home volume, "" the root
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArrayList>("after");

    const QByteArrayList before{"f/", "f/a", "f/sub/", "f/sub/b"};
    QTest::newRow("a folder: gone, its parent selected") << QByteArray("f/sub") << true
                                                         << QByteArrayList{"f/", "f/a"};
    // A volume such as home has no item to delete.
    QTest::newRow("a volume is no item") << QByteArray("~") << false << before;
    QTest::newRow("the root is no item") << QByteArray() << false << before;
}

void TestPaneOperations::treeDeletesItsFolder()
{
    QFETCH(QByteArray, node);
    QFETCH(bool, asked);
    QFETCH(QByteArrayList, after);

    TreeFixture t;
    QVERIFY(t.file("f/a"));
    QVERIFY(t.file("f/sub/b"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 500);
    pane.show();
    pane.setExpertMode(true);
    // "~" stands for the home folder and an empty node for the root.
    const QByteArray folder = node == "~" ? QFile::encodeName(QDir::homePath()) : node.isEmpty() ? node : t.path(node);
    QVERIFY(pane.setFolder(folder));
    pane.tree()->setFocus();
    answer({PaneQuestion::Yes});

    // Shift+Delete permanently deletes the tree's current folder; Ja confirms.
    QTest::keyClick(pane.tree(), Qt::Key_Delete, Qt::ShiftModifier);

    // Only a real folder asks, with the text for one item.
    QCOMPARE(m_asked, asked ? QStringList{MessageTable::format(1138, {u"1"_s})} : QStringList());
    QCOMPARE(t.list(), after);
    // After deleting sub the pane shows its parent f; otherwise it stays where it was.
    QCOMPARE(pane.folder(), asked ? t.path("f") : folder);
    // The tree's current node follows the pane's folder.
    QCOMPARE(pane.treeModel()->pathOf(pane.tree()->currentIndex()), pane.folder());
}

void TestPaneOperations::renameInTree_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<QByteArray>("folderAfter");
    QTest::addColumn<int>("questions");

    const QByteArrayList before = {"f/", "f/a", "f/sub/", "f/sub/deep/", "f/sub/deep/x"};
    // Renaming the folder shown: the pane's folder takes the new path.
    QTest::newRow("the selected node: the list follows")
        << QByteArray("f/sub") << QByteArray("f/sub") << u"neu \u00e4"_s
        << QByteArrayList({"f/", "f/a", "f/neu \xc3\xa4/", "f/neu \xc3\xa4/deep/", "f/neu \xc3\xa4/deep/x"})
        << QByteArray("f/neu \xc3\xa4") << 0;
    // Renaming a node above the folder shown: that folder's path changes with it.
    QTest::newRow("a node above the selected one")
        << QByteArray("f/sub/deep") << QByteArray("f/sub") << u"neu"_s
        << QByteArrayList({"f/", "f/a", "f/neu/", "f/neu/deep/", "f/neu/deep/x"}) << QByteArray("f/neu/deep") << 0;
    // Renaming a folder that the list of f shows: the list's selection follows it.
    QTest::newRow("a node in the list's folder: its selection moves along")
        << QByteArray("f") << QByteArray("f/sub") << u"neu"_s
        << QByteArrayList({"f/", "f/a", "f/neu/", "f/neu/deep/", "f/neu/deep/x"}) << QByteArray("f") << 0;
    // "a" already exists in f: one question, the tree keeps its name.
    QTest::newRow("a taken name is never replaced") << QByteArray("f/sub") << QByteArray("f/sub") << u"a"_s << before
                                                    << QByteArray("f/sub") << 1;
    // The same name changes nothing and asks nothing.
    QTest::newRow("unchanged") << QByteArray("f/sub") << QByteArray("f/sub") << u"sub"_s << before << QByteArray("f/sub")
                               << 0;
}

void TestPaneOperations::renameInTree()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, node);
    QFETCH(QString, newName);
    QFETCH(QByteArrayList, after);
    QFETCH(QByteArray, folderAfter);
    QFETCH(int, questions);

    TreeFixture t;
    QVERIFY(t.file("f/a"));
    QVERIFY(t.file("f/sub/deep/x"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 500);
    pane.show();
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path(current)));
    // sub is expanded so the test can check that its renamed node stays expanded.
    pane.tree()->expand(pane.treeModel()->indexForPath(t.path("f/sub")));
    // Selects sub in the list, which matters only when the list shows f.
    pane.selectNames({"sub"});
    const QModelIndex index = pane.treeModel()->indexForPath(t.path(node));
    pane.tree()->edit(index);
    QVERIFY(editor(pane.tree()));
    editor(pane.tree())->setText(newName);
    QTest::keyClick(editor(pane.tree()), Qt::Key_Return);
    QTRY_VERIFY(!editor(pane.tree()));
    // The new name is encoded as the file system would encode it.
    const QByteArray renamed = t.path("f/" + QFile::encodeName(newName));
    // The renamed node is there under its new name, expanded as it was.
    const auto renamedNode = [&] { return pane.treeModel()->indexForPath(questions ? t.path(node) : renamed); };
    QTRY_VERIFY(renamedNode().isValid());
    QTRY_VERIFY(pane.tree()->isExpanded(renamedNode()));

    QTRY_COMPARE(m_asked.size(), questions);
    QTRY_COMPARE(t.list(), after);
    QCOMPARE(pane.folder(), t.path(folderAfter));
    QCOMPARE(pane.treeModel()->pathOf(pane.tree()->currentIndex()), t.path(folderAfter));
    if (questions)
        QVERIFY(m_asked.first().startsWith(MessageTable::text(1131)));
    if (current == "f")
        QCOMPARE(pane.selectedPaths(), QList<QByteArray>{renamed});
}

void TestPaneOperations::treeDrops_data()
{
    QTest::addColumn<bool>("expert");
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QByteArrayList>("after");

    const QByteArrayList untouched = {"dst/", "dst/inner/", "src/", "src/file"};
    // A drop on a folder node moves the file into it.
    QTest::newRow("on a folder node: into it") << true << QByteArray("dst/inner")
                                               << QByteArrayList({"dst/", "dst/inner/", "dst/inner/file", "src/"});
    // The root has no folder to drop into.
    QTest::newRow("on the root: refused") << true << QByteArray() << untouched;
    // Without expert mode the tree accepts no drops.
    QTest::newRow("expert mode off: nothing") << false << QByteArray("dst/inner") << untouched;
}

void TestPaneOperations::treeDrops()
{
    QFETCH(bool, expert);
    QFETCH(QByteArray, node);
    QFETCH(QByteArrayList, after);

    TreeFixture t;
    QVERIFY(t.file("src/file", "F"));
    QVERIFY(t.folder("dst/inner"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 500);
    pane.show();
    pane.setExpertMode(expert);
    QVERIFY(pane.setFolder(t.path("dst/inner")));
    // The list ends on src, so after a move it must show no rows.
    QVERIFY(pane.setFolder(t.path("src")));
    QTreeView *tree = pane.tree();
    QCOMPARE(tree->viewport()->acceptDrops(), expert);
    // The empty node means the tree's root index.
    const QModelIndex target = node.isEmpty() ? pane.treeModel()->rootIndex() : pane.treeModel()->indexForPath(t.path(node));
    tree->scrollTo(target);
    // Accepted only with expert mode and a real folder node.
    drop(pane, tree->viewport(), tree->visualRect(target).center(), {t.path("src/file")}, {}, expert && !node.isEmpty());
    QTRY_COMPARE(t.list(), after);
    QVERIFY(m_asked.isEmpty());
    // The list of the dragged file's folder follows.
    QTRY_COMPARE(pane.listModel()->rowCount(), after.contains("src/file") ? 1 : 0);
}

void TestPaneOperations::hoverExpandsANode()
{
    TreeFixture t;
    QVERIFY(t.folder("dst/inner"));
    QVERIFY(t.file("src/file"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 500);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("src")));
    QTreeView *tree = pane.tree();
    // The drag must rest 700 ms on a node before it expands.
    QCOMPARE(tree->autoExpandDelay(), 700);
    QModelIndex node = pane.treeModel()->indexForPath(t.path("dst"));
    tree->scrollTo(node);
    QVERIFY(!tree->isExpanded(node));
    // A drag resting on the node: the view checks where the pointer is when its delay
    // ends. Should the tree have laid itself out anew meanwhile (a busy machine), the
    // pointer comes to rest on the node again, as a user's hand would follow it.
    QMimeData *data = FileClipboard::mimeData({t.path("src/file")}, false);
    bool expanded = false;
    // Up to five attempts, each waiting 2 s for the expansion before trying again.
    for (int attempt = 0; attempt < 5 && !expanded; ++attempt) {
        node = pane.treeModel()->indexForPath(t.path("dst"));
        tree->scrollTo(node);
        const QPoint pos = tree->visualRect(node).center();
        // The real pointer is placed over the node too, since the view checks where the pointer is
        // when its delay ends.
        QCursor::setPos(tree->viewport()->mapToGlobal(pos));
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &move);
        expanded = QTest::qWaitFor([&] { return tree->isExpanded(node); }, 2000);
    }
    QVERIFY(expanded);
    // Ends the drag without a drop.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(tree->viewport(), &leave);
    delete data;
    // Nothing was dropped.
    QCOMPARE(t.list(), QByteArrayList({"dst/", "dst/inner/", "src/", "src/file"}));
}

void TestPaneOperations::progressDialog_data()
{
    QTest::addColumn<bool>("slow");
    QTest::addColumn<bool>("pressCancel");
    QTest::addColumn<bool>("question");
    QTest::addColumn<QByteArrayList>("after");

    // Both files copied into b, the source unchanged.
    const QByteArrayList copied = {"a/", "a/big", "a/small", "b/", "b/big", "b/small"};
    QTest::newRow("quick: no dialog") << false << false << false << copied;
    QTest::newRow("slow: the dialog shows") << true << false << false << copied;
    // Abbrechen: the file under way is not written, nothing after it is begun.
    QTest::newRow("slow, Abbrechen") << true << true << false << QByteArrayList({"a/", "a/big", "a/small", "b/"});
    // The time a question waits for its answer does not count.
    QTest::newRow("quick with a slowly answered question: no dialog") << false << false << true << copied;
}

void TestPaneOperations::progressDialog()
{
    QFETCH(bool, slow);
    QFETCH(bool, pressCancel);
    QFETCH(bool, question);
    QFETCH(QByteArrayList, after);

    TreeFixture t;
    // The large file is copied first; with a cancel it is the file under way.
    QVERIFY(t.file("a/big", QByteArray(64 * 1024, 'x')));
    QVERIFY(t.file("a/small", "s"));
    QVERIFY(t.folder("b"));
    // b/big exists, so the copy asks; the handler waits 1 s per question before answering Ja.
    if (question) {
        QVERIFY(t.file("b/big", "old"));
        m_slowAnswer = true;
        answer({PaneQuestion::Yes});
    }
    SlowCopyFileSystem slowFs;
    slowFs.pressCancel = pressCancel;
    // The slow file system is used only in the slow rows.
    SyncPane pane(slow ? static_cast<FileSystem &>(slowFs) : m_fs, SyncPane::Side::Left);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(pane.setFolder(t.path("b")));
    // Every dialog that shows, however briefly.
    QList<QString> shown;
    // An application-wide filter sees the Show event of every object, so a dialog shown only
    // briefly is recorded too.
    struct Watch : QObject
    {
        QList<QString> *shown;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<QProgressDialog *>(o))
                shown->append(static_cast<QProgressDialog *>(o)->labelText());
            // Returns false, so every event still reaches its object.
            return false;
        }
    } watch;
    watch.shown = &shown;
    qApp->installEventFilter(&watch);
    const bool done = pane.transfer({t.path("a/big"), t.path("a/small")}, t.path("b"), Qt::CopyAction);
    // Removed before watch goes out of scope.
    qApp->removeEventFilter(&watch);

    // transfer reports false when cancelled.
    QCOMPARE(done, !pressCancel);
    // In slow rows one dialog showed, with text 1135; quick rows show none, even with a 1 s
    // question.
    QCOMPARE(shown, slow ? QList<QString>{MessageTable::text(1135)} : QList<QString>());
    QCOMPARE(slowFs.sawDialog, slow);
    // Whatever happened, no dialog is left visible.
    QVERIFY(!visibleProgress());
    QCOMPARE(t.list(), after);
    QCOMPARE(m_asked.size(), question ? 1 : 0);
    // No progress dialog may cover a question while it waits.
    QVERIFY(!m_coveredQuestion);
}

void TestPaneOperations::properties()
{
    TreeFixture t;
    QVERIFY(t.file("folder/a"));
    QVERIFY(t.folder("folder/sub"));
    // 0750 appears in the dialog as rwxr-x---.
    QVERIFY(::chmod(t.path("folder").constData(), 0750) == 0);
    // Our own dialog.
    FolderProperties dialog(m_fs, t.path("folder"));
    const QList<QPair<QString, QString>> rows = dialog.rows();
    // Returns an empty string for a caption that is missing.
    const auto value = [&](const QString &caption) {
        for (const auto &r : rows) {
            if (r.first == caption)
                return r.second;
        }
        return QString();
    };
    QCOMPARE(value(u"Ort:"_s), QString::fromUtf8(t.root()));
    // The folder holds one file, a, and one folder, sub.
    QCOMPARE(value(u"Inhalt:"_s), u"1 Dateien, 1 Ordner"_s);
    QCOMPARE(value(u"Rechte:"_s), u"rwxr-x---"_s);
    QCOMPARE(value(u"Attribute:"_s), u"D"_s);
    QCOMPARE(value(u"Besitzer:"_s), u"root / root"_s);
    // The free-space value ends in " Bytes".
    QVERIFY(value(u"Frei:"_s).endsWith(u" Bytes"_s));

}

void TestPaneOperations::propertiesThroughTheFileManager_data()
{
    QTest::addColumn<bool>("service");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("ownDialog");

    // Without a registered service the pane's own dialog shows.
    QTest::newRow("no service: our dialog") << false << int(FakeFileManager::Shows) << true;
    QTest::newRow("the file manager shows them") << true << int(FakeFileManager::Shows) << false;
    QTest::newRow("an error: our dialog") << true << int(FakeFileManager::Fails) << true;
    // A call with no answer falls back once FolderProperties::ServiceTimeout runs out.
    QTest::newRow("no answer within 2 s: our dialog") << true << int(FakeFileManager::Silent) << true;
}

void TestPaneOperations::propertiesThroughTheFileManager()
{
    QFETCH(bool, service);
    QFETCH(int, reply);
    QFETCH(bool, ownDialog);

    // Skipped when initTestCase could not start a private bus.
    if (m_bus.address().isEmpty())
        QSKIP("no private D-Bus session");
    TreeFixture t;
    QVERIFY(t.folder("f\xe4lder"));
    // A separate named connection owns the service, and cleanupTestCase disconnects it by that
    // name.
    QDBusConnection connection = QDBusConnection::connectToBus(m_bus.address(), u"filemanager"_s);
    FakeFileManager manager;
    manager.reply = FakeFileManager::Reply(reply);
    if (service) {
        // Object and service name are registered only in the service rows; otherwise the name has
        // no owner.
        QVERIFY(connection.registerObject(u"/org/freedesktop/FileManager1"_s, &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService(u"org.freedesktop.FileManager1"_s));
    }
    QWidget owner;
    // show tries the file manager first and puts its own dialog under owner when that fails.
    FolderProperties::show(m_fs, t.path("f\xe4lder"), &owner);
    if (service) // the path's bytes, percent-encoded
        QTRY_COMPARE(manager.asked, QStringList({u"file://"_s + QString::fromLatin1(t.path("f\xe4lder").toPercentEncoding("/"))}));
    if (ownDialog) {
        // Four times the service timeout leaves room for the silent row.
        QTRY_VERIFY_WITH_TIMEOUT(owner.findChild<FolderProperties *>(), 4 * FolderProperties::ServiceTimeout);
        QVERIFY(owner.findChild<FolderProperties *>()->isVisible());
    } else {
        // 100 ms gives a wrong fallback time to appear.
        QTest::qWait(100);
        QVERIFY(!owner.findChild<FolderProperties *>());
    }
    // Unregistered so the next row starts without the service.
    connection.unregisterObject(u"/org/freedesktop/FileManager1"_s);
    connection.unregisterService(u"org.freedesktop.FileManager1"_s);
}

void TestPaneOperations::noOperationDuringARun()
{
    TreeFixture t;
    QVERIFY(t.file("a"));
    QVERIFY(t.folder("b"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("b")));
    QGuiApplication::clipboard()->setMimeData(FileClipboard::mimeData({t.path("a")}, false));
    // While a run is active, paste, new folder and transfer are all refused.
    pane.setRunActive(true);
    QVERIFY(!pane.paste());
    QVERIFY(pane.createNewFolder().isEmpty());
    QVERIFY(!pane.transfer({t.path("a")}, t.path("b"), Qt::CopyAction));
    // Each of the three asks with text 1139.
    QCOMPARE(m_asked, QStringList(3, MessageTable::text(1139)));
    // Nothing reached b.
    QCOMPARE(t.list(), QByteArrayList({"a", "b/"}));
    pane.setRunActive(false);
    // With the run over, the same clipboard pastes a into b.
    QVERIFY(pane.paste());
    QCOMPARE(t.list(), QByteArrayList({"a", "b/", "b/a"}));
}

ORDOVIX_WIDGET_TEST_MAIN(TestPaneOperations)
#include "tst_paneoperations.moc"
