/*
 * Draws protocol rows and gives all of them one size. setFont prepares plain and bold advance
 * tables and a row height. lineWidth measures a line with those tables, as wholly bold for a
 * styled line or split around its bold stretch otherwise. measureRows grows the widest-line width
 * that sizeHint returns. paint draws the item background, then the text in up to three parts on a
 * shared baseline, then a focus frame when the row has focus.
 */
#include "protocoldelegate.h"

#include "protocolline.h"
#include "protocolmodel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

QFont lineFont(const QFont &base, ProtocolStyle style)
{
    QFont font = base;
    // Any style other than Plain is bold; only BoldUnderlined also adds the underline.
    font.setBold(style != ProtocolStyle::Plain);
    font.setUnderline(style == ProtocolStyle::BoldUnderlined);
    return font;
}

// The bold stretch kept inside the text.
struct Stretch
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// Clamps the stored stretch into the text. For text of 10 characters, start 8 and length 5 give
// start 8 and length 2, and a negative start becomes 0.
Stretch boldStretch(const ProtocolLine &line)
{
    const qsizetype start = qBound<qsizetype>(0, line.boldStart, line.text.size());
    return {start, qBound<qsizetype>(0, line.boldLength, line.text.size() - start)};
}

} // namespace

ProtocolDelegate::ProtocolDelegate(const ProtocolModel &model, QObject *parent)
    : QAbstractItemDelegate(parent)
    , m_model(model)
{
    setFont(QApplication::font());
}

void ProtocolDelegate::setFont(const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    m_plain.setFont(font);
    m_bold.setFont(bold);
    // One pixel more than the taller of the two fonts, so bold and plain rows share one height.
    // The widest width is cleared because earlier widths were measured in the old font.
    m_rowHeight = qMax(QFontMetrics(font).height(), QFontMetrics(bold).height()) + 1;
    m_widest = 0;
}

int ProtocolDelegate::lineWidth(const ProtocolLine &line) const
{
    const QStringView text(line.text);
    // A styled line is bold throughout, so its stretch adds nothing to the width.
    if (line.style != ProtocolStyle::Plain)
        return m_bold.width(text);
    const Stretch bold = boldStretch(line);
    if (bold.length == 0)
        return m_plain.width(text);
    return m_plain.width(text.first(bold.start)) + m_bold.width(text.sliced(bold.start, bold.length))
        + m_plain.width(text.sliced(bold.start + bold.length));
}

bool ProtocolDelegate::measureRows(int first, int last)
{
    const int before = m_widest;
    for (int row = first; row <= last; ++row)
        m_widest = qMax(m_widest, lineWidth(m_model.line(row)));
    // The width only grows here; resetWidth or setFont is the only way back to zero.
    return m_widest > before;
}

QSize ProtocolDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {m_widest + 2 * Margin, m_rowHeight};
}

void ProtocolDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    const ProtocolLine &line = m_model.line(index.row());
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                              ? QPalette::Active
                                                                             : QPalette::Inactive;
    // Selected rows take the palette's highlighted-text colour, so the line stays readable on the
    // highlight; other rows use the line's own colour.
    const QColor colour = selected ? option.palette.color(group, QPalette::HighlightedText)
                                   : QColor::fromRgb(ProtocolLine::rgb(line.colour));

    const QFont font = lineFont(option.font, line.style);
    QFont stretchFont = font;
    stretchFont.setBold(true);

    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(colour);
    const QFontMetrics metrics(font);
    // Centres the font's height within the row and puts the baseline one ascent below the top of
    // that band.
    const int baseline = option.rect.top() + (option.rect.height() - metrics.height()) / 2 + metrics.ascent();
    qreal x = option.rect.left() + Margin;
    auto drawPart = [&](QStringView part, const QFont &partFont) {
        if (part.isEmpty())
            return;
        const QString text = part.toString();
        painter->setFont(partFont);
        painter->drawText(QPointF(x, baseline), text);
        // Advances by the part's own font, so a bold stretch pushes the plain text after it
        // further to the right.
        x += QFontMetricsF(partFont).horizontalAdvance(text);
    };
    const QStringView text(line.text);
    const Stretch bold = boldStretch(line);
    if (bold.length > 0) {
        drawPart(text.first(bold.start), font);
        drawPart(text.sliced(bold.start, bold.length), stretchFont);
        drawPart(text.sliced(bold.start + bold.length), font);
    } else {
        drawPart(text, font);
    }
    painter->restore();

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}
