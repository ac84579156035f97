#include "inputblocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

InputBlocker::InputBlocker(QWidget *window)
    : m_window(window ? window->window() : nullptr)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_window || !widget || widget->window() != m_window)
        return false;
    // A drop is refused and a close does not happen; a ShortcutOverride is accepted,
    // so that no shortcut fires, and the key that follows is swallowed too.
    event->setAccepted(event->type() == QEvent::ShortcutOverride);
    return true;
}
