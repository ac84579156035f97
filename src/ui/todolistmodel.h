#pragma once

#include "batchtimer.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <array>

class ToDoList;

// The manual-selection list as a three-column table: "Quellpfad", "Nötige Aktion",
// "Zielordner". Row n is row n of the ToDoList (one truth: a tick goes through
// ToDoList::setChecked). Paths stay bytes in the list; only display decodes.
// Images by the phase that produced the row.
//
// A test run appends rows by the hundred thousand, and each insertion makes a tree
// view lay out all its rows again; so appended rows become rows of the model in
// batches, as the protocol's lines do (see ProtocolModel).
class ToDoListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { SourceColumn, ActionColumn, TargetColumn, ColumnCount };
    static constexpr int DefaultFlushInterval = BatchTimer::DefaultInterval;

    explicit ToDoListModel(ToDoList &list, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // While locked (a run is going on) the checks cannot be changed from the view.
    void setChecksLocked(bool locked);
    bool checksLocked() const { return m_locked; }

    ToDoList &list() const { return m_list; }
    // Ticks or unticks the given rows as one change of the view (not one per row).
    void setRowsChecked(const QList<int> &rows, bool checked);
    // The picture of a row made by `phase` (0..3).
    QIcon image(int phase) const;

    // Turns the rows appended since the last batch into rows of the model now.
    void flush();
    int pendingRows() const;
    void setFlushInterval(int milliseconds) { m_batch.setInterval(milliseconds); }
    int flushInterval() const { return m_batch.interval(); }

Q_SIGNALS:
    // A tick changed (one row, several, or all).
    void checksChanged();

private:
    void rowChanged(int index);
    void allChecksChanged();
    void listReset();
    QString actionText(int row) const;

    ToDoList &m_list;
    bool m_locked = false;
    bool m_bulk = false;
    int m_rows = 0;
    BatchTimer m_batch;
    std::array<QIcon, 8> m_images;
    mutable QHash<quint64, QString> m_actionTexts; // by kind and action code
};
