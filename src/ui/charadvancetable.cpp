/*
 * Caches one advance per UTF-16 unit in a 65536-entry table. The table is built on first measure
 * and emptied by setFont, so the next measure refills it.
 */
#include "charadvancetable.h"

#include <QString>

CharAdvanceTable::CharAdvanceTable(const QFont &font)
    : m_metrics(font)
{
}

void CharAdvanceTable::setFont(const QFont &font)
{
    m_metrics = QFontMetrics(font);
    m_advances.clear();
}

int CharAdvanceTable::width(QStringView text) const
{
    if (m_advances.empty())
        m_advances.assign(0x10000, -1);
    int total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid surrogate pair is measured as one string; a lone surrogate falls through to the
        // table.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Outside the table: rare enough to measure each time.
            total += m_metrics.horizontalAdvance(text.mid(i, 2).toString());
            ++i;
            continue;
        }
        qint16 &advance = m_advances[c.unicode()];
        if (advance < 0)
            advance = qint16(qBound(0, m_metrics.horizontalAdvance(c), 0x7FFF));
        total += advance;
    }
    return total;
}

int CharAdvanceTable::widthOfUtf8(QByteArrayView bytes) const
{
    if (m_advances.empty())
        m_advances.assign(0x10000, -1);
    int total = 0;
    for (const char byte : bytes) {
        if (quint8(byte) >= 0x80)
            return width(QString::fromUtf8(bytes));
        qint16 &advance = m_advances[quint8(byte)];
        if (advance < 0)
            advance = qint16(qBound(0, m_metrics.horizontalAdvance(QChar(char16_t(quint8(byte)))), 0x7FFF));
        total += advance;
    }
    return total;
}
