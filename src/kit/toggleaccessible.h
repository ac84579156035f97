#pragma once

#include <QAccessibleWidget>

class QToolButton;

// The accessible side of a toolbar button that shows a checkable item (a sync button,
// "Testmodus"). Qt's own "Toggle" flips the button and its item without triggering
// the item, so a screen reader's toggle would show a sync button pressed and start
// nothing: here "Press" and "Toggle" both click the button, as the mouse does.
class ToggleAccessible : public QAccessibleWidget
{
public:
    explicit ToggleAccessible(QToolButton *button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // Serves toolbar buttons of checkable items from then on (once per program).
    static void install();

private:
    QToolButton *button() const;
};
