/*
 * Drives the main window end to end against two temporary trees. init() gives each test fresh
 * trees, a SlowFileSystem and a new window that is shown and active, and cleanup() destroys them,
 * window first. A simulated click on a sync button returns only after its run has ended. Anything
 * that must happen during a run therefore goes into SlowFileSystem::atFirstStep, which fires
 * inside the first copy's progress loop. Message boxes and file dialogs that open inside such
 * nested loops are answered by polling timers (BoxAnswerer, onNextFileDialog), and results are
 * read from the target tree, the protocol, the action states and the status bar.
 */
#include "localfilesystem.h"
#include "mainwindow.h"
#include "manualselectionview.h"
#include "messagetable.h"
#include "optionspanel.h"
#include "privatebus.h"
#include "protocoldump.h"
#include "protocolfile.h"
#include "syncpane.h"
#include "testmain.h"
#include "treefixture.h"
#include "vxstatusbar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDBusMessage>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A file system whose copies take a while: each copy reports progress in steps (the
// run pumps its events there) before it copies, and stops when cancelled.
class SlowFileSystem : public LocalFileSystem
{
public:
    // Number of 10 ms pauses before each copy. At the default of 0, copies run as plain local
    // copies with no delay and no progress calls from this loop.
    int steps = 0;
    std::function<void()> atFirstStep; // runs once, inside the run

    // Each step sleeps, reports (steps, i) as progress, runs atFirstStep if one is set, and then
    // checks the cancel flag. For example, steps = 5 gives up to 50 ms and five progress calls
    // before the real copy starts.
    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details) override
    {
        for (int i = 0; i < steps; ++i) {
            QThread::msleep(10);
            if (progress)
                progress(steps, i);
            if (atFirstStep) {
                // The action is moved out and the member cleared before it runs. A copy started
                // while the action pumps events then finds no action, so each assignment fires
                // once.
                auto action = std::move(atFirstStep);
                atFirstStep = nullptr;
                action();
            }
            // The flag is checked after the action, so a cancel asked for inside the action
            // (Escape, close) stops this same copy with ECANCELED. LocalFileSystem::copyFile is
            // then never reached for it.
            if (cancel && *cancel) {
                setLastError(ECANCELED);
                return false;
            }
        }
        // The real copy runs only when every step has passed without a cancel.
        return LocalFileSystem::copyFile(source, target, progress, cancel, details);
    }
};

// Answers the message boxes that open from now on, in order, by pressing the button
// of the given role (Yes, No, Abort, Ok); keeps their texts.
class BoxAnswerer : public QObject
{
public:
    // Polls every 5 ms. Each answer is used as the object name of a child button of the box, so
    // {"Yes"} presses the child named "Yes".
    explicit BoxAnswerer(QStringList answers)
        : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start();
    }
    // Text and window title of each box this object pressed a button in, in the order answered.
    QStringList texts;
    QStringList titles;
    // Number of answers not yet taken from the list.
    int pending() const { return int(m_answers.size()); }

private:
    void poll()
    {
        // Only a QMessageBox that is the active modal widget counts; file dialogs and other modal
        // widgets are passed over.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // m_last keeps a box that was answered but has not closed yet from taking a second answer
        // on the next tick.
        if (!box || box == m_last || m_answers.isEmpty())
            return;
        auto *button = box->findChild<QAbstractButton *>(m_answers.takeFirst());
        if (!button)
            return;
        m_last = box;
        texts << box->text();
        titles << box->windowTitle();
        button->click();
    }
    QStringList m_answers;
    QTimer m_timer;
    // A QPointer, so it turns null once the answered box is deleted, and a new box at the same
    // address is not mistaken for it.
    QPointer<QMessageBox> m_last;
};

