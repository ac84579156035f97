#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the modal dialogs that open while a test waits in some exec(): each new
// active modal widget gets the next step. A step runs from the event loop, not from
// the polling timer, so a step may itself open the next dialog.
class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalDriver(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || m_steps.isEmpty() || !modal->isVisible() || m_handled.contains(modal))
                return;
            m_handled.append(modal);
            Step step = m_steps.takeFirst();
            QTimer::singleShot(0, modal, [step, modal] { step(modal); });
        });
        m_timer.start();
    }

    // Every step was taken.
    bool done() const { return m_steps.isEmpty(); }

private:
    QList<Step> m_steps;
    QList<QPointer<QWidget>> m_handled; // a dialog returns to the front when its box closes
    QTimer m_timer;
};
