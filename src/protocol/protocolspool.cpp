#include "protocolspool.h"

#include <QDir>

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
    m_stream.setDevice(&m_file);
    m_stream.setVersion(QDataStream::Qt_6_4);
    return true;
}

void ProtocolSpool::append(const ProtocolLine &line)
{
    if (m_failed || !m_file.isOpen()) {
        m_failed = true;
        return;
    }
    // QString goes as UTF-16 units, so every line comes back exactly as it was.
    m_stream << quint8(line.colour) << quint8(line.style) << qint64(line.boldStart) << qint64(line.boldLength)
             << line.text;
    ++m_count;
    if (m_stream.status() != QDataStream::Ok)
        m_failed = true;
}

void ProtocolSpool::clear()
{
    m_count = 0;
    if (!m_file.isOpen())
        return;
    m_failed = !m_file.resize(0) || !m_file.seek(0);
    m_stream.resetStatus();
}

bool ProtocolSpool::forEachLine(const std::function<bool(const ProtocolLine &)> &visit)
{
    if (m_count == 0)
        return !m_failed;
    // A failed write shows at the latest when the buffer goes to the file: before any
    // line is read back.
    if (m_failed || !m_file.flush())
        return false;
    const qint64 end = m_file.pos();
    QDataStream in(&m_file);
    in.setVersion(m_stream.version());
    bool whole = m_file.seek(0);
    for (qsizetype i = 0; whole && i < m_count; ++i) {
        quint8 colour = 0, style = 0;
        qint64 boldStart = 0, boldLength = 0;
        ProtocolLine line;
        in >> colour >> style >> boldStart >> boldLength >> line.text;
        whole = in.status() == QDataStream::Ok && colour <= quint8(ProtocolColour::Orange)
            && style <= quint8(ProtocolStyle::BoldUnderlined);
        if (!whole)
            break;
        line.colour = ProtocolColour(colour);
        line.style = ProtocolStyle(style);
        line.boldStart = qsizetype(boldStart);
        line.boldLength = qsizetype(boldLength);
        if (!visit(line))
            break;
    }
    // Later lines are appended where the last one ended.
    if (!m_file.seek(end) || !whole)
        m_failed = true;
    return whole;
}