// Runs `action` on the next modal file dialog.
void onNextFileDialog(std::function<void(QFileDialog *)> action)
{
    // The timer is on the heap and deletes itself after it has found a dialog. Polling is needed
    // because the click that opens the dialog does not return while the dialog's exec() runs.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, so the dialog the action accepts, or any later one,
            // is not handled a second time by this timer.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// Text of each protocol line, in protocol order.
QStringList texts(const Protocol &protocol)
{
    QStringList result;
    for (const ProtocolLine &line : protocol.lines())
        result << line.text;
    return result;
}

// True as soon as some line's text begins with start. An empty start matches any protocol that has
// at least one line.
bool containsLine(const Protocol &protocol, const QString &start)
{
    for (const ProtocolLine &line : protocol.lines()) {
        if (line.text.startsWith(start))
            return true;
    }
    return false;
}

} // namespace

// Each slot runs between init() and cleanup(), so no test sees another's window, file system,
// trees or saved preferences.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void leftToRightCopies();
    void testRunThenManualRun();
    void ctrlNDuringManualRunChangesNothing();
    void escapeStopsASlowCopy();
    void closeDuringRun_data();
    void closeDuringRun();
    void protocolSwitchDuringRun_data();
    void protocolSwitchDuringRun();
    void settingsFileThroughDialogs();
    void loadErrorNoticeComesAfterTheLoader();
    void keysAndToolbar();
    void everyControlHasAnAccessibleName();
    void accessibleActionsActAsAClick_data();
    void accessibleActionsActAsAClick();
    void toolbarOverflowButtonHasAHint();
    void secondStartBringsWindowToFront();
    void helpOpensThroughTheDesktop();
    void taskbarSignalsOfARun();
    void switchOffAfterRun();

private:
    // Started once for the whole test case. taskbarSignalsOfARun skips itself when this bus has no
    // address.
    PrivateBus m_sessionBus;
    void showTrees();
    // Clicks the widget the window shows for the action, so the run takes the same path as a
    // user's click on the toolbar button.
    void click(const QString &actionName) { QTest::mouseClick(m_window->widgetFor(actionName), Qt::LeftButton); }
    QAction *act(const QString &name) { return m_window->action(name); }

    std::unique_ptr<TreeFixture> m_left;
    std::unique_ptr<TreeFixture> m_right;
    // The window is built on *m_fs, so cleanup() resets m_window before m_fs.
    std::unique_ptr<SlowFileSystem> m_fs;
    std::unique_ptr<MainWindow> m_window;
};

// Only when the bus starts is the variable set; otherwise the inherited session bus address stays.
void TestMainWindow::initTestCase()
{
    // The window's taskbar progress goes to a session bus of the test's own.
    if (m_sessionBus.start())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionBus.address().toUtf8());
}

