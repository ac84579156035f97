/*
 * Draws a status bar made of panels side by side, each showing text or a progress bar with its own
 * colours, alignment and hint. Panels live in a list in Private and are addressed by index; each
 * setter ignores an index outside the list. panelRect works out each panel's place from the widths
 * on every call. paintEvent, displayedText, panelAt and the tool tip handling all rely on it, so
 * no geometry is cached. The ToolTip event passes the hint of the panel under the mouse to
 * HintDisplay, and moving to another panel hides a tip already shown.
 */
#include "vxstatusbar.h"

#include "hintdisplay.h"
#include "pathshortener.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Panel
{
    QString name;
    VxStatusBar::Style style = VxStatusBar::Style::Text;
    QString text;
    // Used only while the panel does not stretch.
    int width = 50;
    bool stretches = false;
    QColor background; // invalid: the palette's button face
    QColor textColor;  // invalid: the palette's button text
    Qt::Alignment alignment = Qt::AlignLeft;
    QString hint;
    bool shortensPath = false;
    // Percent, kept within 0..100 by setProgressPosition.
    int position = 0;
    QColor fill;               // invalid: the palette's highlight
    QColor progressBackground; // invalid: the palette's button face
    // Raised in paintEvent each time this panel is drawn.
    int paintCount = 0;
};

constexpr int FrameWidth = 1;  // lowered bevel around every panel
constexpr int TextMargin = 2;  // gap between the bevel and a text
constexpr int ProgressBand = 2; // band between the bevel and a progress bar

QColor inverted(const QColor &color)
{
    return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
}

} // namespace

struct VxStatusBar::Private
{
    QList<Panel> panels;
    // Index of the panel last under the mouse, or -1 when it is over no panel.
    int mousePanel = -1;

    bool valid(int index) const { return index >= 0 && index < panels.size(); }
};

VxStatusBar::VxStatusBar(QWidget *parent)
    : QStatusBar(parent)
    , d(new Private)
{
    setMouseTracking(true); // the panel under the mouse picks the hint
    // The same height formula is applied again on FontChange in event().
    setMinimumHeight(fontMetrics().height() + 8);
}

VxStatusBar::~VxStatusBar()
{
    delete d;
}

int VxStatusBar::addPanel(const QString &name, QString *error)
{
    QString panelName = name;
    const auto taken = [this](const QString &candidate) {
        return std::any_of(d->panels.cbegin(), d->panels.cend(),
                           [&candidate](const Panel &p) { return p.name == candidate; });
    };
    if (panelName.isEmpty()) {
        // An empty name takes the first free "PanelN", counting from Panel0: with Panel0 and
        // Panel1 taken, the new panel becomes Panel2.
        for (int n = 0; panelName.isEmpty() || taken(panelName); ++n)
            panelName = u"Panel"_s + QString::number(n);
    } else if (taken(panelName)) {
        // A duplicate given name is refused with -1. error may be null when the caller wants no
        // message.
        if (error)
            *error = u"A panel named %1 already exists."_s.arg(panelName);
        return -1;
    }
    Panel panel;
    panel.name = panelName;
    d->panels.append(panel);
    update();
    return int(d->panels.size() - 1);
}

int VxStatusBar::panelCount() const
{
    return int(d->panels.size());
}

QString VxStatusBar::panelName(int index) const
{
    return d->valid(index) ? d->panels.at(index).name : QString();
}

void VxStatusBar::setPanelStyle(int index, Style style)
{
    if (!d->valid(index) || d->panels.at(index).style == style)
        return;
    d->panels[index].style = style;
    update(panelRect(index));
}

void VxStatusBar::setPanelText(int index, const QString &text)
{
    if (!d->valid(index) || d->panels.at(index).text == text)
        return;
    d->panels[index].text = text;
    update(panelRect(index));
}

QString VxStatusBar::panelText(int index) const
{
    return d->valid(index) ? d->panels.at(index).text : QString();
}

QString VxStatusBar::displayedText(int index) const
{
    if (!d->valid(index))
        return {};
    const Panel &panel = d->panels.at(index);
    // A progress panel shows its position, for example "42%", whatever its text.
    if (panel.style == Style::Progress)
        return QString::number(panel.position) + u'%';
    if (!panel.shortensPath)
        return panel.text;
    // Room is the panel width less the bevel and the text margin on each side, so a 100-wide panel
    // leaves 94 pixels for the shortened path.
    const int room = panelRect(index).width() - 2 * (FrameWidth + TextMargin);
    return PathShortener::shorten(panel.text, room, fontMetrics());
}

