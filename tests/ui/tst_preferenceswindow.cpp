/*
 * Checks that the main window writes its preferences to the per-user configuration file on close
 * and restores them on the next start: options, folders, splitter positions, window placement
 * across screens, toolbar dock, recent files and the start settings file. Each test begins with no
 * configuration file and a fresh temporary directory. Tests either write the file text themselves
 * with writeConf before opening a window, or read back with confBytes what closing wrote.
 * BoxCatcher answers the modal message boxes raised for broken values or missing files, so their
 * texts can be checked without blocking.
 */
#include "centringsplitter.h"
#include "localfilesystem.h"
#include "mainwindow.h"
#include "messagetable.h"
#include "optionspanel.h"
#include "syncpane.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "treefixture.h"
#include "vxedit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Builds the path from XDG_CONFIG_HOME, the folder where QSettings keeps its files on Unix;
// recentFiles opens the same file through QSettings to check it.
QString confPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Tarvel/Ordovix.conf"_s;
}

// A missing or unreadable file yields an empty array, so a test comparing bytes before and after a
// run sees the same empty value when nothing was written.
QByteArray confBytes()
{
    QFile file(confPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Any failure aborts the whole test program through qFatal rather than failing only the current
// test.
void writeConf(const QByteArray &text)
{
    // The folder is created first because a fresh configuration home may not contain it yet.
    QDir().mkpath(QFileInfo(confPath()).absolutePath());
    QFile file(confPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the preferences");
    file.write(text);
    file.flush();
    // QSettings keeps a parsed file while size and time stay: give each one a new time.
    static int written = 0;
    // The counter is static and grows across the whole process: the first write is stamped one
    // second ahead, the second two seconds ahead, and so on. Two writes of the same length within
    // one second therefore still differ in time.
    file.setFileTime(QDateTime::currentDateTime().addSecs(++written), QFileDevice::FileModificationTime);
}

// Answers every message box that opens with OK and keeps its texts.
class BoxCatcher : public QObject
{
public:
    // Texts in the order the boxes were seen; tests count boxes by the size of this list.
    QStringList texts;
    // Icon of each box, matched to texts by index.
    QList<QMessageBox::Icon> icons;
    // Polling from a timer is needed because the boxes are modal and opened from inside the
    // window's code; the timer keeps firing in the box's own event loop.
    BoxCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only a visible QMessageBox that is the active modal widget is taken; any other modal
            // widget is left open.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            icons << box->icon();
            // The text and icon are read before done() closes the box and ends its loop with
            // result 0.
            box->done(0);
        });
        m_timer.start(5);
    }

private:
    // Lives as long as the catcher; once the catcher goes out of scope, later boxes are no longer
    // answered.
    QTimer m_timer;
};

} // namespace

// QtTest runs the private slots in declaration order, calling init before and cleanup after each
// one.
class TestPreferencesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives every test the state of a first start.
    void init();
    void cleanup();
    void firstStartDefaults();
    void roundTrip();
    void roundTripMaximised();
    void draggedSplitterStaysWhenMaximised();
    void toolbarDockReturns();
    void toolbarFromStoredDock_data();
    void toolbarFromStoredDock();
    void storedPlacement_data();
    void storedPlacement();
    void secondScreenGoneAtRestart_data();
    void secondScreenGoneAtRestart();
    void reopenedAfterScreenChange();
    void brokenValues_data();
    void brokenValues();
    void badResetArchiveLeavesSelectedUnread();
    void quitAfterRunWritesNothing();
    void storedFoldersScrolledIntoView_data();
    void storedFoldersScrolledIntoView();
    void panePathThatIsNotUtf8_data();
    void panePathThatIsNotUtf8();
    void recentFiles();
    void startFile_data();
    void startFile();
    void startFileOverridesStoredOptions();
    void startSynButton();
    void paletteChangeRefillsTheLists();
    void mediaArrivalClosesTheWarning();
    void mediaMonitoringOffOnlyRefreshes();
    // Last: QSettings keeps the unwritten values in its cache for the process.
    void unwritableFile();