void TestMainWindow::init()
{
    // Each window starts from no preferences; an earlier test's close wrote some.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Tarvel/Ordovix.conf"_s);
    // Two fresh trees per test. If a temporary tree could not be made, the test fails here.
    m_left = std::make_unique<TreeFixture>();
    m_right = std::make_unique<TreeFixture>();
    QVERIFY(m_left->isValid() && m_right->isValid());
    m_fs = std::make_unique<SlowFileSystem>();
    // The window is built on the slow file system, whose steps stay 0 until a test sets them.
    m_window = std::make_unique<MainWindow>(*m_fs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Activated and waited for, so that key clicks sent to the window (Ctrl+T, Escape, F1) are
    // delivered to it.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Shows the two trees in the panes (after the files of a test are in place).
void TestMainWindow::showTrees()
{
    // Each side is read back right away, so a folder that was not taken fails here rather than in
    // a later check.
    m_window->setSelectedFolder(SyncWindow::Side::Left, m_left->root());
    m_window->setSelectedFolder(SyncWindow::Side::Right, m_right->root());
    QCOMPARE(m_window->selectedFolder(SyncWindow::Side::Left), m_left->root());
    QCOMPARE(m_window->selectedFolder(SyncWindow::Side::Right), m_right->root());
}

void TestMainWindow::cleanup()
{
    // Window first, since it was built on m_fs. The trees go last, so their folders outlive
    // everything that used them.
    m_window.reset();
    m_fs.reset();
    m_left.reset();
    m_right.reset();
}

void TestMainWindow::leftToRightCopies()
{
    QVERIFY(m_left->file("a.txt", "alpha"));
    QVERIFY(m_left->file("sub/b.txt", "beta"));
    showTrees();
    click(u"BtnLR"_s);

    QCOMPARE(m_right->read("a.txt"), QByteArray("alpha"));
    QCOMPARE(m_right->read("sub/b.txt"), QByteArray("beta"));
    // The expected copy line is built from both roots. On a mismatch every protocol line is
    // printed.
    const QStringList lines = dump(m_window->protocol());
    const QString copied = u"G.|Ok bei    : Erzeuge      "_s + QString::fromUtf8(m_left->root()) + u"/**a.txt**  in  "_s
        + QString::fromUtf8(m_right->root());
    QVERIFY2(lines.contains(copied), qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(u"Gb|Fertig"_s));
    // QTRY retries, because the status panel text may be set after the click has returned.
    QTRY_COMPARE(m_window->statusBarWidget()->panelText(0), u"Fertig, Ergebnis s. Protokoll"_s);
    // After the run the sync button is up and enabled again, and loading settings is allowed.
    QVERIFY(!act(u"BtnLR"_s)->isChecked());
    QVERIFY(act(u"BtnLR"_s)->isEnabled());
    QVERIFY(act(u"BtnLoad"_s)->isEnabled());
    // The protocol page shows the lines without a widget per line.
    QCOMPARE(m_window->protocol().lineCount(), m_window->protocol().lines().size());
}

void TestMainWindow::testRunThenManualRun()
{
    QVERIFY(m_left->file("a.txt", "alpha"));
    QVERIFY(m_left->file("b.txt", "beta"));
    showTrees();
    // Test mode is on. The run that follows only lists what it would do and changes no files.
    click(u"BtnTest"_s);
    QVERIFY(m_window->options().Test);
    // In test mode the after-sync action box is disabled.
    QVERIFY(!m_window->findChild<QComboBox *>(u"cbAfterSync"_s)->isEnabled());
    click(u"BtnLR"_s);

    // Nothing was copied, but both files wait as rows of the to-do list, and the manual page is
    // shown.
    QCOMPARE(m_right->list(), QByteArrayList{});
    QCOMPARE(m_window->toDoList().rowCount(), 2);
    QTabWidget *pages = m_window->pages();
    QWidget *manualPage = m_window->findChild<QWidget *>(u"tsManuell"_s);
    QVERIFY(pages->isTabVisible(pages->indexOf(manualPage)));

    pages->setCurrentWidget(manualPage);
    // On the manual page only the left-to-right button stays visible. With no row ticked it is
    // disabled.
    QVERIFY(act(u"BtnLR"_s)->isVisible());
    QVERIFY(!act(u"BtnRL"_s)->isVisible());
    QVERIFY(!act(u"BtnLRL"_s)->isVisible());
    QVERIFY(!act(u"BtnTest"_s)->isVisible());
    QVERIFY(!act(u"BtnLR"_s)->isEnabled()); // nothing ticked

    // Ctrl+A in the manual view ticks every row and so enables the run button.
    QTest::keyClick(m_window->manualView(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_window->toDoList().anyRowChecked());
    QVERIFY(act(u"BtnLR"_s)->isEnabled());

    // This run carries out the ticked rows. Afterwards the list is empty, the manual page is
    // hidden and the sync page is current.
    click(u"BtnLR"_s);
    QCOMPARE(m_right->read("a.txt"), QByteArray("alpha"));
    QCOMPARE(m_right->read("b.txt"), QByteArray("beta"));
    QCOMPARE(m_window->toDoList().rowCount(), 0);
    QVERIFY(!pages->isTabVisible(pages->indexOf(manualPage)));
    QCOMPARE(pages->currentWidget(), m_window->findChild<QWidget *>(u"tsSync"_s));
    QVERIFY(containsLine(m_window->protocol(), MessageTable::text(1044)));
}

void TestMainWindow::ctrlNDuringManualRunChangesNothing()
{
    QVERIFY(m_left->file("a.txt", "alpha"));
    QVERIFY(m_left->file("b.txt", "beta"));
    showTrees();
    click(u"BtnTest"_s);
    click(u"BtnLR"_s);
    m_window->pages()->setCurrentWidget(m_window->findChild<QWidget *>(u"tsManuell"_s));
    QTest::keyClick(m_window->manualView(), Qt::Key_A, Qt::ControlModifier);

    bool stillChecked = false;
    bool stopEnabled = false;
    // Five steps per copy. The action runs inside the first copy, while the manual run still holds
    // both ticked rows.
    m_fs->steps = 5;
    m_fs->atFirstStep = [&] {
        // Ctrl+N during the run must leave row 1 ticked, and the run button checked and enabled.
        // Both states are read inside the run and checked once it has ended.
        QTest::keyClick(m_window->manualView(), Qt::Key_N, Qt::ControlModifier);
        stillChecked = m_window->toDoList().row(1).checked;
        stopEnabled = act(u"BtnLR"_s)->isEnabled() && act(u"BtnLR"_s)->isChecked();
    };
    click(u"BtnLR"_s);
    QVERIFY(stillChecked);
    QVERIFY(stopEnabled);
    // The run still reaches and copies the second row.
    QCOMPARE(m_right->read("b.txt"), QByteArray("beta"));
}

void TestMainWindow::escapeStopsASlowCopy()
{
    // The older time on the right (1,000,000,000 against 1,600,000,000 on the left) makes a.txt an
    // update; z.txt is new.
    QVERIFY(m_right->file("a.txt", "old"));
    QVERIFY(m_right->setTime("a.txt", 1'000'000'000));
    QVERIFY(m_left->file("a.txt", "new content"));
    QVERIFY(m_left->setTime("a.txt", 1'600'000'000));
    QVERIFY(m_left->file("z.txt", "later"));
    showTrees();
    // Fifty 10 ms steps give the first copy up to about 500 ms, so Escape arrives long before it
    // ends.
    m_fs->steps = 50;
    // The question that Escape raises is answered Yes.
    BoxAnswerer answers({u"Yes"_s});
    m_fs->atFirstStep = [&] { QTest::keyClick(m_window.get(), Qt::Key_Escape); };
    click(u"BtnLR"_s);

    // Exactly one question was asked, and the Yes stopped the run. a.txt keeps its old content and
    // z.txt is never created.
    QCOMPARE(answers.texts, QStringList{MessageTable::text(1014)});
    QCOMPARE(m_right->read("a.txt"), QByteArray("old"));
    QVERIFY(!m_fs->fileExists(m_right->path("z.txt")));
    QVERIFY(texts(m_window->protocol()).contains(MessageTable::text(1001)));
    QTRY_COMPARE(m_window->statusBarWidget()->panelText(0), u"Abgebrochen, Ergebnis s. Protokoll"_s);
    // Once the click returns, the engine is no longer inside its run call.
    QVERIFY(!m_window->engine().runCallActive());
}

void TestMainWindow::closeDuringRun_data()
{
    // Four rows: the exit button or close(), each answered No or Yes.
    QTest::addColumn<bool>("byExitButton");
    QTest::addColumn<QString>("answer");
    QTest::newRow("BtnExit, No") << true << u"No"_s;
    QTest::newRow("BtnExit, Yes") << true << u"Yes"_s;
    QTest::newRow("close(), No") << false << u"No"_s;
    QTest::newRow("close(), Yes") << false << u"Yes"_s;
}

void TestMainWindow::closeDuringRun()
{
    QFETCH(bool, byExitButton);
    QFETCH(QString, answer);
    QVERIFY(m_left->file("a.txt", "alpha"));
    QVERIFY(m_left->file("b.txt", "beta"));
    showTrees();
    // Twenty steps per copy, about 200 ms, so the close request lands inside the copy of the first
    // file.
    m_fs->steps = 20;
    BoxAnswerer answers({answer});
    bool visibleInsideRun = false;
    m_fs->atFirstStep = [&] {
        if (byExitButton)
            click(u"BtnExit"_s);
        else
            m_window->close();
        // Read right after the close request: the window must still be shown while the run is on
        // the stack, whatever the answer.
        visibleInsideRun = m_window->isVisible();
    };
    click(u"BtnLR"_s);
    QCOMPARE(answers.texts, QStringList{MessageTable::text(1014)});
    QVERIFY(visibleInsideRun); // never closed with the run on the stack
    // No lets the run go on, so b.txt is copied and the window stays open for the 50 ms wait. Yes
    // stops the run before b.txt, and the window closes later, so QTRY waits for that.
    if (answer == u"No"_s) {
        QCOMPARE(m_right->read("b.txt"), QByteArray("beta"));
        QTest::qWait(50);
        QVERIFY(m_window->isVisible());
    } else {
        QVERIFY(!m_fs->fileExists(m_right->path("b.txt")));
        QTRY_VERIFY(!m_window->isVisible());
    }
}

void TestMainWindow::protocolSwitchDuringRun_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Yes") << u"Yes"_s;
    QTest::newRow("No") << u"No"_s;
}

void TestMainWindow::protocolSwitchDuringRun()
{
    QFETCH(QString, answer);
    QVERIFY(m_left->file("a.txt", "alpha"));
    showTrees();
    m_fs->steps = 5;
    BoxAnswerer answers({answer});
    // Switching the protocol off during the run asks a question, and the answer decides every
    // check below.
    m_fs->atFirstStep = [&] { click(u"BtnNoProt"_s); };
    click(u"BtnLR"_s);
    QCOMPARE(answers.texts, QStringList{MessageTable::text(1051)});
    const QStringList lines = dump(m_window->protocol());
    // With Yes the button is checked, both lines and the other text appear in the protocol, the
    // protocol page hides and the auto-protocol button is disabled. With No each of these stays as
    // it was.
    const bool yes = answer == u"Yes"_s;
    QCOMPARE(act(u"BtnNoProt"_s)->isChecked(), yes);
    QCOMPARE(lines.contains(u"Rb|"_s + MessageTable::text(1071)), yes);
    QCOMPARE(lines.contains(u"Rb|...?"_s), yes);
    QCOMPARE(texts(m_window->protocol()).contains(MessageTable::text(1073)), yes);
    QTabWidget *pages = m_window->pages();
    QCOMPARE(pages->isTabVisible(pages->indexOf(m_window->findChild<QWidget *>(u"tsProt"_s))), !yes);
    QCOMPARE(act(u"BtnAutoProt"_s)->isEnabled(), !yes);
}

void TestMainWindow::settingsFileThroughDialogs()
{
    showTrees();
    SyncOptions changed = m_window->options();
    changed.Files = false;
    changed.FilterFile = u"*.txt"_s;
    changed.FilterFileOn = true;
    // Changing options alone does not enable Save, because no settings file has been named yet.
    m_window->setOptions(changed);
    QCOMPARE(m_window->options().FilterFile, u"*.txt"_s);
    QVERIFY(!act(u"BtnSave"_s)->isEnabled());

    const QString name = QString::fromUtf8(m_right->root()) + u"/job.syn"_s;
    // Answered from the polling timer, because the click does not return while the Save As dialog
    // is open.
    onNextFileDialog([&](QFileDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), u"Einstellungen speichern unter"_s);
        dialog->selectFile(name);
        static_cast<QDialog *>(dialog)->accept();
    });
    click(u"BtnSaveAs"_s);
    QFile saved(name);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file holds exactly the bytes the settings object builds for the right tree's mount
    // point.
    QCOMPARE(saved.readAll(), m_window->settingsFile().settingsBytes(m_fs->mountPoint(m_right->root())));
    QCOMPARE(m_window->windowTitle(), SettingsFile::BuildCaption(name));
    QVERIFY(m_window->windowTitle().endsWith(u" - [job.syn]"_s));
    QVERIFY(act(u"BtnSave"_s)->isEnabled());

    // Change the state, then load the file again through the open dialog.
    m_window->setSelectedFolder(SyncWindow::Side::Left, m_right->root());
    // Default options have Files on, so the load below must switch it off again.
    m_window->setOptions(SyncOptions{});
    QVERIFY(m_window->options().Files);
    onNextFileDialog([&](QFileDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), u"Einstellungsdatei öffnen"_s);
        dialog->selectFile(name);
        static_cast<QDialog *>(dialog)->accept();
    });
    click(u"BtnLoad"_s);
    // The loaded options reach the options object and the check box in the panel.
    QVERIFY(!m_window->options().Files);
    QCOMPARE(m_window->options().FilterFile, u"*.txt"_s);
    QVERIFY(m_window->options().FilterFileOn);
    auto *files = qobject_cast<QCheckBox *>(m_window->optionsPanel()->control(u"cbFiles"_s));
    QVERIFY(files && !files->isChecked());
    // Loading also brings back the left folder that was selected when the file was saved.
    QCOMPARE(m_window->selectedFolder(SyncWindow::Side::Left), m_left->root());
}

void TestMainWindow::loadErrorNoticeComesAfterTheLoader()
{
    // A settings file that the loader rejects, as the check on loaded below requires.
    QVERIFY(m_right->file("bad.syn", "<?xml version=\"1.0\"?>\r\n<Ordovix>\r\n  <Version>99</Version>\r\n</Ordovix>\r\n"));
    BoxAnswerer answers({u"Ok"_s});
    QSignalSpy shown(m_window.get(), &MainWindow::deferredNoticeShown);
    // The loader fails without showing anything. The notice comes afterwards from the event loop,
    // is counted by the deferredNoticeShown spy and is answered Ok.
    const bool loaded = m_window->settingsFile().LoadSettingsFile(QString::fromUtf8(m_right->path("bad.syn")),
                                                                  false, false, false);
    QVERIFY(!loaded);
    QVERIFY(answers.texts.isEmpty()); // nothing was shown while the loader ran
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(answers.texts, QStringList{MessageTable::text(1046)});
    QCOMPARE(answers.titles, QStringList{u"Fehler"_s});
}

void TestMainWindow::keysAndToolbar()
{
    QToolBar *bar = m_window->toolBar();
    // On the left the toolbar is vertical, and the start-file field must shrink below 200 pixels.
    m_window->addToolBar(Qt::LeftToolBarArea, bar);
    QCOMPARE(m_window->toolBarArea(bar), Qt::LeftToolBarArea);
    auto *startSyn = m_window->findChild<QWidget *>(u"ebInitialSyn"_s);
    QVERIFY(startSyn && startSyn->width() < 200); // a side toolbar stays narrow
    // Ctrl+T puts the toolbar back on top, where the field takes its fixed width of 283.
    QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(m_window->toolBarArea(bar), Qt::TopToolBarArea);
    QCOMPARE(startSyn->width(), 283);
    QVERIFY(bar->isVisible());
    // The user cannot hide the toolbar.
    QVERIFY(!bar->toggleViewAction()->isVisible());

    // Escape while idle asks nothing.
    BoxAnswerer answers({u"Yes"_s});
    // The 30 ms wait spans about six 5 ms BoxAnswerer polls, enough to catch a box if one opened.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QTest::qWait(30);
    QVERIFY(answers.texts.isEmpty());

    // The exclusive pair of questions: at most one of them, both may be off.
    act(u"miAskLast"_s)->trigger();
    act(u"miAskFull"_s)->trigger();
    QVERIFY(!m_window->options().AskLast && m_window->options().AskFull);
    act(u"miAskFull"_s)->trigger();
    QVERIFY(!m_window->options().AskLast && !m_window->options().AskFull);

    // The log-file list: the button shows checked for every item but the first.
    m_window->findChild<QAction *>(u"LstLogProt2"_s)->trigger();
    // The item named LstLogProt2 sets the option to 2.
    QCOMPARE(m_window->options().LogProtokoll, 2);
    QVERIFY(act(u"BtnLogProt"_s)->isChecked());
    m_window->findChild<QAction *>(u"LstLogProt0"_s)->trigger();
    QVERIFY(!act(u"BtnLogProt"_s)->isChecked());
}

void TestMainWindow::everyControlHasAnAccessibleName()
{
    QStringList unnamed;
    const QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Only interactive kinds count, and only those visible within the window. Qt's own helper
        // widgets, whose object names start with qt_, are skipped.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w)
            || qobject_cast<QTabWidget *>(w);
        if (!control || !w->isVisibleTo(m_window.get()) || w->objectName().startsWith(u"qt_"_s))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        // A missing interface or a blank name counts as unnamed. Each one is listed by class and
        // object name for the failure message.
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName());
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    QCOMPARE(m_window->widgetFor(u"BtnLR"_s)->accessibleName(), u"Links nach rechts synchronisieren"_s);
    // The widget behind an action is named after the action with a Button suffix.
    QCOMPARE(m_window->widgetFor(u"BtnLR"_s)->objectName(), u"BtnLRButton"_s);
}

void TestMainWindow::accessibleActionsActAsAClick_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QByteArrayList>("left");
    QTest::addColumn<QByteArrayList>("right");

    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    // a.txt starts on the left and b.txt on the right. For example, left to right copies a.txt
    // across, so the right ends with both; test mode changes neither side.
    const QByteArrayList before{"a.txt"};
    const QByteArrayList both{"a.txt", "b.txt"};
    QTest::newRow("Links nach rechts, Toggle") << u"BtnLR"_s << toggle << before << both;
    QTest::newRow("Links nach rechts, Press") << u"BtnLR"_s << press << before << both;
    QTest::newRow("Rechts nach links, Toggle") << u"BtnRL"_s << toggle << both << QByteArrayList{"b.txt"};
    QTest::newRow("Beide Richtungen, Toggle") << u"BtnLRL"_s << toggle << both << both;
    QTest::newRow("Testmodus, Toggle") << u"BtnTest"_s << toggle << before << QByteArrayList{"b.txt"};
}

