/*
 * Shows progress on the taskbar button through the launcher-entry Update signal. Each setter
 * stores state and percent, then calls send(), which turns them into a visibility flag and a 0..1
 * fraction and emits only when these differ from what was last sent. Nothing is sent before
 * anything is visible, and the destructor hides a bar still shown.
 */
#include "taskbarprogress.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QVariantMap>

using namespace Qt::StringLiterals;

TaskbarProgress::TaskbarProgress(const QString &appUri)
    : TaskbarProgress(QDBusConnection::sessionBus(), appUri)
{
}

TaskbarProgress::TaskbarProgress(const QDBusConnection &bus, const QString &appUri)
    : m_bus(bus)
    , m_appUri(appUri)
    , m_available(bus.isConnected())
{
    // Any valid object path does; one per application keeps entries apart.
    m_objectPath = u"/com/canonical/unity/launcherentry/"_s
        + QString::fromLatin1(QCryptographicHash::hash(appUri.toUtf8(), QCryptographicHash::Md5).toHex());
}

TaskbarProgress::~TaskbarProgress()
{
    // With None, send() emits a hidden bar only when something was sent before.
    setState(State::None);
}

void TaskbarProgress::setState(State state)
{
    m_state = state;
    send();
}

void TaskbarProgress::setProgress(int percent)
{
    m_percent = qBound(0, percent, 100);
    if (m_state == State::Indeterminate)
        m_state = State::Normal;
    send();
}

void TaskbarProgress::set(State state, int percent)
{
    m_state = state;
    m_percent = qBound(0, percent, 100);
    send();
}

void TaskbarProgress::send()
{
    if (!m_available)
        return;
    const bool visible = m_state != State::None;
    // Normal at 45 gives 0.45; Indeterminate shows a visible bar at 0.0.
    const double progress = m_state == State::Normal ? m_percent / 100.0 : 0.0;
    // Nothing shown yet and nothing to show, or the same as last time: no signal.
    if (m_sentOnce ? (visible == m_sentVisible && progress == m_sentProgress) : !visible)
        return;
    QDBusMessage message =
        QDBusMessage::createSignal(m_objectPath, u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s);
    message << m_appUri
            << QVariantMap{{u"progress"_s, progress}, {u"progress-visible"_s, visible}};
    m_bus.send(message);
    m_sentOnce = true;
    m_sentVisible = visible;
    m_sentProgress = progress;
}
