// The taskbar progress as docks read it: launcher-entry "Update" signals on a private
// bus daemon of this test, which stands in for the session bus.

#include "privatebus.h"
#include "taskbarprogress.h"
#include "testmain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

using State = TaskbarProgress::State;

// One received signal, reduced to what a dock reads.
struct Update
{
    // Object path the signal was sent from.
    QString path;
    QString appUri;
    // Stays -1 when the signal had no "progress" entry or not exactly two arguments.
    double progress = -1;
    bool visible = false;
};

class TestTaskbarProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void updates_data();
    void updates();
    void destructionHidesAShownBar();
    void noBusNoSignals();

    void received(const QDBusMessage &message);

private:
    // What arrived for one application; signals of an earlier case may still arrive.
    QList<Update> updatesFor(const QString &appUri) const
    {
        QList<Update> result;
        for (const Update &update : m_updates) {
            if (update.appUri == appUri)
                result << update;
        }
        return result;
    }

    // Private dbus-daemon that serves as the session bus for the whole test case.
    PrivateBus m_bus;
    // Every Update signal received, from any application, cleared by init() before each test
    // function and data row.
    QList<Update> m_updates;
};

void TestTaskbarProgress::initTestCase()
{
    if (!PrivateBus::isInstalled())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_bus.start());
    // The program's session bus is this daemon from here on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());

    // A second, named connection, so the test listens as a separate client and cleanupTestCase can
    // drop it by name.
    QDBusConnection dock = QDBusConnection::connectToBus(m_bus.address(), u"dock"_s);
    QVERIFY(dock.isConnected());
    // Empty service and path match any sender and object path, so updates of every TaskbarProgress
    // instance arrive here.
    QVERIFY(dock.connect(QString(), QString(), u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s, this,
                         SLOT(received(QDBusMessage))));
}

void TestTaskbarProgress::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"dock"_s);
}

void TestTaskbarProgress::init()
{
    m_updates.clear();
}

void TestTaskbarProgress::received(const QDBusMessage &message)
{
    Update update;
    update.path = message.path();
    const QList<QVariant> args = message.arguments();
    // An Update carries the application URI and a property dictionary; any other shape leaves the
    // defaults, so it never matches a URI.
    if (args.size() == 2) {
        update.appUri = args.at(0).toString();
        // The dictionary arrives as a QDBusArgument, hence qdbus_cast rather than toMap().
        const QVariantMap properties = qdbus_cast<QVariantMap>(args.at(1));
        update.progress = properties.value(u"progress"_s, -1.0).toDouble();
        update.visible = properties.value(u"progress-visible"_s).toBool();
    }
    m_updates.append(update);
}

void TestTaskbarProgress::updates_data()
{
    // Calls as "state:none|indeterminate|normal", "progress:N" or "set:STATE:N";
    // expected updates as "progress visible".
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("expected");
    // Progress 0 after indeterminate looks the same (shown at 0): no signal for it.
    QTest::newRow("a run") << QStringList{u"state:indeterminate"_s, u"progress:0"_s, u"progress:37"_s,
                                          u"progress:100"_s, u"state:none"_s}
                           << QStringList{u"0 1"_s, u"0.37 1"_s, u"1 1"_s, u"0 0"_s};
    // Only changes send: 40 again, normal again and a second none add nothing after "0.4 1".
    QTest::newRow("repeats send nothing") << QStringList{u"set:normal:40"_s, u"progress:40"_s, u"set:normal:40"_s,
                                                          u"state:normal"_s, u"state:none"_s, u"state:none"_s}
                                          << QStringList{u"0.4 1"_s, u"0 0"_s};
    // While the state is none, neither setting none nor setting progress 50 sends anything; only
    // set:normal:50 shows "0.5 1".
    QTest::newRow("hidden at first: nothing") << QStringList{u"state:none"_s, u"progress:50"_s, u"set:normal:50"_s,
                                                              u"state:none"_s}
                                              << QStringList{u"0.5 1"_s, u"0 0"_s};
    // 150 is clamped to 1 and -5 to 0; each clamped value still sends because the previous one
    // differs.
    QTest::newRow("values kept in range") << QStringList{u"set:normal:150"_s, u"set:normal:-5"_s, u"state:none"_s}
                                          << QStringList{u"1 1"_s, u"0 1"_s, u"0 0"_s};
}

void TestTaskbarProgress::updates()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, expected);
    // Any name other than normal or indeterminate maps to None.
    auto stateOf = [](const QString &name) {
        return name == u"normal"_s ? State::Normal : name == u"indeterminate"_s ? State::Indeterminate : State::None;
    };
    {
        TaskbarProgress taskbar;
        QVERIFY(taskbar.isAvailable());
        for (const QString &call : calls) {
            const QStringList parts = call.split(u':');
            if (parts[0] == u"state"_s)
                taskbar.setState(stateOf(parts[1]));
            else if (parts[0] == u"progress"_s)
                taskbar.setProgress(parts[1].toInt());
            else
                taskbar.set(stateOf(parts[1]), parts[2].toInt());
        }
    } // ends hidden: the destructor sends nothing more
    const QString uri = u"application://ordovix.desktop"_s;
    // Signals pass through the daemon asynchronously, so QTRY_COMPARE runs the event loop until
    // the expected count has arrived.
    QTRY_COMPARE(updatesFor(uri).size(), expected.size());
    QStringList got;
    for (const Update &update : updatesFor(uri)) {
        QVERIFY(update.path.startsWith(u"/com/canonical/unity/launcherentry/"_s));
        // QString::number prints 1.0 as "1" and the bool as 0 or 1, matching the expected strings.
        got << QString::number(update.progress) + u' ' + QString::number(update.visible);
    }
    QCOMPARE(got, expected);
}

void TestTaskbarProgress::destructionHidesAShownBar()
{
    const QString uri = u"application://anderes.desktop"_s;
    {
        TaskbarProgress taskbar(uri);
        taskbar.set(State::Normal, 60);
    }
    // Two updates: the set to 60, then the hide the destructor sends for a bar still shown.
    QTRY_COMPARE(updatesFor(uri).size(), 2);
    QCOMPARE(updatesFor(uri)[1].visible, false);
    // Another application: its own object path.
    const QString second = u"application://zweites.desktop"_s;
    TaskbarProgress other(second);
    other.set(State::Normal, 10);
    QTRY_COMPARE(updatesFor(second).size(), 1);
    QVERIFY(updatesFor(second)[0].path != updatesFor(uri)[0].path);
}

void TestTaskbarProgress::noBusNoSignals()
{
    const QString uri = u"application://ohne-bus.desktop"_s;
    // No daemon listens at that path, so this connection is not connected.
    const QDBusConnection missing =
        QDBusConnection::connectToBus(u"unix:path="_s + m_bus.filePath(u"kein-bus"_s), u"missing"_s);
    {
        TaskbarProgress taskbar(missing, uri);
        QVERIFY(!taskbar.isAvailable());
        taskbar.setState(State::Indeterminate);
        taskbar.setProgress(50);
        taskbar.set(State::None, 0);
        taskbar.set(State::Normal, 30);
    }
    // Frees the connection name "missing".
    QDBusConnection::disconnectFromBus(u"missing"_s);
    // The same application on the real bus afterwards arrives first: nothing came before.
    TaskbarProgress present(uri);
    present.set(State::Normal, 20);
    QTRY_COMPARE(updatesFor(uri).size(), 1);
    QCOMPARE(updatesFor(uri)[0].progress, 0.2);
}

ORDOVIX_TEST_MAIN(TestTaskbarProgress)
#include "tst_taskbarprogress.moc"
