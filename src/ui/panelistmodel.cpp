/*
 * Serves a flat list of folder entries to a view. setItems swaps the whole list inside a model
 * reset, and data gives each row its decoded name for display, accessibility and tooltip, plus an
 * icon chosen by kind from three icons taken once from the application style.
 */
#include "panelistmodel.h"

#include <QApplication>
#include <QStyle>

PaneListModel::PaneListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    QStyle *style = QApplication::style();
    m_folderIcon = style->standardIcon(QStyle::SP_DirIcon);
    m_fileIcon = style->standardIcon(QStyle::SP_FileIcon);
    m_linkIcon = style->standardIcon(QStyle::SP_FileLinkIcon);
}

void PaneListModel::setItems(QList<Item> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int PaneListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a row is being asked for its children; the list is flat, so it has
    // none.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PaneListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QString::fromUtf8(item.name);
    case Qt::DecorationRole:
        if (item.kind == FileSystem::Kind::Folder)
            return m_folderIcon;
        return item.kind == FileSystem::Kind::Link ? m_linkIcon : m_fileIcon;
    default:
        return {};
    }
}
