#include "protocolspool.h"

#include <QDir>

#include <algorithm>
#include <cstring>

ProtocolSpool::ProtocolSpool() = default;

ProtocolSpool::~ProtocolSpool() = default;

bool ProtocolSpool::open()
{
    if (m_file.isOpen())
        return !m_failed;
    // QDir::tempPath() is empty when TMPDIR names no folder; the spool must not then
    // land in the root folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty())
        return false;
    m_file.setFileTemplate(folder + QStringLiteral("/ordovix-protocol-XXXXXX"));
    if (!m_file.open())
        return false;
    // Only the open file is needed from now on; without a name nothing stays behind,
    // and nothing can later remove another file that took the name.
    QFile::remove(m_file.fileName());
    m_file.setAutoRemove(false);
    return true;
}

namespace {

// A line on file: this head, then its text as UTF-16 units. The file never outlives
// the process, so the machine's own layout and byte order do.
struct LineHead
{
    qint64 boldStart;
    qint64 boldLength;
    qint32 length;
    quint8 colour;
    quint8 style;
    quint8 unused[2]; // written as zeros, not as whatever the stack held
};
static_assert(sizeof(LineHead) == 24);

} // namespace

void ProtocolSpool::append(const ProtocolLine &line)
{
    if (m_failed || !m_file.isOpen()) {
        m_failed = true;
        return;
    }
    // The text goes as its UTF-16 units, so every line comes back exactly as it was.
    const LineHead head{qint64(line.boldStart), qint64(line.boldLength), qint32(line.text.size()),
                        quint8(line.colour), quint8(line.style), {0, 0}};
    m_block.append(reinterpret_cast<const char *>(&head), sizeof head);
    m_block.append(reinterpret_cast<const char *>(line.text.utf16()), line.text.size() * qsizetype(sizeof(char16_t)));
    ++m_count;
    if (m_block.size() >= BlockSize && !writeBlock())
        m_failed = true;
}

bool ProtocolSpool::writeBlock()
{
    const bool whole = m_file.write(m_block) == m_block.size();
    m_block.resize(0); // keeps the buffer for the next block
    return whole;
}

void ProtocolSpool::clear()
{
    m_count = 0;
    m_block.resize(0);
    if (!m_file.isOpen())
        return;
    m_failed = !m_file.resize(0) || !m_file.seek(0);
}

bool ProtocolSpool::forEachLine(const std::function<bool(const ProtocolLine &)> &visit)
{
    if (m_count == 0)
        return !m_failed;
    // A failed write shows at the latest when the last block goes to the file: before
    // any line is read back.
    if (m_failed || (!m_block.isEmpty() && !writeBlock()) || !m_file.flush()) {
        m_failed = true;
        return false;
    }
    const qint64 end = m_file.pos();
    bool whole = m_file.seek(0);
    // Read in large pieces; a line may reach into the next one.
    QByteArray in;
    qsizetype at = 0;
    const auto have = [&](qsizetype bytes) {
        if (in.size() - at >= bytes)
            return true;
        in.remove(0, at);
        at = 0;
        const qsizetype had = in.size();
        const qsizetype want = std::max(bytes - had, 4 * BlockSize);
        in.resize(had + want);
        const qint64 got = m_file.read(in.data() + had, want);
        in.resize(had + std::max<qint64>(got, 0));
        return in.size() >= bytes;
    };
    for (qsizetype i = 0; whole && i < m_count; ++i) {
        LineHead head;
        whole = have(sizeof head);
        if (!whole)
            break;
        std::memcpy(&head, in.constData() + at, sizeof head);
        at += sizeof head;
        const qsizetype bytes = qsizetype(head.length) * qsizetype(sizeof(char16_t));
        whole = head.colour <= quint8(ProtocolColour::Orange) && head.style <= quint8(ProtocolStyle::BoldUnderlined)
            && head.length >= 0 && have(bytes);
        if (!whole)
            break;
        ProtocolLine line;
        line.text.resize(head.length);
        std::memcpy(line.text.data(), in.constData() + at, bytes);
        at += bytes;
        line.colour = ProtocolColour(head.colour);
        line.style = ProtocolStyle(head.style);
        line.boldStart = qsizetype(head.boldStart);
        line.boldLength = qsizetype(head.boldLength);
        if (!visit(line))
            break;
    }
    // Later lines are appended where the last one ended.
    if (!m_file.seek(end) || !whole)
        m_failed = true;
    return whole;
}
