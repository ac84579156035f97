#include "aboutform.h"
#include "downloadform.h"
#include "localfilesystem.h"
#include "mainwindow.h"
#include "messagetable.h"
#include "modaldriver.h"
#include "programversion.h"
#include "testmain.h"
#include "updateaddress.h"
#include "updatecheck.h"
#include "updatetestserver.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Catches the addresses the program would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// The download dialog, the About dialog, the menus and the interactive check in the window.
class TestUpdateDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { qunsetenv("ORDOVIX_UPDATE_URL"); }
    void downloadDialog();
    void downloadDialogForFileAddress();
    void aboutDialog();
    void menus();
    void cancelAgainstStalledServer();
    void updateButtonDisabledDuringRun();
    void automaticCheckAtFirstShowing_data();
    void automaticCheckAtFirstShowing();
};

void TestUpdateDialogs::downloadDialog()
{
    UrlCatcher catcher;
    const QUrl address(u"https://dl.example/ordovix-4.7.tgz"_s);
    DownloadForm form({4, 7, 0, 12}, address);
    QCOMPARE(form.objectName(), u"DwnldForm"_s);
    QCOMPARE(form.windowTitle(), u"Ordovix"_s);
    QCOMPARE(form.size(), QSize(338, 187));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.findChild<QLabel *>(u"lblNewVersion"_s)->text(), u"4.7.0.12"_s);
    auto *download = form.findChild<QPushButton *>(u"VxHiliteBtn1"_s);
    QVERIFY(download->toolTip().contains(address.toString()));
    QCOMPARE(form.findChild<QPushButton *>(u"Button1"_s)->text(), u"&Schliessen"_s);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(download, Qt::LeftButton);
    QCOMPARE(catcher.opened, QList<QUrl>{address});
    QVERIFY(form.isVisible()); // stays open after the download button
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    QVERIFY(!form.isVisible());
}

void TestUpdateDialogs::downloadDialogForFileAddress()
{
    // A server naming a file: address gets the installer address instead.
    UpdateTestServer server;
    QVERIFY(server.start());
    server.setInfo("[NewestVersion]\nMajor=9\n[Messages]\nDwnldFile=file:///etc/passwd\n");
    UrlCatcher catcher;
    LocalFileSystem fs;
    MainWindow window(fs);
    qputenv("ORDOVIX_UPDATE_URL", server.base(u"good"_s).toString().toUtf8());
    QSignalSpy done(&window.updateCheck(), &UpdateCheck::done);
    ModalDriver driver({[](QWidget *modal) {
                            QTest::mouseClick(modal->findChild<QPushButton *>(u"VxHiliteBtn1"_s), Qt::LeftButton);
                            QTest::mouseClick(modal->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
                        }});
    window.BtnUpdateClick(false);
    QVERIFY(done.wait(5000));
    QVERIFY(driver.done());
    QCOMPARE(catcher.opened, QList<QUrl>{UpdateAddress::installerUrl()});
    QCOMPARE(UpdateAddress::installerUrl().scheme(), u"http"_s);
}

void TestUpdateDialogs::aboutDialog()
{
    UrlCatcher catcher;
    AboutForm about;
    QCOMPARE(about.windowTitle(), u"Über Ordovix..."_s);
    QCOMPARE(about.size(), QSize(450, 165));
    QCOMPARE(about.findChild<QLabel *>(u"lblVersion"_s)->text(), u"4.6.0.0"_s);
    QCOMPARE(ProgramVersion::fourPart(), u"4.6.0.0"_s);
    const QString lines = about.findChild<QLabel *>(u"lblMaker"_s)->text();
    QCOMPARE(lines, MessageTable::text(1121) + u'\n' + MessageTable::text(1122));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.findChild<QPushButton *>(u"BtnWeb"_s), Qt::LeftButton);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(MessageTable::text(1123))});
    QCOMPARE(catcher.opened.constFirst().scheme(), u"https"_s);
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
}

