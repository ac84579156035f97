/*
 * Installs handles whose left double click emits handleDoubleClicked; the first pane's size serves
 * as the position.
 */
#include "centringsplitter.h"

#include <QMouseEvent>

namespace {

class DoubleClickHandle : public QSplitterHandle
{
public:
    DoubleClickHandle(Qt::Orientation orientation, CentringSplitter *parent)
        : QSplitterHandle(orientation, parent)
        , m_splitter(parent)
    {
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            Q_EMIT m_splitter->handleDoubleClicked();
    }

private:
    CentringSplitter *m_splitter;
};

} // namespace

QSplitterHandle *CentringSplitter::createHandle()
{
    return new DoubleClickHandle(orientation(), this);
}

int CentringSplitter::position() const
{
    const QList<int> s = sizes();
    return s.isEmpty() ? 0 : s.first();
}

void CentringSplitter::setPosition(int position)
{
    const QList<int> s = sizes();
    // Needs at least two panes, and the first two then share their current total: sizes 300 and
    // 500 with setPosition(900) give 800 and 0.
    if (s.size() < 2)
        return;
    const int total = s[0] + s[1];
    const int first = qBound(0, position, total);
    setSizes({first, total - first});
}

void CentringSplitter::centre()
{
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    // Moves handle 1, between the first two panes, to half the width or height.
    moveSplitter(extent / 2, 1);
}
