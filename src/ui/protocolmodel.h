#pragma once

#include "batchtimer.h"

#include <QAbstractListModel>

class Protocol;
struct ProtocolLine;

// Row n is line n of the protocol. Lines are only appended or all cleared, so the
// model forwards those as row insertions and a reset; a view shows a million lines
// at the cost of the ones on screen.
//
// A run adds lines far faster than anyone can read them, and every insertion makes a
// list view lay out all its rows again. So added lines become rows in batches: at the
// next turn of the event loop after a quiet spell, then at most once per flush
// interval. Until then rowCount() does not count them.
class ProtocolModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int DefaultFlushInterval = BatchTimer::DefaultInterval;

    explicit ProtocolModel(Protocol &protocol, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const Protocol &protocol() const { return m_protocol; }
    ProtocolLine line(int row) const;

    // Turns the lines added since the last batch into rows now.
    void flush();
    // Lines of the protocol that are not rows yet.
    int pendingLines() const;
    // Time between two batches; a view that takes long to lay out its rows asks for
    // a longer one. Never below DefaultFlushInterval.
    void setFlushInterval(int milliseconds) { m_batch.setInterval(milliseconds); }
    int flushInterval() const { return m_batch.interval(); }

private:
    void lineChanged(qsizetype index);
    void cleared();

    Protocol &m_protocol;
    int m_rows = 0;
    BatchTimer m_batch;
};
