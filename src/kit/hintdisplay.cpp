#include "hintdisplay.h"

#include "hintplacement.h"
#include "vxstatusbar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

HintDisplay *theDisplay = nullptr;

// Qt's tool tip window; found by the object name Qt gives it.
QWidget *visibleTipWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible()
            && (window->objectName() == "qtooltip_label"_L1 || window->inherits("QTipLabel")))
            return window;
    }
    return nullptr;
}

QList<QRect> screenRects()
{
    QList<QRect> rects;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        rects.append(screen->geometry());
    return rects;
}

} // namespace

void HintDisplay::install()
{
    if (theDisplay || !qApp)
        return;
    theDisplay = new HintDisplay(qApp);
    qApp->installEventFilter(theDisplay);
}

QString HintDisplay::formatted(const QString &hint)
{
    if (hint.isEmpty())
        return {};
    QString text = hint;
    text.replace(u"\r\n"_s, u"\n"_s);
    const QStringList lines = text.split(u'\n');
    const QFontMetrics metrics(QToolTip::font());
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    QStringList escaped;
    for (const QString &line : lines)
        escaped.append(line.toHtmlEscaped());
    const QString body = escaped.join(u"<br>"_s);
    // Rich text: the line breaks stay where they are; a line wider than MaxWidth wraps
    // inside a table cell of exactly that width.
    if (widest <= MaxWidth)
        return u"<p style=\"white-space:pre\">"_s + body + u"</p>"_s;
    return u"<table width=\"%1\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
           "<td style=\"white-space:pre-wrap\">"_s.arg(MaxWidth)
        + body + u"</td></tr></table>"_s;
}

QRect HintDisplay::placement(const QPoint &cursor, const QSize &size)
{
    return HintPlacement::place(QRect(cursor + CursorOffset, size), cursor, screenRects());
}

void HintDisplay::showHint(const QPoint &globalPos, const QString &hint, QWidget *widget,
                           const QRect &area)
{
    const QString text = formatted(hint);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, text, widget, area, ShowMilliseconds);
    // Qt places its tip by its own rule; the application's rule moves it afterwards
    // (a window's position and size are those of its frame).
    if (QWidget *tip = visibleTipWindow())
        tip->move(placement(globalPos, tip->frameSize()).topLeft());
}

bool HintDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // The status bar picks the hint of the panel under the mouse itself; a widget
    // without a hint passes the event on to its own handling (and its parents).
    if (widget->toolTip().isEmpty() || qobject_cast<VxStatusBar *>(widget))
        return false;
    showHint(static_cast<QHelpEvent *>(event)->globalPos(), widget->toolTip(), widget);
    event->accept();
    return true;
}
