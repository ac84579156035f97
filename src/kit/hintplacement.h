#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Where a hint goes: inside the screen under the mouse cursor (or the last screen when
// the cursor is on none); with no screen the requested rectangle stays as it is.
class HintPlacement
{
public:
    static QRect place(const QRect &requested, const QPoint &cursor, const QList<QRect> &screens);
};
