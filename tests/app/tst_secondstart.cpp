// A second start of the real program while a window listens: the window here is
// wired to the single-instance socket as the interactive start wires the program's.

#include "localfilesystem.h"
#include "mainwindow.h"
#include "memorysettingstarget.h"
#include "programrunner.h"
#include "settingsfile.h"
#include "singleinstance.h"
#include "testmain.h"
#include "treefixture.h"

#include <QApplication>

using namespace Qt::StringLiterals;

class TestSecondStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void batchStartBringsTheWindowForward_data();
    void batchStartBringsTheWindowForward();
};

void TestSecondStart::batchStartBringsTheWindowForward_data()
{
    QTest::addColumn<bool>("display");
    QTest::newRow("from a desktop") << true;
    QTest::newRow("without a display (cron)") << false;
}

// `ordovix /S<job> /P<protocol> /A` while the window shows: the later start runs
// nothing, says nothing, writes neither protocol nor preferences, asks for no
// shutdown, and the minimised window comes back maximised and active.
void TestSecondStart::batchStartBringsTheWindowForward()
{
    QFETCH(bool, display);
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    // One user: the same runtime folder (socket) and the same preferences.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runner.path(u"run"_s)));
    runner.environment().insert(u"XDG_CONFIG_HOME"_s, qEnvironmentVariable("XDG_CONFIG_HOME"));
    if (display)
        runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    QVERIFY(tree.file("left/a.txt", "alpha"));
    QVERIFY(tree.folder("right"));
    const QString job = QFile::decodeName(tree.path("job.syn"));
    MemorySettingsTarget target;
    target.setLeftFolder(tree.path("left"));
    target.setRightFolder(tree.path("right"));
    LocalFileSystem fs;
    QVERIFY(SettingsFile(target, fs).SaveSettingsFile(job));
    const QString protocol = QFile::decodeName(tree.path("p.rtf"));

    const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Tarvel/Ordovix.conf"_s;
    QVERIFY(QDir().mkpath(QFileInfo(conf).absolutePath()));
    const QByteArray stored = "[General]\nAskLast=1\n";
    QFile file(conf);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(stored), stored.size());
    QVERIFY(file.flush()); // before the time is set
    const QDateTime written = QDateTime::currentDateTimeUtc().addDays(-1);
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();

    MainWindow window(fs);
    SingleInstance instance;
    connect(&instance, &SingleInstance::frontRequested, &window, &MainWindow::bringToFront);
    QVERIFY(instance.listen());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showMaximized();
    QTRY_VERIFY(window.windowState() & Qt::WindowMaximized);
    window.showMinimized();
    QTRY_VERIFY(window.windowState() & Qt::WindowMinimized);
    // Another window has the focus meanwhile.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    std::unique_ptr<QProcess> second = runner.start({u"/S"_s + job, u"/P"_s + protocol, u"/A"_s});
    QSignalSpy finished(second.get(), &QProcess::finished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput(), QByteArray());
    QCOMPARE(second->readAllStandardError(), QByteArray());

    QTRY_VERIFY(!(window.windowState() & Qt::WindowMinimized));
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    QVERIFY(window.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &window);

    QCOMPARE(tree.list(), (QByteArrayList{"job.syn", "left/", "left/a.txt", "right/"}));
    QVERIFY(runner.readShutdownLog().isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
    QCOMPARE(file.fileTime(QFileDevice::FileModificationTime), written);
}

ORDOVIX_WIDGET_TEST_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
