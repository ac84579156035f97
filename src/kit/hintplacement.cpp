#include "hintplacement.h"

namespace {

// Moves [start, start + length) inside [low, low + extent); when it is longer than the
// range its far end is kept on the range's far end.
int fit(int start, int length, int low, int extent)
{
    start = qMax(start, low);
    if (low + extent < start + length)
        start = low + extent - length;
    return start;
}

} // namespace

QRect HintPlacement::place(const QRect &requested, const QPoint &cursor, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return requested;
    QRect monitor = screens.last();
    for (const QRect &screen : screens) {
        if (screen.contains(cursor)) {
            monitor = screen;
            break;
        }
    }
    const int left = fit(requested.left(), requested.width(), monitor.left(), monitor.width());
    const int top = fit(requested.top(), requested.height(), monitor.top(), monitor.height());
    return QRect(left, top, requested.width(), requested.height());
}
