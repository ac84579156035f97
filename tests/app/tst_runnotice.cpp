// The end of a batch run started by a timer or an attached disk, told over D-Bus: a
// private session bus with a stand-in notification service that records what it got
// and clicks "Protokoll öffnen"; a stand-in xdg-open records what it was asked to open.

#include "joblock.h"
#include "localfilesystem.h"
#include "memorysettingstarget.h"
#include "messagetable.h"
#include "noticechoice.h"
#include "privatebus.h"
#include "programrunner.h"
#include "settingsfile.h"
#include "testmain.h"
#include "treefixture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// One Notify call as the fake service recorded it. Urgency is read from the "urgency" hint with
// QVariant::toInt, so a call without that hint records 0, not the -1 default.
struct Received
{
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    int urgency = -1;
};

// Notify runs on the service thread while the test thread reads the list, so every access to
// received holds this mutex.
QMutex mutex;
QList<Received> received;

// Empties the list in one locked step and returns what it held. init calls it to drop leftovers;
// each test calls it after the program has exited to see exactly the notices of that run.
QList<Received> takeReceived()
{
    QMutexLocker lock(&mutex);
    return std::exchange(received, {});
}

} // namespace

// Lives on m_serviceThread, so it can answer D-Bus calls while the test thread waits for the
// program. QDBusContext supplies the connection the current call came in on.
class FakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public Q_SLOTS:
    // The parameters follow the notification interface's Notify: app name, replaced id, icon,
    // summary, body, actions, hints and timeout. The replaced id, icon and timeout are ignored.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        {
            QMutexLocker lock(&mutex);
            received << Received{appName, summary, body, actions, hints.value(u"urgency"_s).toInt()};
        }
        // The user clicks the action once the call has been answered.
        if (actions.contains(u"open"_s)) {
            // QDBusContext's connection is only valid during the call, so a copy goes into the
            // lambda. The zero-delay timer runs on the service thread's event loop after this slot
            // has returned, so the reply reaches the program before the signal does.
            QDBusConnection bus = connection();
            QTimer::singleShot(0, this, [bus]() mutable {
                QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                                                 u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
                // Same id 42 that Notify returns, so the signal names this notification, followed
                // by the action key "open".
                signal << uint(42) << u"open"_s;
                bus.send(signal);
            });
        }
        return 42;
    }
    // Lists the "actions" and "body" capabilities and nothing else.
    QStringList GetCapabilities() { return {u"actions"_s, u"body"_s}; }
};

class TestRunNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void notices_data();
    void notices();
    void quietWithoutServiceOrCause();
    void everyRunWithDisplayWhenChosen();
    void neverTwiceAtOnce();

private:
    // Replaced in init, so each test gets a new folder holding bin/xdg-open, opened.log and its
    // own environment.
    std::unique_ptr<ProgramRunner> m_runner;
    QStringList opened();
    PrivateBus m_bus;
    QThread m_serviceThread;
    FakeNotifications m_service;
};

namespace {

// Saves a job file whose only settings are the left and right folders, and returns whether the
// save succeeded.
bool writeJob(const QByteArray &fileName, const QByteArray &left, const QByteArray &right)
{
    MemorySettingsTarget target;
    target.setLeftFolder(left);
    target.setRightFolder(right);
    LocalFileSystem fs;
    return SettingsFile(target, fs).SaveSettingsFile(QFile::decodeName(fileName));
}

} // namespace

// Without dbus-daemon the whole test case is skipped. The service connection is named so
// cleanupTestCase can drop it by name. The object is moved and the thread started before
// registration, so calls and the click timer run on that thread. The service name is claimed last,
// once the object answers at its path.
void TestRunNotice::initTestCase()
{
    if (!PrivateBus::isInstalled())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_bus.start());
    QDBusConnection service = QDBusConnection::connectToBus(m_bus.address(), u"fake-notifications"_s);
    QVERIFY(service.isConnected());
    m_service.moveToThread(&m_serviceThread);
    m_serviceThread.start();
    QVERIFY(service.registerObject(u"/org/freedesktop/Notifications"_s, &m_service, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(u"org.freedesktop.Notifications"_s));
}

void TestRunNotice::cleanupTestCase()
{
    m_serviceThread.quit();
    m_serviceThread.wait();
    QDBusConnection::disconnectFromBus(u"fake-notifications"_s);
}

void TestRunNotice::init()
{
    // Discards notices that arrived after the previous test took its list.
    takeReceived();
    m_runner = std::make_unique<ProgramRunner>();
    QDir(m_runner->path()).mkpath(u"bin"_s);
    QFile script(m_runner->path(u"bin/xdg-open"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> \"$OPENED_LOG\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment &env = m_runner->environment();
    env.insert(u"PATH"_s, m_runner->path(u"bin"_s) + u':' + env.value(u"PATH"_s));
    env.insert(u"OPENED_LOG"_s, m_runner->path(u"opened.log"_s));
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_bus.address());
    env.insert(u"ORDOVIX_NOTIFY_WAIT_MS"_s, u"60000"_s);
}

// Gives an empty list while the log does not exist yet, so QTRY_COMPARE can poll it until the
// clicked action has started xdg-open.
QStringList TestRunNotice::opened()
{
    QFile log(m_runner->path(u"opened.log"_s));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                         : QStringList();
}

// Each finished row expects 1 file copied, urgency 1 and exit 0. The missing-folder row has no
// left/a.txt, so it expects 0 copied, urgency 2 and exit 1.
void TestRunNotice::notices_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("leftThere");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("urgency");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("timer, finished") << u"schedule"_s << true << MessageTable::text(1004) << 1 << 1 << 0;
    QTest::newRow("disk, finished") << u"attach"_s << true << MessageTable::text(1004) << 1 << 1 << 0;
    QTest::newRow("timer, folder missing") << u"schedule"_s << false << MessageTable::text(1113) << 0 << 2 << 1;
}