private:
    // Returns the window so the caller decides where it lives, usually in m_window.
    std::unique_ptr<MainWindow> openWindow();
    void closeWindow();
    // Writes a settings file through a separate window and returns its path inside m_dir.
    QString saveSettingsFile(const QString &name, const SyncOptions &options, const QByteArray &left,
                             const QByteArray &right);

    // Declared first, so it is destroyed after m_window and the other windows built from it.
    LocalFileSystem m_fs;
    std::unique_ptr<MainWindow> m_window;
    // Recreated for every test, so each test's settings files land in a new, empty directory.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPreferencesWindow::init()
{
    // Only the file is removed; its folder stays for writeConf and for the window.
    QFile::remove(confPath());
    // A new QTemporaryDir gets a new unique path; the previous one is deleted with its contents
    // when replaced.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPreferencesWindow::cleanup()
{
    // The window goes before the directory, so the directory and its files still exist while the
    // window is destroyed.
    m_window.reset();
    m_dir.reset();
}

std::unique_ptr<MainWindow> TestPreferencesWindow::openWindow()
{
    auto window = std::make_unique<MainWindow>(m_fs);
    window->show();
    // A timeout only warns; the test goes on with a window that may not be exposed yet.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    // The steps queued for after the first show.
    QCoreApplication::processEvents();
    // Two passes, so events posted while the first batch is handled are also delivered before the
    // test inspects the window.
    QCoreApplication::processEvents();
    return window;
}

void TestPreferencesWindow::closeWindow()
{
    // A refused close fails the test; closing is what writes the preferences that callers then
    // read with confBytes.
    QVERIFY(m_window->close());
    // Destroyed straight away, so the next openWindow builds a new window that reads the file
    // afresh.
    m_window.reset();
}

QString TestPreferencesWindow::saveSettingsFile(const QString &name, const SyncOptions &options,
                                                const QByteArray &left, const QByteArray &right)
{
    // Written by a window of its own, so the file is exactly what the program writes.
    MainWindow writer(m_fs);
    // The writer is set up through the same setters the tests use on m_window.
    writer.setOptions(options);
    writer.setLeftFolder(left);
    writer.setRightFolder(right);
    const QString path = m_dir->filePath(name);
    // A failed save only warns; the returned path then names no file, and the caller fails later
    // where it expects that file to load.
    if (!writer.settingsFile().SaveSettingsFile(path))
        qWarning("cannot save %s", qPrintable(path));
    return path;
}

void TestPreferencesWindow::firstStartDefaults()
{
    m_window = openWindow();
    QCOMPARE(m_window->preferencesTypeError(), QString());
    // With no configuration file, the window opens at 1000x600 with default options and no type
    // error.
    QCOMPARE(m_window->size(), QSize(1000, 600));
    QVERIFY(!m_window->optionsPanel()->isFolded());
    QCOMPARE(m_window->options(), SyncOptions());
    auto *split = m_window->findChild<CentringSplitter *>(u"PTSplitter1"_s);
    // Integer half of the width with 3 pixels of slack: a splitter 1000 wide accepts positions 497
    // to 503.
    QVERIFY(qAbs(split->position() - split->width() / 2) <= 3);
    // The placeholder entry of the load menu is shown because no recent files are stored.
    QVERIFY(m_window->loadMenu()->findChild<QAction *>(u"NoRecentFiles"_s)->isVisible());
}

void TestPreferencesWindow::roundTrip()
{
    TreeFixture left;
    TreeFixture right;
    m_window = openWindow();
    SyncOptions o;
    o.Files = false;
    o.Selected = true;
    o.AttrFiA = 1;
    o.AttrFoC = 0;
    // Commas, semicolon, equals sign, quotes, backslash, non-ASCII text and surrounding spaces all
    // need escaping or quoting in the INI text and must come back unchanged.
    o.FilterFile = u"*.txt, a;b = \"c\" \\ ä "_s;
    o.FilterFileOn = false; // a text whose switch is off stays off
    o.NonfilterFolder = u" tmp"_s;
    o.NonfilterFolderOn = true;
    o.CreateFolders = false;
    o.Test = true;
    o.NoProtokoll = true;
    o.LogProtokoll = 3;
    o.AskFull = true;
    // Delete and RecycleBin are set here but expected back at false and true after reopening, and
    // "Delete" must not appear in the file at all.
    o.Delete = true;      // not kept
    o.RecycleBin = false; // not kept
    o.KeepVersions = true;
    o.VersionsRuns = 5;
    o.VerifyCopies = true;
    o.TwoWayMemory = true;
    m_window->setOptions(o);
    m_window->setLeftFolder(left.root());
    m_window->setRightFolder(right.root());
    m_window->action(u"miMediaCheck"_s)->setChecked(true);
    m_window->action(u"BtnExpert"_s)->setChecked(true);
    SoundChoices sounds;
    sounds.SndDelI = 2;
    // The sound path contains a comma and a space, which the INI text must quote.
    sounds.SndDel = u"/usr/share/sounds/a, b.wav"_s;
    sounds.SndEndX = 1;
    m_window->soundChoices() = sounds;
    m_window->optionsPanel()->setFolded(true);
    m_window->initialSynBox()->setText(u"start.syn"_s);
    m_window->initialSynBox()->setChecked(false);
    m_window->setGeometry(QRect(40, 50, 1100, 650));
    // Polled because the platform applies the new geometry asynchronously.
    QTRY_COMPARE(m_window->geometry(), QRect(40, 50, 1100, 650));
    auto *split1 = m_window->findChild<CentringSplitter *>(u"PTSplitter1"_s);
    split1->setPosition(300);
    m_window->pane(SyncWindow::Side::Left)->splitter()->setPosition(120);
    m_window->pane(SyncWindow::Side::Right)->splitter()->setPosition(140);
    // The positions are read back rather than taken from the requests, so any clamping by the
    // splitters does not affect the comparison after reopening.
    const int p1 = split1->position();
    const int p2 = m_window->pane(SyncWindow::Side::Left)->splitter()->position();
    const int p3 = m_window->pane(SyncWindow::Side::Right)->splitter()->position();
    // The expected options come from what the window shows, not from o, so any adjustment
    // setOptions makes is not part of this check.
    const SyncOptions shown = m_window->options();
    closeWindow();

    const QByteArray text = confBytes();
    // Newlines on both sides match the whole line, so a longer key that merely ends in "Files=0"
    // cannot satisfy the check.
    QVERIFY(text.contains("\nFiles=0\n"));
    QVERIFY(text.contains("\nMediaCheck=1\n"));
    QVERIFY(!text.contains("Delete"));

    m_window = openWindow();
    SyncOptions expected = shown;
    expected.Delete = false;
    expected.RecycleBin = true;
    QCOMPARE(m_window->options(), expected);
    QCOMPARE(m_window->leftFolder(), left.root());
    QCOMPARE(m_window->rightFolder(), right.root());
    QVERIFY(m_window->action(u"miMediaCheck"_s)->isChecked());
    QVERIFY(m_window->action(u"BtnExpert"_s)->isChecked());
    QCOMPARE(m_window->soundChoices(), sounds);
    QVERIFY(m_window->optionsPanel()->isFolded());
    QCOMPARE(m_window->initialSynBox()->text(), u"start.syn"_s);
    QVERIFY(!m_window->initialSynBox()->isChecked());
    QCOMPARE(m_window->geometry(), QRect(40, 50, 1100, 650));
    QCOMPARE(m_window->findChild<CentringSplitter *>(u"PTSplitter1"_s)->position(), p1);
    QCOMPARE(m_window->pane(SyncWindow::Side::Left)->splitter()->position(), p2);
    QCOMPARE(m_window->pane(SyncWindow::Side::Right)->splitter()->position(), p3);
    // Written again unchanged.
    closeWindow();
    // A second close without changes must give exactly the same bytes, including key order and
    // escaping.
    QCOMPARE(confBytes(), text);
}

void TestPreferencesWindow::roundTripMaximised()
{
    m_window = openWindow();
    // The normal rectangle is set before maximising; it is this rectangle, not the maximised one,
    // that must be stored.
    m_window->setGeometry(QRect(30, 40, 1050, 620));
    QTRY_COMPARE(m_window->geometry(), QRect(30, 40, 1050, 620));
    m_window->showMaximized();
    QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
    auto *split1 = m_window->findChild<CentringSplitter *>(u"PTSplitter1"_s);
    split1->setPosition(300);
    m_window->pane(SyncWindow::Side::Left)->splitter()->setPosition(200);
    const int p2 = m_window->pane(SyncWindow::Side::Left)->splitter()->position();
    closeWindow();
    const QByteArray text = confBytes();
    // The [Window] group must be the last one in the file, with its keys in the alphabetical order
    // QSettings writes. It holds the normal rectangle 1050x620 at 30,40, while State=2 records
    // that the window was maximised.
    QCOMPARE(text.mid(text.indexOf("[Window]")), QByteArray("[Window]\nHeight=620\nLeft=30\nState=2\nTop=40\nWidth=1050\n"));

    m_window = openWindow();
    QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
    // The main splitter comes back at exactly 300 in the reopened maximised window.
    QCOMPARE(m_window->findChild<CentringSplitter *>(u"PTSplitter1"_s)->position(), 300);
    QCOMPARE(m_window->pane(SyncWindow::Side::Left)->splitter()->position(), p2);
    m_window->showNormal();
    // Leaving the maximised state brings back the stored normal rectangle.
    QTRY_COMPARE(m_window->geometry(), QRect(30, 40, 1050, 620));

    // Minimised: the next start is normal.
    m_window->showMinimized();
    closeWindow();
    // Minimised is stored as State=1, yet the reopened window is neither minimised nor maximised.
    QVERIFY(confBytes().contains("\nState=1\n"));
    m_window = openWindow();
    QVERIFY(!(m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
}

// Stored positions wait for a maximised window's final size; what the user dragged
// since must not be replaced by them.
void TestPreferencesWindow::draggedSplitterStaysWhenMaximised()
{
    // A stored position of 300 in a 1000-wide window at 10,10, so the position can be compared
    // before and after the window grows.
    writeConf("[General]\nPosition1=300\n[Window]\nLeft=10\nTop=10\nWidth=1000\nHeight=600\n");
    m_window = openWindow();
    auto *split1 = m_window->findChild<CentringSplitter *>(u"PTSplitter1"_s);
    QCOMPARE(split1->position(), 300);
    QSplitterHandle *handle = split1->handle(1);
    // Synthetic mouse events are sent straight to the handle; x is in handle coordinates and y is
    // the handle's middle.
    const auto mouse = [handle](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPoint local(x, handle->height() / 2);
        QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    };
    mouse(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    // Pressing at x 0 and moving to 150 drags the handle 150 pixels, from 300 to the 450 checked
    // below.
    mouse(QEvent::MouseMove, 150, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 150, Qt::NoButton);
    const int dragged = split1->position();
    QCOMPARE(dragged, 450);
    m_window->showMaximized();
    QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
    // Polled until the window is wider than 1000, so the check below sees the final maximised
    // layout.
    QTRY_VERIFY(m_window->width() > 1000);
    // The position may grow with the wider window but must not fall back to the stored 300, or to
    // anything below the dragged 450.
    QVERIFY2(split1->position() >= dragged, qPrintable(QString::number(split1->position())));
}

void TestPreferencesWindow::toolbarDockReturns()
{
    m_window = openWindow();
    // Moving the toolbar to the left area before closing makes that area the value to store.
    m_window->addToolBar(Qt::LeftToolBarArea, m_window->toolBar());
    closeWindow();
    const QByteArray text = confBytes();
    // The left area is written as Dock3 together with revision 2000; toolbarFromStoredDock reads
    // such values in the other direction.
    QVERIFY(text.contains("\nToolbar1\\DockedTo=Dock3\n"));
    QVERIFY(text.contains("\nToolbar1\\Rev=2000\n"));
    m_window = openWindow();
    QCOMPARE(m_window->toolBarArea(m_window->toolBar()), Qt::LeftToolBarArea);
    QVERIFY(m_window->toolBar()->isVisible());
    // Docked on the left, the toolbar is laid out vertically.
    QCOMPARE(m_window->toolBar()->orientation(), Qt::Vertical);
}

// Without Qt's own state (a file written by hand or by an older version) the dock's
// name decides; a revision other than 2000 leaves every toolbar value unread.
void TestPreferencesWindow::toolbarFromStoredDock_data()
{
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<Qt::ToolBarArea>("area");
    // Dock2 must place the toolbar on the right and Dock4 at the bottom.
    QTest::newRow("right") << QByteArray("Toolbar1\\Rev=2000\nToolbar1\\DockedTo=Dock2\n")
                           << Qt::RightToolBarArea;
    QTest::newRow("bottom") << QByteArray("Toolbar1\\Rev=2000\nToolbar1\\DockedTo=Dock4\n")
                            << Qt::BottomToolBarArea;
    // Revision 1999 makes the Dock4 value be ignored, so the toolbar stays in the top area.
    QTest::newRow("other revision") << QByteArray("Toolbar1\\Rev=1999\nToolbar1\\DockedTo=Dock4\n")
                                    << Qt::TopToolBarArea;
    // "+" together with a float position far off must not leave a floating toolbar; it stays
    // docked at the top.
    QTest::newRow("floating, no place stored")
        << QByteArray("Toolbar1\\Rev=2000\nToolbar1\\DockedTo=+\nToolbar1\\FloatLeft=9000\n")
        << Qt::TopToolBarArea;
}

void TestPreferencesWindow::toolbarFromStoredDock()
{
    QFETCH(QByteArray, values);
    QFETCH(Qt::ToolBarArea, area);
    // Only a [Toolbars] group is written, so every other preference stays at its default.
    writeConf("[Toolbars]\n" + values);
    m_window = openWindow();
    QCOMPARE(m_window->toolBarArea(m_window->toolBar()), area);
    // No row may end with a floating or hidden toolbar.
    QVERIFY(!m_window->toolBar()->isFloating());
    QVERIFY(m_window->toolBar()->isVisible());
}

// Stored rectangles against the screens of the test's CTest entry: "Left" 1920x1080 at
// 0,0 and "Right" 1280x1024 at 1920,0, both without window frames, so the rectangle
// placed is the one shown.
void TestPreferencesWindow::storedPlacement_data()
{
    QTest::addColumn<QByteArray>("window"); // the [Window] lines
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("normal");
    QTest::addColumn<bool>("maximised");
    // Shared size for the rows that vary only the position or state.
    const QByteArray size = "Width=1000\nHeight=600\n";
    QTest::newRow("on the second screen") << "Left=2100\nTop=150\n" + size << u"Right"_s
                                          << QRect(2100, 150, 1000, 600) << false;
    // Left 5000 lies beyond both screens; the window goes onto Right and is moved so it ends at
    // that screen's right edge: 1920 + 1280 - 1000 = 2200. The top of 100 is kept.
    QTest::newRow("left 5000: the nearest screen") << "Left=5000\nTop=100\n" + size << u"Right"_s
                                                   << QRect(2200, 100, 1000, 600) << false;
    // A negative origin is pulled to the left screen's corner at 0,0 while the size is kept.
    QTest::newRow("negative") << "Left=-300\nTop=-40\n" + size << u"Left"_s << QRect(0, 0, 1000, 600) << false;
    // 2500x1400 does not fit the 1920x1080 screen, so the rectangle is both moved to 0,0 and
    // shrunk to the screen.
    QTest::newRow("larger than its screen") << QByteArray("Left=-50\nTop=-10\nWidth=2500\nHeight=1400\n")
                                            << u"Left"_s << QRect(0, 0, 1920, 1080) << false;
    // For the maximised row, the expected rectangle is the normal one that showNormal brings back.
    QTest::newRow("maximised on the second screen") << "Left=2100\nTop=150\nState=2\n" + size << u"Right"_s
                                                    << QRect(2100, 150, 1000, 600) << true;
    // The stored State=1 is not applied; the window opens normal at the stored rectangle.
    QTest::newRow("minimised: opens normal") << "Left=100\nTop=80\nState=1\n" + size << u"Left"_s
                                             << QRect(100, 80, 1000, 600) << false;
}

void TestPreferencesWindow::storedPlacement()
{
    // The stored positions only make sense for the two-screen layout described above.
    if (QGuiApplication::screens().size() != 2)
        QSKIP("needs the two-screen layout of the test's CTest entry");
    QFETCH(QByteArray, window);
    QFETCH(QString, screen);
    QFETCH(QRect, normal);
    QFETCH(bool, maximised);
    writeConf("[Window]\n" + window);
    m_window = openWindow();
    // The screen is identified by name and polled, since the platform places the window
    // asynchronously.
    QTRY_COMPARE(m_window->screen()->name(), screen);
    QVERIFY(!(m_window->windowState() & Qt::WindowMinimized));
    if (maximised) {
        QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
        // The platform's rectangle: the widget may keep the position it was given before.
        QTRY_COMPARE(m_window->windowHandle()->frameGeometry(), m_window->screen()->availableGeometry());
        m_window->showNormal();
    } else {
        QVERIFY(!(m_window->windowState() & Qt::WindowMaximized));
    }
    QTRY_COMPARE(m_window->geometry(), normal);
    // Whatever the row, the normal rectangle must lie fully inside its screen's available area.
    QVERIFY(m_window->screen()->availableGeometry().contains(m_window->geometry()));
}

void TestPreferencesWindow::secondScreenGoneAtRestart_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

// Closed on the second screen; the program starts again after that screen was
// unplugged: the same test program, on one screen, with the preferences written here.
void TestPreferencesWindow::secondScreenGoneAtRestart()
{
    // Path of a platform configuration file for a single screen, used for the child process below.
    const QString oneScreen = qEnvironmentVariable("ORDOVIX_ONE_SCREEN_CONFIG");
    if (QGuiApplication::screens().size() != 2 || oneScreen.isEmpty())
        QSKIP("needs the screen layouts of the test's CTest entry");
    QFETCH(bool, maximised);
    m_window = openWindow();
    // 2100,150 lies on the Right screen, which starts at x 1920.
    m_window->setGeometry(QRect(2100, 150, 1000, 600));
    QTRY_COMPARE(m_window->geometry(), QRect(2100, 150, 1000, 600));
    QTRY_COMPARE(m_window->screen()->name(), u"Right"_s);
    if (maximised) {
        m_window->showMaximized();
        QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
    }
    closeWindow();
    // Confirms the second-screen position reached the file before the restart.
    QVERIFY(confBytes().contains("\nLeft=2100\n"));

    QProcess restart;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child uses the offscreen platform with the one-screen configuration file.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + oneScreen);
    // Passes the file's path; the child reads it and writes its bytes back as its own preferences
    // before opening a window.
    env.insert(u"ORDOVIX_RESTART_PREFERENCES"_s, confPath());
    env.insert(u"ORDOVIX_RESTART_MAXIMISED"_s, maximised ? u"1"_s : u"0"_s);
    restart.setProcessEnvironment(env);
    restart.setProcessChannelMode(QProcess::MergedChannels);
    // The argument limits the child to the one test function that does the second start.
    restart.start(QCoreApplication::applicationFilePath(), {u"reopenedAfterScreenChange"_s});
    // Waits up to 120000 ms, two minutes; a timeout fails the test.
    QVERIFY(restart.waitForFinished(120000));
    const QString output = QString::fromUtf8(restart.readAll());
    QVERIFY2(restart.exitStatus() == QProcess::NormalExit && restart.exitCode() == 0, qPrintable(output));
    // A skipped function also exits with code 0, so the PASS line is what shows the child actually
    // ran its checks.
    QVERIFY2(output.contains(u"PASS   : TestPreferencesWindow::reopenedAfterScreenChange()"_s), qPrintable(output));
}

// The second start of secondScreenGoneAtRestart (run alone, it has nothing to do).
void TestPreferencesWindow::reopenedAfterScreenChange()
{
    const QString stored = qEnvironmentVariable("ORDOVIX_RESTART_PREFERENCES");
    // Without the variable, this function is not running as the restart and has nothing to check.
    if (stored.isEmpty())
        QSKIP("the restart of secondScreenGoneAtRestart");
    // The child must see the single screen of the one-screen layout.
    QCOMPARE(QGuiApplication::screens().size(), 1);
    // The lambda runs before writeConf opens the file with Truncate, so the stored bytes are read
    // before that path is emptied when it equals confPath.
    writeConf([&stored] {
        QFile file(stored);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    // The second-screen position really is in the configuration the window is about to read.
    QVERIFY(confBytes().contains("\nLeft=2100\n"));
    m_window = openWindow();
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    if (qEnvironmentVariable("ORDOVIX_RESTART_MAXIMISED") == u"1"_s) {
        QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
        QTRY_COMPARE(m_window->windowHandle()->frameGeometry(), desk);
        m_window->showNormal();
    }
    // Pulled back so that the right edges meet, at the stored height and size.
    QTRY_COMPARE(m_window->geometry(), QRect(920, 150, 1000, 600));
    // 920 plus the width of 1000 gives 1920, the right end of the one screen's available area that
    // this check requires.
    QVERIFY(desk.contains(m_window->geometry()));
}

void TestPreferencesWindow::brokenValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    // A bool written as the word "true" is a broken value, and so is an empty one.
    QTest::newRow("bool word") << QByteArray("Files=true") << u"Files"_s;
    QTest::newRow("bool empty") << QByteArray("Files=") << u"Files"_s;
    // The three-state value must be numeric.
    QTest::newRow("three-state") << QByteArray("AttrFiA=abc") << u"AttrFiA"_s;
    // Too large for an int.
    QTest::newRow("too large") << QByteArray("Position1=99999999999") << u"Position1"_s;
    // Unquoted, QSettings reads a,b as a list of two strings rather than one string.
    QTest::newRow("unquoted comma") << QByteArray("FilterFile=a,b") << u"FilterFile"_s;
    // @ByteArray(...) is how QSettings stores a byte array, so the value is read as bytes, not
    // text.
    QTest::newRow("bytes") << QByteArray("Path1=@ByteArray(x)") << u"Path1"_s;
}

void TestPreferencesWindow::brokenValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    SyncOptions fileOptions;
    fileOptions.OneHour = true;
    TreeFixture left;
    // A start file with OneHour set; the check at the end shows it is not loaded once a broken
    // value has been met.
    const QString start = saveSettingsFile(u"start.syn"_s, fileOptions, left.root(), left.root());
    // The text holds values before the broken line (FilterFolder, CreateFolders), the broken line,
    // values after it (MediaCheck, the start file) and a separate [Window] group.
    writeConf("[General]\nFilterFolder=keep\nCreateFolders=0\n" + line + "\nMediaCheck=1\nInitialSYN="
              + start.toUtf8() + "\nInitialSYNOn=1\n[Window]\nWidth=1200\n");
    BoxCatcher boxes;
    m_window = openWindow();
    // Exactly one box is expected, polled because it opens after the window is shown.
    QTRY_COMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.first(), u"Ungültiger Datentyp für '%1'"_s.arg(name));
    QCOMPARE(boxes.icons.first(), QMessageBox::Critical);
    QCOMPARE(m_window->preferencesTypeError(), name);
    // Values read before the broken one are applied, those after it are not.
    const QStringList order = Preferences::readingOrder();
    // FilterFolder is "keep" exactly when the program reads it before the broken key. If the
    // reading order lists FilterFolder third and Files fifth, "keep" applies for the "Files=true"
    // row; if FilterFolder comes later, it does not.
    QCOMPARE(m_window->options().FilterFolder == u"keep"_s, order.indexOf(u"FilterFolder"_s) < order.indexOf(name));
    // CreateFolders=0 is not applied in any row, so the window keeps CreateFolders switched on.
    QVERIFY(m_window->options().CreateFolders);
    QVERIFY(!m_window->action(u"miMediaCheck"_s)->isChecked());
    // The [Window] group is still applied: the width of 1200 holds despite the error.
    QCOMPARE(m_window->width(), 1200);        // placement still applies
    QCOMPARE(m_window->settingsFileName(), QString()); // no start file
    QVERIFY(!m_window->options().OneHour);
}

void TestPreferencesWindow::badResetArchiveLeavesSelectedUnread()
{
    // Selected=1 comes before the broken key in the text yet stays unread, while CopyAttributes=0
    // is applied, so the program's reading order decides, not the order in the file.
    writeConf("[General]\nCopyAttributes=0\nSelected=1\nResetArchive=x\n");
    BoxCatcher boxes;
    m_window = openWindow();
    QTRY_COMPARE(boxes.texts.size(), 1);
    QCOMPARE(m_window->preferencesTypeError(), u"ResetArchive"_s);
    QVERIFY(!m_window->options().CopyAttributes);
    QVERIFY(!m_window->options().Selected);
}

void TestPreferencesWindow::unwritableFile()
{
    // A folder at the file's own path makes writing the file fail.
    QVERIFY(QDir().mkpath(confPath())); // a folder where the file belongs
    BoxCatcher boxes;
    m_window = openWindow();
    // Reading finds no file, so defaults apply and no box opens.
    QCOMPARE(m_window->options(), SyncOptions());
    QCOMPARE(boxes.texts.size(), 0);
    QVERIFY(m_window->close());
    // The single box appears only on close, when the preferences are written.
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.first(), u"Konnte Daten für '%1' nicht setzen"_s.arg(confPath()));
    // The window closes even though writing failed.
    QVERIFY(!m_window->isVisible());
    // Removes the folder so that nothing later in the process finds it at the file's path.
    QDir(confPath()).removeRecursively();
}

void TestPreferencesWindow::quitAfterRunWritesNothing()
{
    TreeFixture left;
    TreeFixture right;
    QVERIFY(left.file("a.txt", "alpha"));
    // A file with known content whose bytes must survive the run unchanged.
    writeConf("[General]\nFiles=1\nOneHour=1\n");
    const QByteArray before = confBytes();
    m_window = openWindow();
    m_window->setLeftFolder(left.root());
    m_window->setRightFolder(right.root());
    m_window->findChild<QComboBox *>(u"cbAfterSync"_s)->setCurrentIndex(1); // "Progr. beenden"
    SyncOptions o = m_window->options();
    // Changing an option makes the window differ from the file, so any write on close would show
    // up in the comparison below.
    o.Overwrite = false;
    m_window->setOptions(o);
    QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
    // Runs a left-to-right synchronisation; with the after-sync choice at index 1, the window then
    // asks to quit.
    m_window->BtnSyncOrStopClick(SyncDirection::LeftToRight);
    QVERIFY(m_window->quitRequested());
    // Qt's quit() closes the window too; the close must not write.
    m_window->close();
    // Even though the options changed, the file keeps its bytes from before the run.
    QCOMPARE(confBytes(), before);
    m_window.reset();
}

// The preferences hold text: a folder name that is not UTF-8 would come back as
// another path, so it is stored as "" and the next start shows no folder there.
void TestPreferencesWindow::storedFoldersScrolledIntoView_data()
{
    QTest::addColumn<QByteArray>("window");
    // One row with a normal window and one with the same window stored maximised.
    QTest::newRow("normal") << QByteArray("Left=10\nTop=10\nWidth=1000\nHeight=600\n");
    QTest::newRow("maximised") << QByteArray("Left=10\nTop=10\nWidth=1000\nHeight=600\nState=2\n");
}

// The stored folders are selected in the trees and shown where the panes end up.
void TestPreferencesWindow::storedFoldersScrolledIntoView()
{
    QFETCH(QByteArray, window);
    TreeFixture tree;
    // 80 folders, f100 to f179, make the tree longer than the view, so f175 near the end needs
    // scrolling to be seen.
    for (int i = 0; i < 80; ++i)
        QVERIFY(tree.folder("f" + QByteArray::number(100 + i)));
    const QByteArray deep = tree.path("f175");
    // Both panes point at the deep folder, with their own splitter positions 60 and 120.
    writeConf("[General]\nPath1=" + deep + "\nPath2=" + deep + "\nPosition2=60\nPosition3=120\n[Window]\n" + window);
    m_window = openWindow();
    if (window.contains("State=2"))
        QTRY_VERIFY(m_window->windowState() & Qt::WindowMaximized);
    for (auto side : {SyncWindow::Side::Left, SyncWindow::Side::Right}) {
        QTreeView *view = m_window->pane(side)->tree();
        QCOMPARE(m_window->pane(side)->folder(), deep);
        // The current row's rectangle lies inside the viewport, polled because the scrolling may
        // happen only after the layout settles.
        QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
    }
}

void TestPreferencesWindow::panePathThatIsNotUtf8_data()
{
    QTest::addColumn<QByteArray>("name");
    // Both names are byte sequences that are not valid UTF-8.
    QTest::newRow("Latin-1 byte inside") << QByteArray("\xe9t\xe9s");
    QTest::newRow("cut sequence at the end") << QByteArray("caf\xe9");
}

void TestPreferencesWindow::panePathThatIsNotUtf8()
{
    QFETCH(QByteArray, name);
    TreeFixture tree;
    QVERIFY(tree.folder(name));
    QVERIFY(tree.folder("right"));
    m_window = openWindow();
    m_window->setLeftFolder(tree.path(name));
    m_window->setRightFolder(tree.path("right"));
    // The window itself keeps the raw bytes as the folder.
    QCOMPARE(m_window->leftFolder(), tree.path(name));
    closeWindow();
    const QByteArray text = confBytes();
    // The left folder is written as an empty Path1.
    QVERIFY2(text.contains("\nPath1=\n"), text.constData());
    // The UTF-8 right folder is stored as is.
    QVERIFY(text.contains("\nPath2=" + tree.path("right") + "\n"));
    m_window = openWindow();
    // After reopening, the left side has no folder while the right one is restored.
    QCOMPARE(m_window->leftFolder(), QByteArray());
    QCOMPARE(m_window->rightFolder(), tree.path("right"));
}

void TestPreferencesWindow::recentFiles()
{
    QByteArray mru = "[MRUList]\n";
    QStringList files;
    // 25 entries, MRU1 to MRU25, all pointing into the test's directory.
    for (int i = 1; i <= 25; ++i) {
        const QString path = m_dir->filePath(u"f%1.syn"_s.arg(i));
        files << path;
        mru += "MRU" + QByteArray::number(i) + "=" + path.toUtf8() + "\n";
    }
    // f3 and f4 are missing (a stick that is out): they stay until picked.
    for (int i = 0; i < 25; ++i) {
        // Indexes 2 and 3 are f3 and f4, which are never created.
        if (i == 2 || i == 3)
            continue;
        QFile f(files.at(i));
        // Opening for writing creates each other file empty.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    writeConf(mru);
    m_window = openWindow();
    // All 25 entries load in their stored order, missing files included.
    QCOMPARE(m_window->recentFiles().entries(), files);
    QMenu *menu = m_window->loadMenu();
    QVERIFY(!menu->findChild<QAction *>(u"NoRecentFiles"_s)->isVisible());
    QAction *first = nullptr;
    QAction *last = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == u"TBXMRUListItem1"_s)
            first = a;
        if (a->objectName() == u"TBXMRUListItem25"_s)
            last = a;
    }
    QVERIFY(first && last);
    // The menu text is an accelerator plus the file name only; the tooltip holds the full path.
    QCOMPARE(first->text(), u"&1 f1.syn"_s);
    QCOMPARE(first->toolTip(), files.at(0));
    // The 25th entry gets the letter P as its accelerator.
    QCOMPARE(last->text(), u"&P f25.syn"_s);

    // Picking a vanished file: 1054, and the entry goes.
    BoxCatcher boxes;
    // Index 2 is f3; the box shows message 1054 with its path.
    m_window->recentFilePicked(2);
    QCOMPARE(boxes.texts, QStringList{MessageTable::format(1054, {files.at(2)})});
    // After f3's removal, f4 sits at index 2, so the same call now picks f4.
    m_window->recentFilePicked(2); // f4 took f3's place
    QCOMPARE(boxes.texts.size(), 2);
    // 25 entries minus f3 and f4 leave 23.
    QCOMPARE(m_window->recentFiles().size(), 23);
    closeWindow();
    // The same organisation name as confPath, with the application name from message 1000, opens
    // the file just written.
    QSettings settings(u"Tarvel"_s, MessageTable::text(1000));
    settings.beginGroup(u"MRUList"_s);
    // 23 keys with MRU24 absent: the remaining entries are numbered from MRU1 without gaps.
    QCOMPARE(settings.childKeys().size(), 23);
    QVERIFY(!settings.contains(u"MRU24"_s));
    QCOMPARE(settings.value(u"MRU1"_s).toString(), files.at(0));
}