// A screen reader invokes a button's accessible action: it does what a click does.
void TestMainWindow::accessibleActionsActAsAClick()
{
    QFETCH(QString, button);
    QFETCH(QString, actionName);
    QFETCH(QByteArrayList, left);
    QFETCH(QByteArrayList, right);
    QVERIFY(m_left->file("a.txt", "alpha"));
    QVERIFY(m_right->file("b.txt", "beta"));
    showTrees();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_window->widgetFor(button));
    QVERIFY(iface && iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(actionName));

    // The action goes through the accessibility interface, not a mouse click.
    iface->actionInterface()->doAction(actionName);

    // QTRY waits until the engine has left its run call.
    QTRY_VERIFY(!m_window->engine().runCallActive());
    QCOMPARE(m_left->list(), left);
    QCOMPARE(m_right->list(), right);
    // Only a real run ends with the done line. The test button stays checked, as does the Test
    // option.
    const bool test = button == u"BtnTest"_s;
    QCOMPARE(dump(m_window->protocol()).contains(u"Gb|Fertig"_s), !test);
    // The button shows what its item holds: a sync button is up again after its run.
    QCOMPARE(act(button)->isChecked(), test);
    QCOMPARE(qobject_cast<QAbstractButton *>(m_window->widgetFor(button))->isChecked(), test);
    QCOMPARE(m_window->options().Test, test);
}

