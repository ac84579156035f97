#include "protocolmodel.h"

#include "protocol.h"

#include <QColor>

ProtocolModel::ProtocolModel(Protocol &protocol, QObject *parent)
    : QAbstractListModel(parent)
    , m_protocol(protocol)
    , m_rows(int(protocol.lineCount()))
{
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &ProtocolModel::flush);
    connect(&protocol, &Protocol::lineAdded, this, &ProtocolModel::lineAdded);
    connect(&protocol, &Protocol::lineChanged, this, &ProtocolModel::lineChanged);
    connect(&protocol, &Protocol::cleared, this, &ProtocolModel::cleared);
}

int ProtocolModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

const ProtocolLine &ProtocolModel::line(int row) const
{
    return m_protocol.lines().at(row);
}

QVariant ProtocolModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const ProtocolLine &l = line(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return l.text;
    case Qt::ForegroundRole:
        return QColor::fromRgb(ProtocolLine::rgb(l.colour));
    default:
        return {};
    }
}

void ProtocolModel::flush()
{
    m_flushTimer.stop();
    const int total = int(m_protocol.lineCount());
    if (total > m_rows) {
        beginInsertRows({}, m_rows, total - 1);
        m_rows = total;
        endInsertRows();
    }
    m_sinceFlush.start();
}

int ProtocolModel::pendingLines() const
{
    return int(m_protocol.lineCount()) - m_rows;
}

void ProtocolModel::setFlushInterval(int milliseconds)
{
    m_interval = qMax(int(DefaultFlushInterval), milliseconds);
}

void ProtocolModel::lineAdded()
{
    if (m_flushTimer.isActive())
        return;
    // The first line after a quiet spell shows at once (at the next turn of the event
    // loop); a stream of lines is gathered for one interval per batch.
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : m_interval;
    m_flushTimer.start(int(qBound<qint64>(0, qint64(m_interval) - since, qint64(m_interval))));
}

void ProtocolModel::lineChanged(qsizetype index)
{
    // A line that is not a row yet is read as it is when its batch comes.
    if (index < m_rows) {
        const QModelIndex i = this->index(int(index));
        Q_EMIT dataChanged(i, i);
    }
}

void ProtocolModel::cleared()
{
    m_flushTimer.stop();
    beginResetModel();
    m_rows = int(m_protocol.lineCount());
    endResetModel();
}