void TestPreferencesWindow::startFile_data()
{
    QTest::addColumn<QString>("typed");     // "%d" stands for the test's folder
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<bool>("loads");
    QTest::newRow("absolute") << u"%d/start.syn"_s << QString() << true;
    // A relative name is looked up from the working directory at start.
    QTest::newRow("relative to the working directory") << u"start.syn"_s << u"%d"_s << true;
    // With / as the working directory, start.syn is not found.
    QTest::newRow("relative, another folder") << u"start.syn"_s << u"/"_s << false;
    QTest::newRow("missing") << u"%d/gone.syn"_s << QString() << false;
}

void TestPreferencesWindow::startFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, workingDir);
    QFETCH(bool, loads);
    TreeFixture left;
    SyncOptions options;
    options.OneHour = true;
    const QString start = saveSettingsFile(u"start.syn"_s, options, left.root(), left.root());
    typed.replace(u"%d"_s, m_dir->path());
    workingDir.replace(u"%d"_s, m_dir->path());
    // The working directory is changed only for the start and restored right after openWindow, so
    // later tests are not affected.
    const QString oldDir = QDir::currentPath();
    if (!workingDir.isEmpty())
        QDir::setCurrent(workingDir);
    // The value is quoted in the INI text.
    writeConf("[General]\nInitialSYN=\"" + typed.toUtf8() + "\"\nInitialSYNOn=1\n");
    BoxCatcher boxes;
    m_window = openWindow();
    QDir::setCurrent(oldDir);
    if (loads) {
        QCOMPARE(m_window->settingsFileName(), start);
        QVERIFY(m_window->options().OneHour);
        // A loaded start file is also added to the recent files.
        QCOMPARE(m_window->recentFiles().entries(), QStringList{start});
        QCOMPARE(boxes.texts.size(), 0);
    } else {
        QTRY_COMPARE(boxes.texts.size(), 1);
        // The message shows the name as typed, with %d already expanded.
        QCOMPARE(boxes.texts.first(), MessageTable::format(1054, {typed}));
        QCOMPARE(m_window->settingsFileName(), QString());
        QVERIFY(m_window->recentFiles().isEmpty());
    }
    // The box keeps its text and switch either way.
    QCOMPARE(m_window->initialSynBox()->text(), typed);
    QVERIFY(m_window->initialSynBox()->isChecked());
}

