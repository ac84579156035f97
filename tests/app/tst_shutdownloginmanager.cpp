// ShutdownSystem talking D-Bus, against a private bus daemon of this test that
// stands in for both the system and the session bus, with a fake login manager and
// a fake desktop session manager on it. Before any request leaves, the test proves
// that the program's system bus connection is that private bus; the real login
// manager is never reachable from here.

#include "privatebus.h"
#include "shutdownsystem.h"
#include "testmain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMutex>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// What the fakes were asked, across threads.
struct CallLog
{
    QMutex mutex;
    QStringList calls;
    bool refuse = false;

    void add(const QString &call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
    }
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(calls, {});
    }
    void setRefusing(bool value)
    {
        QMutexLocker lock(&mutex);
        refuse = value;
    }
    bool refusing()
    {
        QMutexLocker lock(&mutex);
        return refuse;
    }
};

CallLog callLog;

} // namespace

class FakeLoginManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public Q_SLOTS:
    void PowerOff(bool interactive) { answer(u"PowerOff "_s + (interactive ? u"true"_s : u"false"_s)); }
    void Reboot(bool interactive) { answer(u"Reboot "_s + (interactive ? u"true"_s : u"false"_s)); }
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        callLog.add(u"GetSessionByPID "_s + (pid == uint(QCoreApplication::applicationPid()) ? u"own"_s : u"other"_s));
        return QDBusObjectPath(u"/org/freedesktop/login1/session/_32"_s);
    }

private:
    void answer(const QString &call)
    {
        callLog.add(call);
        if (callLog.refusing())
            sendErrorReply(u"org.freedesktop.login1.BlockedByInhibitor"_s, u"inhibited"_s);
    }
};

class FakeSession : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public Q_SLOTS:
    void Terminate() { callLog.add(u"Terminate"_s); }
};

class FakeGnomeSession : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public Q_SLOTS:
    void Logout(uint mode)
    {
        callLog.add(u"Logout "_s + QString::number(mode));
        if (callLog.refusing())
            sendErrorReply(QDBusError::AccessDenied, u"vetoed"_s);
    }
};

class TestShutdownLoginManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void requests_data();
    void requests();
    void desktopLogsOffPolitely();

private:
    bool busIsPrivate();

    PrivateBus m_bus;
    QString m_address;
    QThread m_serviceThread;
    FakeLoginManager m_manager;
    FakeSession m_session;
    FakeGnomeSession m_gnome;
};

void TestShutdownLoginManager::initTestCase()
{
    if (!PrivateBus::isInstalled())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_bus.start());
    m_address = m_bus.address();

    // Both buses of this process are the private one from here on.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());

    QDBusConnection service = QDBusConnection::connectToBus(m_address, u"fake-services"_s);
    QVERIFY(service.isConnected());
    for (QObject *object : std::initializer_list<QObject *>{&m_manager, &m_session, &m_gnome})
        object->moveToThread(&m_serviceThread);
    m_serviceThread.start(); // the fakes answer while the caller blocks
    QVERIFY(service.registerObject(u"/org/freedesktop/login1"_s, &m_manager, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerObject(u"/org/freedesktop/login1/session/_32"_s, &m_session,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerObject(u"/org/gnome/SessionManager"_s, &m_gnome, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(u"org.freedesktop.login1"_s));
}

void TestShutdownLoginManager::cleanupTestCase()
{
    m_serviceThread.quit();
    m_serviceThread.wait();
    QDBusConnection::disconnectFromBus(u"fake-services"_s);
}

// The program's own system and session bus connections must be this test's daemon:
// the private bus knows them by name and by this process's id.
bool TestShutdownLoginManager::busIsPrivate()
{
    QDBusConnection privateBus = QDBusConnection::connectToBus(m_address, u"fake-services"_s);
    for (const QDBusConnection &bus : {QDBusConnection::systemBus(), QDBusConnection::sessionBus()}) {
        if (!bus.isConnected() || bus.baseService().isEmpty())
            return false;
        const QDBusReply<uint> pid = privateBus.interface()->servicePid(bus.baseService());
        if (!pid.isValid() || pid.value() != uint(QCoreApplication::applicationPid()))
            return false;
    }
    return true;
}

void TestShutdownLoginManager::init()
{
    callLog.take();
    callLog.setRefusing(false);
    QVERIFY2(busIsPrivate(), "the system bus is not the test's own: no request is sent");
    qunsetenv("ORDOVIX_SHUTDOWN_LOG");
}

void TestShutdownLoginManager::cleanup()
{
    qputenv("ORDOVIX_SHUTDOWN_LOG", QFile::encodeName(m_bus.filePath(u"shutdown.log"_s)));
}

void TestShutdownLoginManager::requests_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("switch off, never interactive") << 1 << false << true << QStringList{u"PowerOff false"_s};
    QTest::newRow("restart") << 2 << false << true << QStringList{u"Reboot false"_s};
    QTest::newRow("refused by an inhibitor") << 1 << true << false << QStringList{u"PowerOff false"_s};
    QTest::newRow("no such kind") << 0 << false << false << QStringList{};
}

void TestShutdownLoginManager::requests()
{
    QFETCH(int, kind);
    QFETCH(bool, refuse);
    callLog.setRefusing(refuse);
    QTEST(ShutdownSystem(kind), "accepted");
    QTEST(callLog.take(), "calls");
}

void TestShutdownLoginManager::desktopLogsOffPolitely()
{
    // Without a desktop session manager nothing is asked of the login manager: it
    // could only end the session by force.
    QVERIFY(!ShutdownSystem(3));
    QCOMPARE(callLog.take(), QStringList());

    // With one, it is asked instead, without its dialog; a veto is the answer.
    QDBusConnection service = QDBusConnection::connectToBus(m_address, u"fake-services"_s);
    QVERIFY(service.registerService(u"org.gnome.SessionManager"_s));
    QVERIFY(ShutdownSystem(3));
    QCOMPARE(callLog.take(), QStringList{u"Logout 1"_s});
    callLog.setRefusing(true);
    QVERIFY(!ShutdownSystem(3));
    QCOMPARE(callLog.take(), QStringList{u"Logout 1"_s});
    QVERIFY(service.unregisterService(u"org.gnome.SessionManager"_s));
}

ORDOVIX_TEST_MAIN(TestShutdownLoginManager)
#include "tst_shutdownloginmanager.moc"
