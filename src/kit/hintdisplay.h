#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

// The application's hints: installed once, it shows every widget's tool tip with its
// line breaks kept, wrapped at 500 pixels, for up to 20 seconds, placed by
// HintPlacement inside the screen under the cursor.
class HintDisplay : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxWidth = 500;
    static constexpr int ShowMilliseconds = 20000;

    // Installs the display as an application-wide event filter (once).
    static void install();

    // The tool tip text as shown: the plain-text hint as rich text that keeps its line
    // breaks and wraps lines wider than MaxWidth.
    static QString formatted(const QString &hint);

    // Shows `hint` for `widget` at the cursor position `globalPos`, formatted and placed
    // as every hint is; it hides when the mouse leaves `area` (widget coordinates, empty:
    // the widget). An empty hint hides the one showing.
    static void showHint(const QPoint &globalPos, const QString &hint, QWidget *widget,
                         const QRect &area = {});
    // Where a hint of `size` goes for the mouse cursor at `cursor` (global coordinates).
    static QRect placement(const QPoint &cursor, const QSize &size);
    // A hint is requested this far right of and below the cursor's hot spot.
    static constexpr QPoint CursorOffset{2, 20};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
