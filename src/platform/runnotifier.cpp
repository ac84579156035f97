/*
 * Sends the end-of-run notice to the desktop's notification service and waits for the user's
 * reaction. send() connects to the service's ActionInvoked and NotificationClosed signals, places
 * the Notify call and records the returned id and the protocol file. waitForAnswer() then runs a
 * local event loop until one of the two slots sees that id and emits answered(), or until the
 * timeout. m_answered is the shared state: when it is already true, waiting returns at once.
 */
#include "runnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;
const QString Interface = u"org.freedesktop.Notifications"_s;
constexpr int CallTimeoutMs = 5000;

} // namespace

RunNotifier::RunNotifier(QObject *parent) : QObject(parent) {}

uint RunNotifier::send(const Notice &notice)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    m_protocolFile = notice.protocolFile;
    m_answered = false;
    QStringList actions;
    if (!notice.protocolFile.isEmpty() && QFileInfo(QFile::decodeName(notice.protocolFile)).isFile())
        actions = {QString::fromLatin1(OpenAction), u"Protokoll öffnen"_s};
    QVariantMap hints;
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(notice.critical ? 2 : 1)));
    hints.insert(u"desktop-entry"_s, u"ordovix"_s);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"Notify"_s);
    // Notify arguments: application name, replaces-id 0 (a new notice), icon, summary, body,
    // action key/caption pairs, hints, and expire timeout -1 (the server's default).
    call << u"Ordovix"_s << uint(0) << u"ordovix"_s << notice.summary << notice.body << actions << hints
         << int(-1);
    // Listen before sending: a quick service may answer at once.
    bus.connect(Service, Path, Interface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
    // A missing service or a reply later than five seconds gives an invalid reply, hence id 0.
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    m_id = reply.isValid() ? reply.value() : 0;
    if (m_id == 0 || actions.isEmpty())
        m_answered = true;
    return m_id;
}

void RunNotifier::waitForAnswer(int timeoutMs)
{
    if (m_answered)
        return;
    QEventLoop loop;
    connect(this, &RunNotifier::answered, &loop, &QEventLoop::quit);
    // Without this timer a notice nobody closes would block forever.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunNotifier::openFile(const QByteArray &path)
{
    return QProcess::startDetached(u"xdg-open"_s, {QFile::decodeName(path)});
}

void RunNotifier::onActionInvoked(uint id, const QString &action)
{
    // The service signals for every notification it shows, so only this notice's id counts;
    // m_answered stops a second signal from opening the file twice.
    if (id != m_id || m_answered)
        return;
    // "default" is the key the service sends when the notice itself is clicked.
    if (action == QLatin1StringView(OpenAction) || action == u"default")
        openFile(m_protocolFile);
    m_answered = true;
    Q_EMIT answered();
}

void RunNotifier::onClosed(uint id, uint)
{
    if (id != m_id || m_answered)
        return;
    m_answered = true;
    Q_EMIT answered();
}
