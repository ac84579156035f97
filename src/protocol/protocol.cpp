#include "protocol.h"

#include "protocolpack.h"
#include "protocolspool.h"

Protocol::Protocol(QObject *parent)
    : QObject(parent)
{
}

Protocol::~Protocol() = default;

void Protocol::setAttributes(ProtocolColour colour, ProtocolStyle style)
{
    m_colour = colour;
    m_style = style;
}

void Protocol::append(ProtocolLine line)
{
    m_coloursUsed |= 1u << int(line.colour);
    // Lines leave memory in blocks of RecentLines, so that the list moves its
    // remaining lines once per block rather than once per line.
    if (m_settled != Settled::InMemory && m_lines.size() >= 2 * RecentLines) {
        if (m_spool) {
            for (qsizetype i = 0; i < RecentLines; ++i)
                m_spool->append(m_lines.at(i));
        }
        if (m_pack)
            m_pack->append(m_lines.first(RecentLines));
        m_lines.remove(0, RecentLines);
        m_firstInMemory += RecentLines;
    }
    m_lines.append(std::move(line));
    Q_EMIT lineAdded(lineCount() - 1);
}

namespace {
// One pass over the text, which the compiler does many characters at a time (a mask
// of the unit's width, not a bool): a line break is below 14, and nearly every line
// has none.
bool hasLineBreak(QStringView text)
{
    const char16_t *units = text.utf16();
    char16_t low = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        low |= char16_t(-(units[i] < 14));
    return low && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')));
}
} // namespace

void Protocol::add(const QString &text)
{
    if (!hasLineBreak(text)) {
        append(ProtocolLine{text, m_colour, m_style});
        return;
    }
    // "\r\n" and a lone "\r" break a line as well, so no line ever holds a line break.
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = normalised.split(QLatin1Char('\n'));
    for (const QString &part : parts)
        append(ProtocolLine{part, m_colour, m_style});
}

void Protocol::add(const QString &text, qsizetype boldStart, qsizetype boldLength)
{
    if (hasLineBreak(text)) {
        add(text);
        setBoldPart(lineCount() - 1, boldStart, boldLength);
        return;
    }
    // Bold from the start: one signal for the new line, not a second for its change.
    ProtocolLine line{text, m_colour, m_style};
    setBold(line, boldStart, boldLength);
    append(std::move(line));
}

void Protocol::setBold(ProtocolLine &line, qsizetype start, qsizetype length)
{
    // Keep the stretch inside the text, whatever the caller computed.
    start = qBound<qsizetype>(0, start, line.text.size());
    length = qBound<qsizetype>(0, length, line.text.size() - start);
    line.boldStart = length > 0 ? start : 0;
    line.boldLength = length;
}

void Protocol::setBoldPart(qsizetype lineIndex, qsizetype start, qsizetype length)
{
    const qsizetype at = lineIndex - m_firstInMemory;
    if (at < 0 || at >= m_lines.size())
        return;
    setBold(m_lines[at], start, length);
    Q_EMIT lineChanged(lineIndex);
}

void Protocol::clear()
{
    m_coloursUsed = 0;
    m_lines.clear();
    m_firstInMemory = 0;
    if (m_spool)
        m_spool->clear();
    if (m_pack)
        m_pack->clear();
    Q_EMIT cleared();
}

bool Protocol::setSettledLines(Settled settled)
{
    if (!isEmpty())
        return false;
    std::unique_ptr<ProtocolSpool> spool;
    if (settled == Settled::Spooled) {
        spool = std::make_unique<ProtocolSpool>();
        if (!spool->open())
            return false;
    }
    m_spool = std::move(spool);
    m_pack = settled == Settled::Packed ? std::make_unique<ProtocolPack>() : nullptr;
    m_settled = settled;
    return true;
}

bool Protocol::forEachLine(const std::function<bool(const ProtocolLine &)> &visit) const
{
    if (m_firstInMemory > 0 && m_pack) {
        if (!m_pack->forEachLine(visit))
            return true;
    } else if (m_firstInMemory > 0) {
        if (!m_spool)
            return false; // dropped
        bool goOn = true;
        if (!m_spool->forEachLine([&](const ProtocolLine &line) { return goOn = visit(line); }))
            return false;
        if (!goOn)
            return true;
    }
    for (const ProtocolLine &line : m_lines) {
        if (!visit(line))
            break;
    }
    return true;
}

ProtocolLine Protocol::line(qsizetype index) const
{
    if (index >= m_firstInMemory)
        return index - m_firstInMemory < m_lines.size() ? m_lines.at(index - m_firstInMemory) : ProtocolLine();
    return m_pack ? m_pack->line(index) : ProtocolLine();
}

QString Protocol::plainText(const QString &lineEnd) const
{
    QString result;
    forEachLine([&](const ProtocolLine &line) {
        result += line.text;
        result += lineEnd;
        return true;
    });
    return result;
}
