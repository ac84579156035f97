#pragma once

#include <QAbstractItemModel>

class ToDoList;

// The manual-selection list as a three-column table: "Quellpfad", "Nötige Aktion",
// "Zielordner". Row n is row n of the ToDoList (one truth: a tick goes through
// ToDoList::setChecked). Paths stay bytes in the list; only display decodes.
// Images by the phase that produced the row.
class ToDoListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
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

private:
    ToDoList &m_list;
    bool m_locked = false;
};
