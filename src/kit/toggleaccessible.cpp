/*
 * Gives each toolbar button that shows a checkable action an accessible interface. The interface
 * reports the button's checked and pressed state, and it answers both press and toggle by clicking
 * the button. install() registers a factory with Qt once, and Qt then asks that factory about each
 * object it needs to describe.
 */
#include "toggleaccessible.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace {

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QToolButton *>(object);
    // Every other object gets nullptr, so Qt falls back to its other interfaces. A button with a
    // menu is also left to them.
    if (!button || !qobject_cast<QToolBar *>(button->parentWidget()) || !button->defaultAction()
        || !button->defaultAction()->isCheckable() || button->menu())
        return nullptr;
    return new ToggleAccessible(button);
}

} // namespace

ToggleAccessible::ToggleAccessible(QToolButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

void ToggleAccessible::install()
{
    // A function-local static runs the lambda only once, so repeated install() calls register the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QToolButton *ToggleAccessible::button() const
{
    return static_cast<QToolButton *>(widget());
}

QString ToggleAccessible::text(QAccessible::Text t) const
{
    const QString own = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && own.isEmpty())
        return QString(button()->text()).remove(u'&');
    return own;
}

QAccessible::State ToggleAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
}

QStringList ToggleAccessible::actionNames() const
{
    if (!widget()->isEnabled())
        return {};
    return {pressAction(), toggleAction()};
}

void ToggleAccessible::doAction(const QString &actionName)
{
    if (widget()->isEnabled() && (actionName == pressAction() || actionName == toggleAction()))
        button()->click();
}

QStringList ToggleAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}
