#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, the user's input to one window (keys, shortcuts, mouse, wheel,
// drops, closing) is swallowed; other windows, such as a question or progress dialog
// of the operation that blocks, get theirs. Unlike a modal dialog it acts from the
// first moment, before any dialog is shown, and nothing greys out.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(QWidget *window);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};
