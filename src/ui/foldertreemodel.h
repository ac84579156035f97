#pragma once

#include "filesystem.h"
#include "mounttable.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QColor>
#include <QIcon>
#include <memory>
#include <vector>

// The folder tree of a pane: a virtual root "Computer" (path empty) over the home
// folder, "/" and the other mounted volumes, each captioned by its path. A node lists
// its subfolders (hidden ones and links to folders included) when first expanded.
// Paths stay bytes; only display decodes them.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit FolderTreeModel(FileSystem &fs, QObject *parent = nullptr);
    ~FolderTreeModel() override;

    // The volumes below the root: home, "/" and every mount point of `mounts` that
    // is a folder of a non-system file system outside /proc, /sys, /dev and /run
    // (/run/media counts). Nodes of volumes that stay keep their children.
    void setMounts(const QList<MountTable::Mount> &mounts);
    // Whether the mount would be shown as a volume.
    static bool isVolume(const MountTable::Mount &mount);

    QModelIndex rootIndex() const;
    QByteArray pathOf(const QModelIndex &index) const;
    // The node of an absolute path, listing the nodes on the way; invalid when a
    // component is not there. It lies below the volume with the longest matching
    // prefix. The empty path is the root.
    QModelIndex indexForPath(const QByteArray &path);
    // Reads the node's children again, keeping those that stay (with theirs).
    void refresh(const QModelIndex &index);
    // Listed nodes below `index` (itself included) whose path is `path`.
    QModelIndexList listedNodes(const QByteArray &path) const;

    void setColors(const QColor &compressed, const QColor &encrypted);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Renaming in place asks the pane (renameRequested); the model never renames.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool removeRows(int, int, const QModelIndex &) override { return false; }

Q_SIGNALS:
    // Rows are about to go, before any view or selection model hears of it.
    void nodesAboutToGo(const QModelIndex &parent, int first, int last);
    // A folder node was renamed in place (the root and the volumes never are).
    void renameRequested(const QByteArray &path, const QString &newName);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    void list(Node *node);
    // The subfolder names of a folder, in display order; false when unreadable.
    QList<QByteArray> subfolders(const QByteArray &path);
    void sortNames(QList<QByteArray> &names) const;
    void replaceChildren(Node *node, const QList<QByteArray> &names, bool captionsArePaths);
    void collect(const Node *node, const QByteArray &path, QModelIndexList &found) const;

    FileSystem &m_fs;
    std::unique_ptr<Node> m_invisible;
    QCollator m_collator;
    QIcon m_rootIcon;
    QIcon m_volumeIcon;
    QIcon m_folderIcon;
    QColor m_compressed{0, 128, 0};
    QColor m_encrypted{0, 0, 255};
};