void TestUpdateDialogs::menus()
{
    LocalFileSystem fs;
    MainWindow window(fs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto menuOf = [&](const QString &name) { return window.findChild<QMenu *>(name + u"Menu"_s); };
    QMenu *ask = menuOf(u"BtnAsk"_s);
    QMenu *update = menuOf(u"TBXSubmenuItem1"_s);
    QMenu *help = menuOf(u"BtnHelp1"_s);
    QVERIFY(ask && update && help);
    QVERIFY(ask->actions().contains(window.action(u"TBXItem1"_s)));
    QCOMPARE(update->actions(), QList<QAction *>({window.action(u"BtnUpdate"_s), window.action(u"miAutoUpdate"_s)}));
    QVERIFY(help->actions().contains(window.action(u"BtnAbout"_s)));
    QCOMPARE(window.action(u"TBXSubmenuItem1"_s)->menu(), update);
    for (QMenu *m : {ask, update, help})
        QVERIFY(m->toolTipsVisible());
    QCOMPARE(qobject_cast<QToolButton *>(window.widgetFor(u"TBXSubmenuItem1"_s))->popupMode(),
             QToolButton::MenuButtonPopup);
    QCOMPARE(window.action(u"TBXItem1"_s)->text(), u"Klangereignisse auswählen..."_s);
    QCOMPARE(window.action(u"BtnUpdate"_s)->text(), u"&Update?"_s);
    QCOMPARE(window.action(u"BtnUpdate"_s)->toolTip(),
             u"Prüft im Internet, ob eine neue Programmversion verfügbar ist.\n"
             u"Es werden dabei keine Daten in das Internet übertragen!"_s);
    QVERIFY(window.action(u"miAutoUpdate"_s)->isCheckable());
    QVERIFY(!window.action(u"miAutoUpdate"_s)->isChecked());
    QCOMPARE(window.action(u"miAutoUpdate"_s)->toolTip(),
             u"Wenn eingeschaltet, wird bei jedem Programmstart\nautomatisch geprüft, ob im Internet eine neue\n"
             u"Version von Ordovix verfügbar ist."_s);
    QCOMPARE(window.action(u"BtnAbout"_s)->toolTip(), u"Öffnet einen Dialog mit Informationen zu m Programm"_s);

    // The About item opens the dialog.
    ModalDriver driver({[](QWidget *modal) {
        QCOMPARE(modal->objectName(), u"AboutForm"_s);
        QTest::mouseClick(modal->findChild<QPushButton *>(u"BtnClose"_s), Qt::LeftButton);
    }});
    window.action(u"BtnAbout"_s)->trigger();
    QVERIFY(driver.done());
}

void TestUpdateDialogs::cancelAgainstStalledServer()
{
    UpdateTestServer server;
    QVERIFY(server.start());
    qputenv("ORDOVIX_UPDATE_URL", server.base(u"stalled"_s).toString().toUtf8());
    LocalFileSystem fs;
    MainWindow window(fs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList texts;
    QSignalSpy done(&window.updateCheck(), &UpdateCheck::done);
    ModalDriver driver({[&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        texts << box->text();
        QTest::mouseClick(box->findChild<QPushButton *>(u"Ok"_s), Qt::LeftButton);
    }});
    // The main part of the tool button runs the interactive check.
    QTest::mouseClick(window.widgetFor(u"TBXSubmenuItem1"_s), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(window.findChild<QProgressDialog *>(u"UpdateProgress"_s)
                && window.findChild<QProgressDialog *>(u"UpdateProgress"_s)->isVisible());
    auto *progress = window.findChild<QProgressDialog *>(u"UpdateProgress"_s);
    QCOMPARE(progress->windowTitle(), u"Download läuft..."_s);
    QCOMPARE(server.openConnections(), 1);
    auto *cancel = progress->findChild<QPushButton *>();
    QCOMPARE(cancel->text(), u"Abbruch"_s);
    ModalDriver failed({[&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        texts << box->text();
        QTest::mouseClick(box->findChild<QPushButton *>(u"Ok"_s), Qt::LeftButton);
    }});
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!done.isEmpty());
    QCOMPARE(texts, QStringList({MessageTable::text(1102), MessageTable::text(1103)}));
    QTRY_COMPARE(server.openConnections(), 0);
}

void TestUpdateDialogs::updateButtonDisabledDuringRun()
{
    LocalFileSystem fs;
    MainWindow window(fs);
    window.setControlsForRun(SyncWindow::ControlState::Running, SyncDirection::LeftToRight);
    QVERIFY(!window.action(u"BtnUpdate"_s)->isEnabled());
    QVERIFY(!window.action(u"TBXSubmenuItem1"_s)->isEnabled());
    window.setControlsForRun(SyncWindow::ControlState::Idle, SyncDirection::LeftToRight);
    QVERIFY(window.action(u"BtnUpdate"_s)->isEnabled());
}

void TestUpdateDialogs::automaticCheckAtFirstShowing_data()
{
    QTest::addColumn<bool>("autoUpdate");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestUpdateDialogs::automaticCheckAtFirstShowing()
{
    QFETCH(bool, autoUpdate);
    UpdateTestServer server;
    QVERIFY(server.start());
    server.setInfo("[NewestVersion]\nMajor=1\n"); // nothing newer: the automatic check shows nothing
    qputenv("ORDOVIX_UPDATE_URL", server.base(u"good"_s).toString().toUtf8());
    LocalFileSystem fs;
    MainWindow window(fs);
    window.action(u"miAutoUpdate"_s)->setChecked(autoUpdate);
    QSignalSpy done(&window.updateCheck(), &UpdateCheck::done);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (autoUpdate)
        QVERIFY(done.wait(5000));
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), autoUpdate ? 1 : 0);
    QVERIFY(!QApplication::activeModalWidget());
    // Shown again later: no second check.
    window.hide();
    window.show();
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), autoUpdate ? 1 : 0);
}

ORDOVIX_WIDGET_TEST_MAIN(TestUpdateDialogs)
#include "tst_updatedialogs.moc"