void TestMainWindow::toolbarOverflowButtonHasAHint()
{
    // A window narrower than the toolbar (the user may make it so on a small screen;
    // the options panel, which holds the window at its own width, lets go of it here).
    for (OptionsPanel *panel : m_window->findChildren<OptionsPanel *>())
        panel->setMinimumWidth(0);
    // With every minimum cleared, the 400-pixel-wide window is narrower than the toolbar, so the
    // toolbar's extension button appears.
    m_window->setMinimumSize(0, 0);
    m_window->resize(400, 500);
    QToolBar *bar = m_window->toolBar();
    // Qt's internal object name for the toolbar extension button.
    auto *more = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
    QVERIFY(more);
    QTRY_VERIFY(more->isVisible());
    // The tooltip and the accessible name must both carry the hint.
    QCOMPARE(more->toolTip(), u"Mehr Schalter"_s);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(more);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), u"Mehr Schalter"_s);
}

void TestMainWindow::secondStartBringsWindowToFront()
{
    // Maximized, then minimized: bringToFront must restore the maximized state, not a normal one.
    m_window->showMaximized();
    m_window->showMinimized();
    QTRY_VERIFY(m_window->windowState() & Qt::WindowMinimized);
    m_window->bringToFront();
    QTRY_VERIFY(!(m_window->windowState() & Qt::WindowMinimized));
    QVERIFY(m_window->windowState() & Qt::WindowMaximized);
}

