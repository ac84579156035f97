/*
 * Arms a single-shot timer at construction. When it fires, reason() checks screens, visibility and
 * exposure, and a non-empty reason is passed to tell at most once.
 */
#include "showwatch.h"

#include "messagetable.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

ShowWatch::ShowWatch(QWidget *window, int waitMs, std::function<void(const QString &)> tell, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_waitMs(waitMs)
    , m_tell(std::move(tell))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // m_window is a QPointer, so a window destroyed before the timeout silences the check.
        if (!m_window)
            return;
        const QString why = reason(m_window);
        if (!why.isEmpty())
            m_tell(MessageTable::format(1160, {QString::number(m_waitMs / 1000.0, 'g', 3), why}));
    });
    m_timer.start(waitMs);
}

int ShowWatch::configuredWait()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ORDOVIX_SHOW_WAIT_MS", &ok);
    // A negative or unparsable value counts as unset.
    return ok && ms >= 0 ? ms : 15000;
}

QString ShowWatch::reason(QWidget *window)
{
    if (QGuiApplication::screens().isEmpty())
        return MessageTable::text(1161);
    QWindow *handle = window->windowHandle();
    if (!window->isVisible() || !handle || (window->windowState() & Qt::WindowMinimized))
        return MessageTable::text(1162);
    // Visible but never exposed: on xcb the DISPLAY value is added to the platform name, giving
    // for example "xcb :0".
    if (!handle->isExposed()) {
        QString display = QGuiApplication::platformName();
        if (const QString name = qEnvironmentVariable("DISPLAY"); !name.isEmpty() && display == "xcb"_L1)
            display += u' ' + name;
        return MessageTable::format(1163, {display});
    }
    return {};
}