void TestRunNotice::notices()
{
    QFETCH(QString, cause);
    QFETCH(bool, leftThere);
    QFETCH(QString, outcome);
    // The job and protocol names contain a blank. The summary must carry the job's base name
    // "Nacht Sicherung" without its extension.
    TreeFixture tree;
    if (leftThere)
        QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    QVERIFY(writeJob(tree.path("Nacht Sicherung.syn"), tree.path("left"), tree.path("right")));
    const QString protocol = QFile::decodeName(tree.path("Nacht Sicherung.rtf"));
    // Without a protocol file there is nothing to open: make one for the failed case.
    if (!leftThere)
        QVERIFY(tree.file("Nacht Sicherung.rtf", "{\\rtf1 old}"));
    // Only the child's environment gets the cause; the test process itself stays unchanged.
    m_runner->environment().insert(u"ORDOVIX_STARTED_BY"_s, cause);

    const ProgramRunner::Result result =
        m_runner->run({u"/S"_s + QFile::decodeName(tree.path("Nacht Sicherung.syn")), u"/P"_s + protocol});
    QVERIFY2(result.finished, qPrintable(result.err));
    QTEST(result.exitCode, "exitCode");
    const QList<Received> notices = takeReceived();
    QCOMPARE(notices.size(), 1);
    const Received &notice = notices.first();
    QCOMPARE(notice.appName, u"Ordovix"_s);
    QCOMPARE(notice.summary, u"Ordovix: Nacht Sicherung"_s);
    QFETCH(int, copied);
    QCOMPARE(notice.body, outcome + u'\n' + MessageTable::format(1210, {QString::number(copied), u"0"_s}));
    QTEST(notice.urgency, "urgency");
    QCOMPARE(notice.actions, (QStringList{u"open"_s, u"Protokoll öffnen"_s}));
    // The click opened the protocol file, by its path as the one argument.
    QTRY_COMPARE(opened(), QStringList{protocol});
}

void TestRunNotice::quietWithoutServiceOrCause()
{
    TreeFixture tree;
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(writeJob(tree.path("job.syn"), tree.path("left"), tree.path("right")));
    const QString job = u"/S"_s + QFile::decodeName(tree.path("job.syn"));

    // An ordinary batch run tells nothing.
    ProgramRunner::Result result = m_runner->run({job});
    // No ORDOVIX_STARTED_BY is set yet, so this run must send no notice although the bus and
    // service are there.
    QCOMPARE(result.exitCode, 0);
    QVERIFY(takeReceived().isEmpty());

    // No session bus at all: the scheduled run ends as usual, without a word.
    m_runner->environment().insert(u"ORDOVIX_STARTED_BY"_s, u"schedule"_s);
    // Nothing ever creates this socket path inside the runner's folder, so the program cannot
    // connect. It must still exit 0 and leave stderr empty.
    m_runner->environment().insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + m_runner->path(u"no-bus"_s));
    result = m_runner->run({job});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QVERIFY(tree.fs().kind(tree.path("right/a.txt")) == FileSystem::Kind::File);
}

// The choice for every batch run counts only where a display is there.
void TestRunNotice::everyRunWithDisplayWhenChosen()
{
    // The first run has no QT_QPA_PLATFORM and must stay quiet even with the choice on. The second
    // run, on the offscreen platform, must notify once with urgency 1 and the summary "Ordovix:
    // job".
    TreeFixture tree;
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(writeJob(tree.path("job.syn"), tree.path("left"), tree.path("right")));
    const QString job = u"/S"_s + QFile::decodeName(tree.path("job.syn"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_runner->path(u"config"_s)));
    QVERIFY(NoticeChoice::setEveryBatchRun(true));

    ProgramRunner::Result result = m_runner->run({job});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(takeReceived().isEmpty());

    m_runner->environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    result = m_runner->run({job});
    QCOMPARE(result.exitCode, 0);
    const QList<Received> notices = takeReceived();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().summary, u"Ordovix: job"_s);
    QCOMPARE(notices.first().urgency, 1);
}

void TestRunNotice::neverTwiceAtOnce()
{
    TreeFixture tree;
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(writeJob(tree.path("job.syn"), tree.path("left"), tree.path("right")));
    // The job's lock is held (by "another run"): the started run does nothing.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runner->path(u"run"_s)));
    // XDG_RUNTIME_DIR was set just before, so the lock the test holds lies in the runner's folder.
    // The started run must exit 0, print message 1221 with the job path to stderr, copy nothing
    // and send no notice.
    JobLock lock(tree.path("job.syn"));
    QVERIFY(lock.tryLock());
    m_runner->environment().insert(u"ORDOVIX_STARTED_BY"_s, u"attach"_s);
    const ProgramRunner::Result result = m_runner->run({u"/S"_s + QFile::decodeName(tree.path("job.syn"))});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.err.contains(MessageTable::format(1221, {QFile::decodeName(tree.path("job.syn"))})));
    QVERIFY(tree.fs().kind(tree.path("right/a.txt")) != FileSystem::Kind::File);
    QVERIFY(takeReceived().isEmpty());
}

ORDOVIX_TEST_MAIN(TestRunNotice)
#include "tst_runnotice.moc"
