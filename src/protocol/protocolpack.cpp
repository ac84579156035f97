/*
 * Packs lines into byte blocks: each line is a flags byte, then the bold start and length if it
 * has a bold stretch, then how many units it shares with the line before it at the beginning
 * (head) and at the end (tail), then the differing middle as one or two bytes per unit. Numbers
 * are 7-bit groups with a continuation bit. line() finds a block by binary search on its first
 * index and unpacks it through a two-block cache, while forEachLine() unpacks each block in turn.
 */
#include "protocolpack.h"

#include <algorithm>

namespace {

// Low 7 bits first, the high bit set on every byte but the last: 300 becomes 0xAC 0x02.
void putNumber(QByteArray &out, quint64 value)
{
    for (;; value >>= 7) {
        out.append(char((value & 0x7F) | (value > 0x7F ? 0x80 : 0)));
        if (value <= 0x7F)
            return;
    }
}

// Reads a number as putNumber() wrote it and leaves `at` just past its last byte.
quint64 takeNumber(const char *&at)
{
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*at++);
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

// Flags byte: colour in bits 0-2, style in bits 3-4, then "Latin-1 middle" and "bold part".
constexpr quint8 Latin1Flag = 0x20;
constexpr quint8 BoldFlag = 0x40;

} // namespace

void ProtocolPack::append(const QList<ProtocolLine> &lines)
{
    if (lines.isEmpty())
        return;
    Block block;
    block.first = m_count;
    QByteArray &out = block.data;
    // Empty at the start of each block, so a block unpacks without the one before it.
    QStringView previous;
    for (const ProtocolLine &line : lines) {
        const QStringView text = line.text;
        const qsizetype common = std::min(text.size(), previous.size());
        qsizetype head = 0;
        while (head < common && text[head] == previous[head])
            ++head;
        qsizetype tail = 0;
        // Kept below common - head so head and tail never count the same units: "aa" after "aaa"
        // gives head 2, tail 0 and an empty middle. For "copy bb.txt ok" after "copy a.txt ok":
        // head 5, tail 7, middle "bb".
        while (tail < common - head && text[text.size() - 1 - tail] == previous[previous.size() - 1 - tail])
            ++tail;
        const QStringView middle = text.sliced(head, text.size() - head - tail);
        // A middle of units below 0x100 takes one byte per unit; any other takes two, low byte
        // first.
        const bool latin1 = std::all_of(middle.begin(), middle.end(), [](QChar c) { return c.unicode() < 0x100; });
        quint8 flags = quint8(int(line.colour) | int(line.style) << 3);
        if (latin1)
            flags |= Latin1Flag;
        if (line.hasBoldPart())
            flags |= BoldFlag;
        out.append(char(flags));
        if (line.hasBoldPart()) {
            putNumber(out, quint64(line.boldStart));
            putNumber(out, quint64(line.boldLength));
        }
        putNumber(out, quint64(head));
        putNumber(out, quint64(tail));
        putNumber(out, quint64(middle.size()));
        for (const QChar c : middle) {
            out.append(char(c.unicode() & 0xFF));
            if (!latin1)
                out.append(char(c.unicode() >> 8));
        }
        previous = text;
    }
    // Drops the spare capacity, as the block stays in memory from now on.
    out.squeeze();
    m_count += lines.size();
    m_blocks.push_back(std::move(block));
}

QList<ProtocolLine> ProtocolPack::unpack(const Block &block) const
{
    QList<ProtocolLine> lines;
    const char *at = block.data.constData();
    const char *end = at + block.data.size();
    QString previous;
    while (at < end) {
        const auto flags = quint8(*at++);
        ProtocolLine line;
        line.colour = ProtocolColour(flags & 0x07);
        line.style = ProtocolStyle((flags >> 3) & 0x03);
        if (flags & BoldFlag) {
            line.boldStart = qsizetype(takeNumber(at));
            line.boldLength = qsizetype(takeNumber(at));
        }
        const auto head = qsizetype(takeNumber(at));
        const auto tail = qsizetype(takeNumber(at));
        const auto size = qsizetype(takeNumber(at));
        QString text;
        text.reserve(head + size + tail);
        // `previous` is the line just unpacked before it in this block, matching what append()
        // compared with.
        text.append(QStringView(previous).first(head));
        if (flags & Latin1Flag) {
            text.append(QLatin1StringView(at, size));
            at += size;
        } else {
            for (qsizetype i = 0; i < size; ++i, at += 2)
                text.append(QChar(char16_t(quint8(at[0]) | quint8(at[1]) << 8)));
        }
        text.append(QStringView(previous).last(tail));
        line.text = text;
        previous = std::move(text);
        lines.append(std::move(line));
    }
    return lines;
}

const QList<ProtocolLine> &ProtocolPack::unpacked(size_t block) const
{
    // The reference returned stays good only until a call for a block not cached; line() copies
    // its line at once.
    for (int i = 0; i < 2; ++i) {
        if (m_cachedBlock[i] == block)
            return m_cached[i];
    }
    // The older of the two gives way.
    m_cachedBlock[1] = m_cachedBlock[0];
    m_cached[1] = std::move(m_cached[0]);
    m_cachedBlock[0] = block;
    m_cached[0] = unpack(m_blocks[block]);
    return m_cached[0];
}

ProtocolLine ProtocolPack::line(qsizetype index) const
{
    if (index < 0 || index >= m_count)
        return {};
    // The first block starting after `index`; the one before it holds the line. Blocks are never
    // empty and the first starts at 0, so that block exists for any index in range.
    const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                                     [](qsizetype i, const Block &b) { return i < b.first; });
    const size_t block = size_t(it - m_blocks.begin()) - 1;
    return unpacked(block).at(index - m_blocks[block].first);
}

bool ProtocolPack::forEachLine(const std::function<bool(const ProtocolLine &)> &visit) const
{
    for (const Block &block : m_blocks) {
        // Unpacks afresh, so a walk through every block leaves the cache as line() last left it.
        for (const ProtocolLine &line : unpack(block)) {
            if (!visit(line))
                return false;
        }
    }
    return true;
}

void ProtocolPack::clear()
{
    // Swapping with an empty vector frees the blocks' memory, not only their count.
    std::vector<Block>().swap(m_blocks);
    m_count = 0;
    for (int i = 0; i < 2; ++i) {
        // size_t(-1) marks a slot holding no block.
        m_cachedBlock[i] = size_t(-1);
        m_cached[i] = {};
    }
}

qsizetype ProtocolPack::packedBytes() const
{
    qsizetype total = 0;
    for (const Block &block : m_blocks)
        total += block.data.size();
    return total;
}
