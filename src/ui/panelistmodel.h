#pragma once

#include "filesystem.h"

#include <QAbstractListModel>
#include <QIcon>

// A flat list of folder entries for the simple panes: names stay bytes, display
// decodes them (bytes that are not UTF-8 become U+FFFD).
class PaneListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    struct Item
    {
        QByteArray name;  // shown name (bytes)
        QByteArray path;  // full path; empty for the virtual root's parent link
        FileSystem::Kind kind = FileSystem::Kind::None;
    };

    explicit PaneListModel(QObject *parent = nullptr);

    void setItems(QList<Item> items);
    const QList<Item> &items() const { return m_items; }
    const Item &item(int row) const { return m_items[row]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Item> m_items;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
    QIcon m_linkIcon;
};
