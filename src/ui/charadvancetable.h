#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QByteArrayView>
#include <QStringView>
#include <vector>

// Widths of text in one font as sums of cached per-character advances: a few table
// look-ups per character instead of shaping the text, so measuring every line of a
// long protocol or list stays cheap. Kerning is left out, so a width may be a few
// pixels wider than the painted text; that only widens a scroll range or a column.
class CharAdvanceTable
{
public:
    explicit CharAdvanceTable(const QFont &font = QFont());

    void setFont(const QFont &font);
    int width(QStringView text) const;
    // The width of UTF-8 bytes (a file name as stored); ASCII without decoding.
    int widthOfUtf8(QByteArrayView bytes) const;

private:
    QFontMetrics m_metrics;
    mutable std::vector<qint16> m_advances; // per UTF-16 unit; -1: not measured yet
};