// Catches the addresses handed to the desktop's default handler.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Sends file: URLs given to QDesktopServices::openUrl to open() instead of to the desktop. The
    // destructor removes the handler again.
    UrlCatcher() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// F1 and both help items hand the HTML help beside the program to the desktop; without
// that file help does nothing.
void TestMainWindow::helpOpensThroughTheDesktop()
{
    UrlCatcher desktop;
    // The help file is the executable's path with .html appended. It is removed first, so the test
    // starts without one.
    const QString help = QCoreApplication::applicationFilePath() + u".html"_s;
    QFile::remove(help);
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    act(u"BtnHelp2"_s)->trigger();
    // Without the file, neither F1 nor the help item opens anything.
    QCOMPARE(desktop.opened, QList<QUrl>());

    QFile file(help);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The guard removes the file even when a later check fails.
    const auto removeHelp = qScopeGuard([&help] { QFile::remove(help); });
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    act(u"BtnHelp2"_s)->trigger();
    act(u"BtnHelp1"_s)->trigger();
    // Three opens in total, from F1, BtnHelp2 and BtnHelp1, each with the same file URL.
    QCOMPARE(desktop.opened.size(), 3);
    QCOMPARE(desktop.opened.last(), QUrl::fromLocalFile(help));
}

// A dock listening on the session bus sees the run's progress and its end.
class LauncherListener : public QObject
{
    Q_OBJECT
public:
    // Properties of each update for the program's desktop entry; updates for other entries are
    // dropped.
    QList<QVariantMap> updates;
public Q_SLOTS:
    void update(const QString &app, const QVariantMap &properties)
    {
        if (app == u"application://ordovix.desktop"_s)
            updates << properties;
    }
};

