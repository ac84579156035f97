#pragma once

#include "charadvancetable.h"

#include <QAbstractItemDelegate>

class ProtocolModel;
struct ProtocolLine;

// Paints a protocol line: its colour, its style (bold, bold underlined) and the bold
// stretch, in the view's font. Every row has the same size: the line height and the
// width of the widest line seen so far, which the view widens batch by batch
// (measureRows) instead of measuring every line at each layout.
class ProtocolDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    static constexpr int Margin = 3;

    explicit ProtocolDelegate(const ProtocolModel &model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The font rows are measured in (the view's); forgets the widest line.
    void setFont(const QFont &font);
    // Takes rows first..last into the widest line; true when it grew.
    bool measureRows(int first, int last);
    void resetWidth() { m_widest = 0; }
    int widestLine() const { return m_widest; }
    int rowHeight() const { return m_rowHeight; }

private:
    int lineWidth(const ProtocolLine &line) const;

    const ProtocolModel &m_model;
    CharAdvanceTable m_plain;
    CharAdvanceTable m_bold;
    int m_widest = 0;
    int m_rowHeight = 0;
};
