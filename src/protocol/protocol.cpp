#include "protocol.h"

Protocol::Protocol(QObject *parent)
    : QObject(parent)
{
}

void Protocol::setAttributes(ProtocolColour colour, ProtocolStyle style)
{
    m_colour = colour;
    m_style = style;
}

void Protocol::add(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        m_lines.append(ProtocolLine{text, m_colour, m_style});
        Q_EMIT lineAdded(m_lines.size() - 1);
        return;
    }
    // "\r\n" and a lone "\r" break a line as well, so no line ever holds a line break.
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = normalised.split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        ProtocolLine line;
        line.text = part;
        line.colour = m_colour;
        line.style = m_style;
        m_lines.append(line);
        Q_EMIT lineAdded(m_lines.size() - 1);
    }
}

void Protocol::add(const QString &text, qsizetype boldStart, qsizetype boldLength)
{
    add(text);
    setBoldPart(m_lines.size() - 1, boldStart, boldLength);
}

void Protocol::setBoldPart(qsizetype lineIndex, qsizetype start, qsizetype length)
{
    if (lineIndex < 0 || lineIndex >= m_lines.size())
        return;
    ProtocolLine &line = m_lines[lineIndex];
    // Keep the stretch inside the text, whatever the caller computed.
    start = qBound<qsizetype>(0, start, line.text.size());
    length = qBound<qsizetype>(0, length, line.text.size() - start);
    line.boldStart = length > 0 ? start : 0;
    line.boldLength = length;
    Q_EMIT lineChanged(lineIndex);
}

void Protocol::clear()
{
    m_lines.clear();
    Q_EMIT cleared();
}

QString Protocol::plainText(const QString &lineEnd) const
{
    QString result;
    for (const ProtocolLine &line : m_lines) {
        result += line.text;
        result += lineEnd;
    }
    return result;
}
