#pragma once

#include <QAbstractListModel>

class Protocol;

// Row n is line n of the protocol. Lines are only appended or all cleared, so the
// model forwards those as row insertions and a reset; a view shows a million lines
// at the cost of the ones on screen.
class ProtocolModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ProtocolModel(Protocol &protocol, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const Protocol &protocol() const { return m_protocol; }

private:
    Protocol &m_protocol;
};
