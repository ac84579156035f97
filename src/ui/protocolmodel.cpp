/*
 * Presents the protocol's lines as list rows while holding back appended lines until the batch
 * timer fires. lineAdded only requests a batch, and flush turns every line the protocol counts
 * beyond m_rows into one insertion of rows. Changes to lines that already are rows become
 * dataChanged at once. A clear cancels any pending batch and resets the model to the protocol's
 * current count.
 */
#include "protocolmodel.h"

#include "protocol.h"

#include <QColor>

ProtocolModel::ProtocolModel(Protocol &protocol, QObject *parent)
    : QAbstractListModel(parent)
    , m_protocol(protocol)
    , m_rows(int(protocol.lineCount()))
{
    connect(&m_batch, &BatchTimer::due, this, &ProtocolModel::flush);
    // Until the batch is due, rowCount keeps reporting the old m_rows, so views never see these
    // lines early.
    connect(&protocol, &Protocol::lineAdded, &m_batch, &BatchTimer::request);
    connect(&protocol, &Protocol::lineChanged, this, &ProtocolModel::lineChanged);
    connect(&protocol, &Protocol::cleared, this, &ProtocolModel::cleared);
}

int ProtocolModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

ProtocolLine ProtocolModel::line(int row) const
{
    return m_protocol.line(row);
}

QVariant ProtocolModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const ProtocolLine l = line(index.row());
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
    // The timer is told first, also when flush is called directly (as selectAll does) rather than
    // by the timer.
    m_batch.taken();
    const int total = int(m_protocol.lineCount());
    // Example: 10 rows shown and 25 lines in the protocol give one insertion of rows 10 to 24;
    // with no new lines nothing is emitted.
    if (total > m_rows) {
        beginInsertRows({}, m_rows, total - 1);
        m_rows = total;
        endInsertRows();
    }
}

int ProtocolModel::pendingLines() const
{
    return int(m_protocol.lineCount()) - m_rows;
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
    m_batch.cancel();
    beginResetModel();
    // The reset takes whatever the protocol holds now, so lines added right after the clear appear
    // without waiting for a batch.
    m_rows = int(m_protocol.lineCount());
    endResetModel();
}
