/*
 * Picks the screen for a stored window rectangle and fits the rectangle into it. place() calls
 * screenFor() on the top-left corner, then clamps first the size and then the position against
 * that screen's available rectangle. Both functions are static and keep no state.
 */
#include "windowplacement.h"

#include <climits>

int WindowPlacement::screenFor(const QPoint &point, const QList<QRect> &screens, int primary)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).contains(point))
            return i;
    }
    // This is the starting choice before distances are compared: the primary when its index is in
    // range, else 0, else -1 for an empty list; with screens, the loop below replaces it with the
    // nearest one.
    int best = primary >= 0 && primary < screens.size() ? primary : (screens.isEmpty() ? -1 : 0);
    qint64 bestDistance = LLONG_MAX;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect &r = screens.at(i);
        // Each axis gives the distance to the rectangle's nearer edge, or 0 within its span; the
        // 64-bit square keeps large gaps from overflowing int. Example: point (-50, 10) and a
        // screen spanning x 0..1919 give dx 50, dy 0, distance 2500.
        const qint64 dx = point.x() < r.left() ? r.left() - point.x() : (point.x() > r.right() ? point.x() - r.right() : 0);
        const qint64 dy = point.y() < r.top() ? r.top() - point.y() : (point.y() > r.bottom() ? point.y() - r.bottom() : 0);
        const qint64 distance = dx * dx + dy * dy;
        // Strict comparison: on equal distances the lower index wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QRect WindowPlacement::place(const QRect &stored, const QList<QRect> &screens, int primary, const QSize &minimum)
{
    const int index = screenFor(stored.topLeft(), screens, primary);
    if (index < 0)
        return stored;
    const QRect desk = screens.at(index);
    QRect r = stored;
    r.setWidth(qMax(minimum.width(), qMin(r.width(), desk.width())));
    r.setHeight(qMax(minimum.height(), qMin(r.height(), desk.height())));
    int left = r.left();
    int top = r.top();
    // Example: a desk 1920 wide at 0 and an 800-wide window at left 1910: 1910 > 1900, so left
    // becomes 1120 and the right edges meet.
    if (left > desk.left() + desk.width() - 20)
        left = desk.left() + desk.width() - r.width();
    if (left < desk.left())
        left = desk.left();
    if (top > desk.top() + desk.height() - 20)
        top = desk.top() + desk.height() - r.height();
    if (top < desk.top())
        top = desk.top();
    r.moveTo(left, top);
    return r;
}