void TestMainWindow::taskbarSignalsOfARun()
{
    // Without a private bus daemon there is nothing to listen on.
    if (m_sessionBus.address().isEmpty())
        QSKIP("no dbus-daemon");
    // A second, named connection plays the dock, apart from the window's own connection.
    QDBusConnection bus = QDBusConnection::connectToBus(m_sessionBus.address(), u"dock"_s);
    QVERIFY(bus.isConnected());
    LauncherListener dock;
    // Matches the launcher-entry Update signal from any sender and any path.
    QVERIFY(bus.connect({}, {}, u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s, &dock,
                        SLOT(update(QString, QVariantMap))));
    // A 4096-byte file and ten steps per copy make the run last about 100 ms, long enough to send
    // progress.
    QVERIFY(m_left->file("a.txt", QByteArray(4096, 'a')));
    showTrees();
    m_fs->steps = 10;
    click(u"BtnLR"_s);
    // The last update must hide progress, marking the end of the run, and some earlier update must
    // have shown it.
    QTRY_VERIFY(!dock.updates.isEmpty() && !dock.updates.last().value(u"progress-visible"_s).toBool());
    bool visible = false;
    for (const QVariantMap &u : std::as_const(dock.updates))
        visible = visible || u.value(u"progress-visible"_s).toBool();
    QVERIFY(visible);
    // The named connection is dropped, so the name "dock" is free again.
    QDBusConnection::disconnectFromBus(u"dock"_s);
}

void TestMainWindow::switchOffAfterRun()
{
    QVERIFY(m_left->file("a.txt", "alpha"));
    showTrees();
    auto *after = m_window->findChild<QComboBox *>(u"cbAfterSync"_s);
    after->setCurrentIndex(2); // "PC ausschalten"
    QCOMPARE(m_window->options().AfterSyncAction, 2);
    click(u"BtnLR"_s);
    QCOMPARE(m_right->read("a.txt"), QByteArray("alpha"));
    // The shutdown request is read back from the file named by ORDOVIX_SHUTDOWN_LOG, and it must
    // hold 1.
    QFile log(qEnvironmentVariable("ORDOVIX_SHUTDOWN_LOG"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().trimmed(), QByteArray("1"));
    // After the run the window has also asked to quit.
    QVERIFY(m_window->quitRequested());
}

ORDOVIX_WIDGET_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
