#include "shutdownsystem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString Login1Service = u"org.freedesktop.login1"_s;
const QString Login1Path = u"/org/freedesktop/login1"_s;
const QString Login1Manager = u"org.freedesktop.login1.Manager"_s;

QDBusMessage call(QDBusConnection &bus, const QString &service, const QString &path,
                  const QString &interface, const QString &method, const QVariantList &args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return bus.call(message);
}

bool succeeded(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool appendToLog(const QString &fileName, int kind)
{
    QFile log(fileName);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray line = QByteArray::number(kind) + '\n';
    return log.write(line) == line.size() && log.flush();
}

// interactive = false: no password prompt, and the login manager refuses while a
// blocking inhibitor is held instead of overriding it.
bool askLoginManager(const QString &method)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected()
        && succeeded(call(bus, Login1Service, Login1Path, Login1Manager, method, {false}));
}

// The desktop's session manager logs off politely: applications may save or veto.
// No value when no known session manager runs.
std::optional<bool> askDesktopToLogOff()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    struct Candidate { QString service, path, interface, method; QVariantList args; };
    const Candidate candidates[] = {
        // GNOME: mode 1 = without the confirmation dialog, but not forced.
        {u"org.gnome.SessionManager"_s, u"/org/gnome/SessionManager"_s,
         u"org.gnome.SessionManager"_s, u"Logout"_s, {QVariant::fromValue(1u)}},
        {u"org.kde.Shutdown"_s, u"/Shutdown"_s, u"org.kde.Shutdown"_s, u"logout"_s, {}},
        // Xfce: no dialog, applications may save their state.
        {u"org.xfce.SessionManager"_s, u"/org/xfce/SessionManager"_s,
         u"org.xfce.Session.Manager"_s, u"Logout"_s, {false, true}},
        {u"org.mate.SessionManager"_s, u"/org/mate/SessionManager"_s,
         u"org.mate.SessionManager"_s, u"Logout"_s, {QVariant::fromValue(1u)}},
    };
    for (const Candidate &c : candidates) {
        if (bus.interface()->isServiceRegistered(c.service).value())
            return succeeded(call(bus, c.service, c.path, c.interface, c.method, c.args));
    }
    return std::nullopt;
}

} // namespace

bool ShutdownSystem(int kind)
{
    if (kind < 1 || kind > 3)
        return false;
    const QString log = qEnvironmentVariable("ORDOVIX_SHUTDOWN_LOG");
    if (!log.isEmpty())
        return appendToLog(log, kind);
    switch (kind) {
    case 1: return askLoginManager(u"PowerOff"_s);
    case 2: return askLoginManager(u"Reboot"_s);
    default:
        // Only a session manager ends a session politely. Without one, the login
        // manager could only end it by force, killing every program without letting it
        // save: refused instead, as a refused shutdown is.
        return askDesktopToLogOff().value_or(false);
    }
}