void TestPreferencesWindow::startFileOverridesStoredOptions()
{
    TreeFixture left;
    TreeFixture right;
    SyncOptions options;
    options.Files = false;
    options.Test = false;
    const QString start = saveSettingsFile(u"start.syn"_s, options, left.root(), right.root());
    TreeFixture other;
    // The stored text sets another left folder and Files=1; the start file's values must win over
    // both.
    writeConf("[General]\nPath1=" + other.root() + "\nFiles=1\nTest=1\nNoProtokoll=1\nExpertmode=1\nInitialSYN="
              + start.toUtf8() + "\n");
    m_window = openWindow();
    QCOMPARE(m_window->settingsFileName(), start); // switched on by the text alone
    QCOMPARE(m_window->leftFolder(), left.root());
    // Files comes from the start file, not from the stored 1.
    QVERIFY(!m_window->options().Files);
    // Not kept in settings files: stay as stored.
    QVERIFY(m_window->options().Test);
    QVERIFY(m_window->options().NoProtokoll);
    QVERIFY(m_window->action(u"BtnExpert"_s)->isChecked());
}

void TestPreferencesWindow::startSynButton()
{
    TreeFixture left;
    const QString start = saveSettingsFile(u"start.syn"_s, SyncOptions(), left.root(), left.root());
    m_window = openWindow();
    VxEdit *box = m_window->initialSynBox();
    // Unchecked, since nothing is typed yet.
    QVERIFY(!box->isChecked());
    QWidget *button = m_window->widgetFor(u"BtnStartSyn"_s);
    // Without Ctrl and nothing loaded: nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(box->text(), QString());
    // Typed name and Ctrl: loaded and remembered.
    QTest::keyClicks(box, start);
    // Typing a name checks the box.
    QVERIFY(box->isChecked());
    QTest::mouseClick(button, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(m_window->settingsFileName(), start);
    QCOMPARE(m_window->recentFiles().entries(), QStringList{start});
    // Emptied: unchecked; without Ctrl the loaded file comes back into the box.
    box->clear();
    QVERIFY(!box->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(box->text(), start);
    QVERIFY(box->isChecked());
    // "/" can be typed, "*" cannot.
    box->clear();
    QTest::keyClicks(box, u"/a*b"_s);
    // The asterisk is dropped as it is typed.
    QCOMPARE(box->text(), u"/ab"_s);
}

void TestPreferencesWindow::paletteChangeRefillsTheLists()
{
    TreeFixture left;
    m_window = openWindow();
    m_window->setLeftFolder(left.root());
    // The file is created after the list was filled, so only a refill shows it.
    QVERIFY(left.file("late.txt"));
    const auto names = [this] {
        QList<QByteArray> result;
        for (const FileListEntry &e : m_window->fileListEntries(SyncWindow::Side::Left))
            result << e.name;
        return result;
    };
    QVERIFY(!names().contains("late.txt"));
    QEvent change(QEvent::ApplicationPaletteChange);
    // A synthetic palette change is sent straight to the window.
    QCoreApplication::sendEvent(m_window.get(), &change);
    QVERIFY(names().contains("late.txt"));
}

void TestPreferencesWindow::mediaArrivalClosesTheWarning()
{
    // The mount point as bytes, using the file system's encoding of the test directory.
    const QByteArray point = QFile::encodeName(m_dir->path()) + "/stick";
    QVERIFY(QDir().mkpath(QString::fromUtf8(point)));
    TreeFixture right;
    // Saved while the folder is there, then it goes with its volume.
    QVERIFY(QDir().mkpath(QString::fromUtf8(point + "/data")));
    const QString file = saveSettingsFile(u"media.syn"_s, SyncOptions(), point + "/data", right.root());
    // Removing the data folder makes the file's left folder missing.
    QVERIFY(QDir().rmdir(QString::fromUtf8(point + "/data")));
    writeConf("[General]\nMediaCheck=1\n");
    m_window = openWindow();
    QVERIFY(m_window->action(u"miMediaCheck"_s)->isChecked());
    QVERIFY(m_window->settingsFile().LoadSettingsFile(file, false, false, false));
    // Files is switched off so that reloading the file is visible in the last check.
    SyncOptions changed = m_window->options();
    changed.Files = false;
    m_window->setOptions(changed);

    // Mounted and filled while the warning is open: the watcher's wake-up reloads the
    // file and closes the warning.
    TmpfsMounts mounts;
    // mounted and refused make the timer act once, when the warning first becomes visible.
    bool mounted = false;
    bool refused = false;
    QString title;
    QTimer mountWhenShown;
    connect(&mountWhenShown, &QTimer::timeout, this, [&] {
        if (mounted || refused || !m_window->pendingNotice() || !m_window->pendingNotice()->isVisible())
            return;
        title = m_window->pendingNotice()->windowTitle();
        // A tmpfs mounted at the point starts empty, so the data folder is created on it
        // afterwards.
        mounted = mounts.mount(point) && QDir().mkpath(QString::fromUtf8(point + "/data"));
        refused = !mounted;
        // When mounting is refused, the warning is closed so the wait ends and the test can skip.
        if (refused)
            m_window->pendingNotice()->done(0);
    });
    mountWhenShown.start(5);
    QSignalSpy shown(m_window.get(), &MainWindow::deferredNoticeShown);
    // Waits for the window to report the deferred notice, with QSignalSpy's default timeout.
    QVERIFY(shown.wait());
    if (refused)
        QSKIP("mounting a tmpfs is refused here");
    QVERIFY(mounted);
    // The notice reported was message 1045.
    QCOMPARE(shown.first().first().toInt(), 1045);
    QCOMPARE(title, u"Warnung"_s);
    // The warning is closed and gone once the file is reloaded.
    QVERIFY(!m_window->pendingNotice());
    QCOMPARE(m_window->leftFolder(), point + "/data");
    QVERIFY(m_window->options().Files); // the file's value is back
}

void TestPreferencesWindow::mediaMonitoringOffOnlyRefreshes()
{
    const QByteArray point = QFile::encodeName(m_dir->path()) + "/stick";
    QVERIFY(QDir().mkpath(QString::fromUtf8(point)));
    TreeFixture right;
    QVERIFY(QDir().mkpath(QString::fromUtf8(point + "/data")));
    const QString file = saveSettingsFile(u"media.syn"_s, SyncOptions(), point + "/data", right.root());
    QVERIFY(QDir().rmdir(QString::fromUtf8(point + "/data")));
    m_window = openWindow();
    // Media monitoring is off by default.
    QVERIFY(!m_window->action(u"miMediaCheck"_s)->isChecked());
    m_window->settingsFile().LoadSettingsFile(file, false, true, false); // silent: left folder missing
    TreeFixture other;
    // The left folder is replaced, so a reload of the file would show up as a change here.
    m_window->setLeftFolder(other.root());
    QVERIFY(other.file("late.txt"));
    const auto showsLateFile = [this] {
        for (const FileListEntry &e : m_window->fileListEntries(SyncWindow::Side::Left)) {
            if (e.name == "late.txt")
                return true;
        }
        return false;
    };
    // The late file is not listed until something refreshes the list.
    QVERIFY(!showsLateFile());
    {
        TmpfsMounts mounts;
        // Skips where mounting a tmpfs is refused.
        if (!mounts.mount(point))
            QSKIP("mounting a tmpfs is refused here");
        QVERIFY(QDir().mkpath(QString::fromUtf8(point + "/data")));
        // The arrival refreshes the lists; with monitoring off nothing is reloaded.
        QTRY_VERIFY(showsLateFile());
        QCOMPARE(m_window->leftFolder(), other.root());
        // Created while mounted, so only the refresh on removal can list it.
        QVERIFY(other.file("later.txt"));
    }
    // The removal refreshes only, too.
    QTRY_VERIFY([&] {
        for (const FileListEntry &e : m_window->fileListEntries(SyncWindow::Side::Left)) {
            if (e.name == "later.txt")
                return true;
        }
        return false;
    }());
    // The removal did not reload the file either: the left folder is unchanged.
    QCOMPARE(m_window->leftFolder(), other.root());
}

ORDOVIX_WIDGET_TEST_MAIN(TestPreferencesWindow)
#include "tst_preferenceswindow.moc"
