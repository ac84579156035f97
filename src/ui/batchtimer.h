#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Spaces out batches of rows a run appends to a model: the first request after a
// quiet spell is due at the next turn of the event loop, later ones at most once per
// interval. A view then lays out its rows per batch, not per row.
class BatchTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultInterval = 50; // ms

    explicit BatchTimer(QObject *parent = nullptr);

    // Something waits for the next batch.
    void request();
    // A batch was taken now: nothing is due until the next request.
    void taken();
    void cancel() { m_timer.stop(); }

    // Never below DefaultInterval.
    void setInterval(int milliseconds);
    int interval() const { return m_interval; }

Q_SIGNALS:
    void due();

private:
    int m_interval = DefaultInterval;
    QTimer m_timer;
    QElapsedTimer m_sinceTaken;
};
