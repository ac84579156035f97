#pragma once

#include <QObject>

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

    // The tool tip text as shown (rich text that keeps the breaks and wraps at MaxWidth).
    static QString formatted(const QString &hint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
