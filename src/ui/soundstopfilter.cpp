/*
 * Calls the stopAll callback on Shift+Escape and consumes both its press and release, so the key
 * reaches no widget.
 */
#include "soundstopfilter.h"

#include <QKeyEvent>

SoundStopFilter::SoundStopFilter(std::function<void()> stopAll, QObject *parent)
    : QObject(parent)
    , m_stopAll(std::move(stopAll))
{
}

bool SoundStopFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & Qt::ShiftModifier)) {
            // Only a non-repeated press stops the sounds; auto-repeats and the release are still
            // consumed.
            if (type == QEvent::KeyPress && !key->isAutoRepeat())
                m_stopAll();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
