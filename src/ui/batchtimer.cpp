/*
 * One single-shot timer emits due; request() starts it only when it is idle.
 */
#include "batchtimer.h"

BatchTimer::BatchTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BatchTimer::due);
}

void BatchTimer::request()
{
    if (m_timer.isActive())
        return;
    const qint64 since = m_sinceTaken.isValid() ? m_sinceTaken.elapsed() : m_interval;
    // Waits out what is left of the interval since taken(): with interval 50 and taken 20 ms ago
    // this gives 30 ms; never taken gives 0.
    m_timer.start(int(qBound<qint64>(0, qint64(m_interval) - since, qint64(m_interval))));
}

void BatchTimer::taken()
{
    m_timer.stop();
    m_sinceTaken.start();
}

void BatchTimer::setInterval(int milliseconds)
{
    m_interval = qMax(int(DefaultInterval), milliseconds);
}