void VxStatusBar::setPanelWidth(int index, int width)
{
    // Negative widths become 0 before the comparison.
    width = qMax(0, width);
    if (!d->valid(index) || d->panels.at(index).width == width)
        return;
    d->panels[index].width = width;
    // A stretching panel's stored width takes no part in the layout, so only a fixed panel
    // repaints. The whole bar repaints because every later panel shifts.
    if (!d->panels.at(index).stretches)
        update();
}

int VxStatusBar::panelWidth(int index) const
{
    if (!d->valid(index))
        return 0;
    // A stretching panel reports its current laid-out width, not the stored one.
    return d->panels.at(index).stretches ? panelRect(index).width() : d->panels.at(index).width;
}

void VxStatusBar::setPanelStretches(int index, bool on)
{
    if (!d->valid(index) || d->panels.at(index).stretches == on)
        return;
    d->panels[index].stretches = on;
    // Stretching changes the place of every later panel, so the whole bar repaints.
    update();
}

QRect VxStatusBar::panelRect(int index) const
{
    if (!d->valid(index))
        return {};
    // The panels end where the size grip starts.
    int right = width();
    // Only a shown size grip that is a direct child shortens the area.
    if (const auto *grip = findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly);
        grip && !grip->isHidden())
        right = qMin(right, grip->geometry().left());
    int fixed = 0;
    for (const Panel &panel : std::as_const(d->panels)) {
        if (!panel.stretches)
            fixed += panel.width;
    }
    // Each stretching panel gets the whole width left after the fixed ones, never less than 0.
    const int stretched = qMax(0, right - fixed);
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += d->panels.at(i).stretches ? stretched : d->panels.at(i).width;
    // With a 400-wide bar and panels of 100 fixed, stretching and 50 fixed, fixed is 150 and
    // stretched is 250. Panel 1 spans x 100 to 349, and panel 2 starts at 350 and, being last,
    // runs to 399.
    int panelRight = left + (d->panels.at(index).stretches ? stretched : d->panels.at(index).width);
    // The last panel ends at the edge whatever its width, so any gap or overflow is taken up
    // there.
    if (index == d->panels.size() - 1)
        panelRight = right; // the last panel reaches the edge
    // A QRect built from two points includes both, hence the -1 on the right and the bottom.
    return QRect(QPoint(left, 0), QPoint(panelRight - 1, height() - 1));
}

void VxStatusBar::setPanelColors(int index, const QColor &background, const QColor &text)
{
    if (!d->valid(index))
        return;
    Panel &panel = d->panels[index];
    if (panel.background == background && panel.textColor == text)
        return;
    panel.background = background;
    panel.textColor = text;
    update(panelRect(index));
}

void VxStatusBar::setPanelAlignment(int index, Qt::Alignment alignment)
{
    // Vertical bits are dropped, because paintText always centres the text vertically.
    alignment &= Qt::AlignHorizontal_Mask;
    if (!d->valid(index) || d->panels.at(index).alignment == alignment)
        return;
    d->panels[index].alignment = alignment;
    update(panelRect(index));
}

void VxStatusBar::setPanelHint(int index, const QString &hint)
{
    // A hint needs no repaint; it is read only when a tool tip is asked for.
    if (d->valid(index))
        d->panels[index].hint = hint;
}

QString VxStatusBar::panelHint(int index) const
{
    return d->valid(index) ? d->panels.at(index).hint : QString();
}

void VxStatusBar::setPanelShortensPath(int index, bool on)
{
    if (!d->valid(index) || d->panels.at(index).shortensPath == on)
        return;
    d->panels[index].shortensPath = on;
    update(panelRect(index));
}

void VxStatusBar::setProgressPosition(int index, int position)
{
    // The position is clamped before the comparison, so 150 and 100 count as the same position.
    position = qBound(0, position, 100);
    if (!d->valid(index) || d->panels.at(index).position == position)
        return;
    d->panels[index].position = position;
    update(panelRect(index));
}

int VxStatusBar::progressPosition(int index) const
{
    return d->valid(index) ? d->panels.at(index).position : 0;
}

void VxStatusBar::setProgressColors(int index, const QColor &fill, const QColor &background)
{
    if (!d->valid(index))
        return;
    Panel &panel = d->panels[index];
    if (panel.fill == fill && panel.progressBackground == background)
        return;
    panel.fill = fill;
    panel.progressBackground = background;
    update(panelRect(index));
}

int VxStatusBar::paintCount(int index) const
{
    return d->valid(index) ? d->panels.at(index).paintCount : 0;
}

int VxStatusBar::panelAt(const QPoint &pos) const
{
    for (int i = 0; i < d->panels.size(); ++i) {
        // The first panel that contains the point is returned. -1 means none, such as a point over
        // the size grip.
        if (panelRect(i).contains(pos))
            return i;
    }
    return -1;
}

void VxStatusBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The whole exposed area gets the background first, including any space past the panels.
    painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    for (int i = 0; i < d->panels.size(); ++i) {
        const QRect rect = panelRect(i);
        // Panels of zero width, or outside the exposed region, are skipped and not counted.
        if (rect.isEmpty() || !event->region().intersects(rect))
            continue;
        ++d->panels[i].paintCount;
        painter.save();
        // The clip keeps long text inside its panel, and save and restore stop the clip from
        // carrying over to the next panel.
        painter.setClipRect(rect);
        if (d->panels.at(i).style == Style::Progress)
            paintProgress(painter, i, rect);
        else
            paintText(painter, i, rect);
        painter.restore();
    }
}

void VxStatusBar::paintText(QPainter &painter, int index, const QRect &rect)
{
    const Panel &panel = d->panels.at(index);
    const QColor background = panel.background.isValid() ? panel.background
                                                          : palette().color(QPalette::Button);
    qDrawShadePanel(&painter, rect, palette(), true, FrameWidth, nullptr);
    const QRect inner = rect.adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
    painter.fillRect(inner, background);
    const QRect textRect = inner.adjusted(TextMargin, 0, -TextMargin, 0);
    // The horizontal alignment is the panel's own; vertical centring and a single line are always
    // added.
    const int flags = int(panel.alignment) | Qt::AlignVCenter | Qt::TextSingleLine;
    const QString text = displayedText(index);
    if (isEnabled()) {
        painter.setPen(panel.textColor.isValid() ? panel.textColor
                                                 : palette().color(QPalette::ButtonText));
        painter.drawText(textRect, flags, text);
    } else {
        // Engraved: a light copy one pixel down and right, the dark text on top.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(textRect.translated(1, 1), flags, text);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(textRect, flags, text);
    }
}

void VxStatusBar::paintProgress(QPainter &painter, int index, const QRect &rect)
{
    const Panel &panel = d->panels.at(index);
    const QColor fill = panel.fill.isValid() ? panel.fill : palette().color(QPalette::Highlight);
    const QColor rest = panel.progressBackground.isValid() ? panel.progressBackground
                                                           : palette().color(QPalette::Button);
    qDrawShadePanel(&painter, rect, palette(), true, FrameWidth, nullptr);
    const QRect inner = rect.adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
    // The band between the bevel and the bar shows the bar's background role, not the panel's
    // colours.
    painter.fillRect(inner, palette().brush(backgroundRole()));
    const QRect bar = inner.adjusted(ProgressBand, ProgressBand, -ProgressBand, -ProgressBand);
    if (bar.isEmpty())
        return;
    // Integer division truncates: a 96-wide bar at 42 percent fills 96 * 42 / 100 = 40 pixels.
    const int filled = bar.width() * panel.position / 100;
    const QRect fillRect(bar.left(), bar.top(), filled, bar.height());
    const QRect restRect(bar.left() + filled, bar.top(), bar.width() - filled, bar.height());
    const QString text = displayedText(index);
    // The text crosses the edge of the fill: each part is drawn in the inverse of the
    // colour beneath it, so it stays readable on both.
    painter.fillRect(fillRect, fill);
    painter.fillRect(restRect, rest);
    // Each pass replaces the clip with one part of the bar, still bounded by the panel, and draws
    // the full centred text inside it. A white fill gives black text on its part.
    painter.setClipRect(rect.intersected(fillRect));
    painter.setPen(inverted(fill));
    painter.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.setClipRect(rect.intersected(restRect));
    painter.setPen(inverted(rest));
    painter.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, text);
}

bool VxStatusBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = panelAt(help->pos());
        // A panel without a hint falls back to the bar's own tool tip.
        QString hint = index >= 0 ? d->panels.at(index).hint : QString();
        if (hint.isEmpty())
            hint = toolTip();
        // When the bar is disabled, or there is no hint at all, any tip already shown is hidden
        // and no new one appears.
        if (!isEnabled() || hint.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The panel's rect goes with the hint, or an empty rect when the mouse is over no panel.
        HintDisplay::showHint(help->globalPos(), hint, this,
                              index >= 0 ? panelRect(index) : QRect());
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
        // A hint belongs to one panel: moving to another one cancels it.
        const int index = panelAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // Moving from one panel onto another, or off the panels, hides a tip already shown.
        if (index != d->mousePanel && d->mousePanel >= 0 && QToolTip::isVisible())
            QToolTip::hideText();
        d->mousePanel = index;
        // The case breaks rather than returns, so QStatusBar still handles the mouse event.
        break;
    }
    case QEvent::Leave:
        d->mousePanel = -1;
        break;
    case QEvent::FontChange:
        setMinimumHeight(fontMetrics().height() + 8);
        update();
        break;
    default:
        break;
    }
    return QStatusBar::event(event);
}

void VxStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    update(); // widths of the stretching and the last panel, and shortened paths
}
