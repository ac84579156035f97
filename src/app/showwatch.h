#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Watches an interactive start: a main window that is still not on the screen a while
// after show() (no screen, a display that never exposes it) would leave the process
// idling unseen, so the reason is told (on stderr by the start).
class ShowWatch : public QObject
{
    Q_OBJECT

public:
    // `tell` gets the one line; `waitMs` is how long the window may take.
    ShowWatch(QWidget *window, int waitMs, std::function<void(const QString &)> tell, QObject *parent = nullptr);

    // The wait of a real start: ORDOVIX_SHOW_WAIT_MS where set, else 15 s.
    static int configuredWait();
    // Why the window is not seen now; empty when it is.
    static QString reason(QWidget *window);

private:
    QPointer<QWidget> m_window;
    QTimer m_timer;
    int m_waitMs;
    std::function<void(const QString &)> m_tell;
};
