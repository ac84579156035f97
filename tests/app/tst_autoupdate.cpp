#include "programrunner.h"
#include "singleinstance.h"
#include "testmain.h"
#include "updatetestserver.h"

#include <QScopeGuard>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The real program and the automatic update check: one request at an interactive
// start with the check switched on, none in batch mode.
class TestAutoUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void interactiveStartAsksOnce();
    void everyStartAsks();
    void startBesideSilentCopy();
    void batchModeAsksNothing();

private:
    void prepare(ProgramRunner &runner);
    qsizetype infoRequests() const;

    UpdateTestServer m_server;
};

void TestAutoUpdate::initTestCase()
{
    QVERIFY(m_server.start());
    // Nothing newer and no texts: the automatic check then shows nothing at all.
    m_server.setInfo("[NewestVersion]\nMajor=1\n");
}

void TestAutoUpdate::prepare(ProgramRunner &runner)
{
    QVERIFY(runner.isValid());
    QDir(runner.path(u"config"_s)).mkpath(u"Tarvel"_s);
    QFile conf(runner.path(u"config/Tarvel/Ordovix.conf"_s));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[General]\nAutoUpdate=1\n"); // booleans are stored as 1/0
    conf.close();
    runner.environment().insert(u"ORDOVIX_UPDATE_URL"_s, m_server.base(u"good"_s).toString());
}

qsizetype TestAutoUpdate::infoRequests() const
{
    qsizetype n = 0;
    for (const UpdateTestServer::Request &r : m_server.requests())
        n += r.path == "/good/vadovuziror.av" ? 1 : 0;
    return n;
}

void TestAutoUpdate::interactiveStartAsksOnce()
{
    ProgramRunner runner;
    prepare(runner);
    runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const qsizetype before = infoRequests();
    std::unique_ptr<QProcess> program = runner.start({});
    QVERIFY(program->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(infoRequests(), before + 1, 30000);
    QTest::qWait(300); // time for a wrong second request to show
    QCOMPARE(infoRequests(), before + 1);
    QCOMPARE(program->state(), QProcess::Running);
    program->terminate();
    QVERIFY(program->waitForFinished(10000));
}

// Start after start (one interactive start in three once made no request at all):
// each asks exactly once, and each window is seen (nothing on stderr).
void TestAutoUpdate::everyStartAsks()
{
    for (int start = 1; start <= 6; ++start) {
        ProgramRunner runner;
        prepare(runner);
        runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        runner.environment().insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        runner.environment().insert(u"ORDOVIX_SHOW_WAIT_MS"_s, u"2000"_s);
        const qsizetype before = infoRequests();
        std::unique_ptr<QProcess> program = runner.start({});
        QVERIFY(program->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(infoRequests(), before + 1, 30000);
        QTest::qWait(2500); // past the window's wait
        QCOMPARE(infoRequests(), before + 1);
        QCOMPARE(program->state(), QProcess::Running);
        program->terminate();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY2(!program->readAllStandardError().contains("Hauptfenster"), qPrintable(QString::number(start)));
    }
}

// A copy that still holds the single-instance socket but cannot answer (its window
// closing, or hanging): the kernel takes the request for it. The new start once took
// that for a hand-over and ended without a window or a check; it must show its own.
void TestAutoUpdate::startBesideSilentCopy()
{
    ProgramRunner runner;
    prepare(runner);
    runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runner.path(u"run"_s)));
    const QByteArray path = QFile::encodeName(SingleInstance::serverName());
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(silent >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    QCOMPARE(::listen(silent, 4), 0);
    const auto closeSilent = qScopeGuard([silent] { ::close(silent); });

    const qsizetype before = infoRequests();
    std::unique_ptr<QProcess> program = runner.start({});
    QVERIFY(program->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(infoRequests(), before + 1, 30000);
    QCOMPARE(program->state(), QProcess::Running);
    program->terminate();
    QVERIFY(program->waitForFinished(10000));
}

void TestAutoUpdate::batchModeAsksNothing()
{
    ProgramRunner runner;
    prepare(runner);
    QFile syn(runner.path(u"job.syn"_s));
    QVERIFY(syn.open(QIODevice::WriteOnly));
    syn.close();
    const qsizetype before = m_server.requests().size();
    std::unique_ptr<QProcess> program = runner.start({u"/S"_s + syn.fileName()});
    QVERIFY(program->waitForStarted());
    // The test's own event loop serves the server while the program runs.
    QTRY_VERIFY_WITH_TIMEOUT(program->state() == QProcess::NotRunning, 30000);
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_server.requests().size(), before);
}

ORDOVIX_TEST_MAIN(TestAutoUpdate)
#include "tst_autoupdate.moc"
