#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where a stored window rectangle opens, given the screens' available rectangles:
// on the screen that holds its top-left corner, else the nearest one, else the
// primary. A size larger than that screen shrinks to it (never below `minimum`);
// then the window is pulled back: a left edge more than 20 pixels short of the
// screen's right edge moves so that the right edges meet, one left of the screen
// moves to its left edge; the same for the top.
class WindowPlacement
{
public:
    static QRect place(const QRect &stored, const QList<QRect> &screens, int primary, const QSize &minimum);
    // The index of the screen for `point`: containing it, else nearest; -1 without screens.
    static int screenFor(const QPoint &point, const QList<QRect> &screens, int primary);
};
