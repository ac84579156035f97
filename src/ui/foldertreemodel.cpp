/*
 * Keeps the folder tree as owned Node objects under an invisible node whose only child is the root
 * "Computer"; model indexes carry raw Node pointers. setMounts fills the root's children, and list
 * fills a folder's children lazily via fetchMore or indexForPath. Both go through replaceChildren,
 * which compares old and new so that kept nodes hold on to their subtrees. data reads a folder's
 * attributes on the first colour request and caches them in the node until refresh.
 */
#include "foldertreemodel.h"

#include "fileclipboard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStyle>

using namespace Qt::StringLiterals;

// Each node is owned by its parent's children vector; parent is a plain back pointer.
struct FolderTreeModel::Node
{
    QByteArray path;
    QString caption;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool listed = false;
    bool attributesRead = false;
    quint32 attributes = 0;
    int depth = 0; // 0 the root "Computer", 1 a volume, 2 and more a folder

    // Finds the position by a linear scan of the parent's children; the invisible node, having no
    // parent, reports 0.
    int row() const
    {
        if (!parent)
            return 0;
        for (size_t i = 0; i < parent->children.size(); ++i) {
            if (parent->children[i].get() == this)
                return int(i);
        }
        return 0;
    }
};

FolderTreeModel::FolderTreeModel(FileSystem &fs, QObject *parent)
    : QAbstractItemModel(parent)
    , m_fs(fs)
    , m_invisible(std::make_unique<Node>())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStyle *style = QApplication::style();
    m_rootIcon = QIcon::fromTheme(u"computer"_s, style->standardIcon(QStyle::SP_ComputerIcon));
    m_volumeIcon = QIcon::fromTheme(u"drive-harddisk"_s, style->standardIcon(QStyle::SP_DriveHDIcon));
    m_folderIcon = QIcon::fromTheme(u"folder"_s, style->standardIcon(QStyle::SP_DirIcon));
    auto root = std::make_unique<Node>();
    root->caption = u"Computer"_s;
    // Marked listed so fetchMore never tries to read its empty path; its children come only from
    // setMounts.
    root->parent = m_invisible.get();
    root->listed = true;
    m_invisible->children.push_back(std::move(root));
    m_invisible->listed = true;
    // Depth -1 here makes the root 0, volumes 1 and folders 2 and deeper, since a child's depth is
    // its parent's plus one.
    m_invisible->depth = -1;
    setMounts(MountTable::current());
}

FolderTreeModel::~FolderTreeModel() = default;

bool FolderTreeModel::isVolume(const MountTable::Mount &mount)
{
    static const QSet<QByteArray> systemTypes = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "tracefs", "debugfs", "securityfs",
        "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs", "selinuxfs", "ramfs", "overlay_sys", "fuse.gvfsd-fuse", "fuse.portal"};
    if (systemTypes.contains(mount.fsType))
        return false;
    const QByteArray &p = mount.mountPoint;
    if (!p.startsWith('/'))
        return false;
    // Under /run only mounts strictly below /run/media count: /run/media/u/stick does, while
    // /run/media itself and /run/user mounts do not.
    if (FileSystem::isAtOrBelow(p, "/run"))
        return FileSystem::isAtOrBelow(p, "/run/media") && p != "/run/media";
    return !FileSystem::isAtOrBelow(p, "/proc") && !FileSystem::isAtOrBelow(p, "/sys") && !FileSystem::isAtOrBelow(p, "/dev");
}

void FolderTreeModel::setMounts(const QList<MountTable::Mount> &mounts)
{
    QList<QByteArray> volumes;
    // Home always comes first and "/" second unless home is "/", so fixed is 2 or 1 and only later
    // entries are sorted.
    volumes.append(QFile::encodeName(QDir::homePath()));
    if (!volumes.contains("/"))
        volumes.append("/");
    const qsizetype fixed = volumes.size();
    for (const MountTable::Mount &m : mounts) {
        // A mount point already present, such as a separately mounted home, is not added twice,
        // and one that is not a folder now is left out.
        if (isVolume(m) && !volumes.contains(m.mountPoint) && m_fs.kind(m.mountPoint) == FileSystem::Kind::Folder)
            volumes.append(m.mountPoint);
    }
    // Home and "/" first, then the volumes in path order.
    std::sort(volumes.begin() + fixed, volumes.end());
    replaceChildren(m_invisible->children.front().get(), volumes, true);
}

void FolderTreeModel::replaceChildren(Node *node, const QList<QByteArray> &names, bool captionsArePaths)
{
    // Children whose path is still wanted keep their subtree and cached state; only missing ones
    // are removed and new ones inserted, so expanded branches survive a refresh.
    const QModelIndex parentIndex = indexOf(node);
    const auto pathFor = [&](const QByteArray &name) {
        return captionsArePaths ? name : FileSystem::joinPath(node->path, name);
    };
    QSet<QByteArray> wanted;
    for (const QByteArray &name : names)
        wanted.insert(pathFor(name));
    // Removals, from the back so rows stay valid.
    for (int row = int(node->children.size()) - 1; row >= 0; --row) {
        if (!wanted.contains(node->children[size_t(row)]->path)) {
            Q_EMIT nodesAboutToGo(parentIndex, row, row);
            beginRemoveRows(parentIndex, row, row);
            // Erasing the unique_ptr destroys the node and its whole subtree, so indexes into it
            // must not be used afterwards.
            node->children.erase(node->children.begin() + row);
            endRemoveRows();
        }
    }
    // Insertions at their place in `names`' order.
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray path = pathFor(names[i]);
        // Example: children a, c and names a, b, c: a matches at 0, c sits at 1 where b belongs so
        // b is inserted there, then c matches at 2; this relies on kept children already following
        // the order of names.
        if (size_t(i) < node->children.size() && node->children[size_t(i)]->path == path)
            continue;
        auto child = std::make_unique<Node>();
        child->path = path;
        child->caption = QString::fromUtf8(captionsArePaths ? path : names[i]);
        child->parent = node;
        child->depth = node->depth + 1;
        beginInsertRows(parentIndex, i, i);
        node->children.insert(node->children.begin() + i, std::move(child));
        endInsertRows();
    }
}

QModelIndex FolderTreeModel::rootIndex() const
{
    return createIndex(0, 0, m_invisible->children.front().get());
}

FolderTreeModel::Node *FolderTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_invisible.get();
}

QModelIndex FolderTreeModel::indexOf(const Node *node) const
{
    if (!node || node == m_invisible.get())
        return {};
    return createIndex(node->row(), 0, const_cast<Node *>(node));
}

QByteArray FolderTreeModel::pathOf(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index)->path : QByteArray();
}

QModelIndex FolderTreeModel::indexForPath(const QByteArray &path)
{
    Node *root = m_invisible->children.front().get();
    if (path.isEmpty())
        return indexOf(root);
    if (!path.startsWith('/'))
        return {};
    Node *node = nullptr;
    for (const auto &volume : root->children) {
        // Longest prefix wins: for /home/u/docs with volumes /home/u and /, the walk starts at
        // /home/u with docs left.
        if (FileSystem::isAtOrBelow(path, volume->path) && (!node || volume->path.size() > node->path.size()))
            node = volume.get();
    }
    if (!node)
        return {};
    const QByteArray rest = path.mid(node->path == "/" ? 1 : node->path.size() + 1);
    for (const QByteArray &name : rest.split('/')) {
        if (name.isEmpty())
            continue;
        // Unlisted nodes on the way are listed now, which emits row insertions as a side effect.
        if (!node->listed)
            list(node);
        Node *next = nullptr;
        for (const auto &child : node->children) {
            // Components compare as bytes with each child's last path element, so case and
            // encoding must match exactly.
            if (FileSystem::fileName(child->path) == name) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return {};
        node = next;
    }
    return indexOf(node);
}

void FolderTreeModel::sortNames(QList<QByteArray> &names) const
{
    std::vector<std::pair<QCollatorSortKey, QByteArray>> keyed;
    keyed.reserve(size_t(names.size()));
    for (const QByteArray &n : std::as_const(names))
        keyed.emplace_back(m_collator.sortKey(QString::fromUtf8(n)), n);
    // Keys order numerically and ignore case, so file2 comes before file10; equal keys fall back
    // to byte order, which keeps A and a in a fixed order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    names.clear();
    for (auto &k : keyed)
        names.append(std::move(k.second));
}

QList<QByteArray> FolderTreeModel::subfolders(const QByteArray &path)
{
    QList<FileSystem::Entry> entries;
    QList<QByteArray> names;
    // An unreadable folder yields no names, so listing it removes any children it had.
    if (!m_fs.listFolder(path, entries))
        return names;
    for (const FileSystem::Entry &e : std::as_const(entries)) {
        if (e.kind == FileSystem::Kind::Folder) {
            names.append(e.name);
        } else if (e.kind == FileSystem::Kind::Link) {
            // The node keeps the link's own path; only the kind of its target decides whether it
            // is shown.
            const QByteArray target = m_fs.canonicalPath(FileSystem::joinPath(path, e.name));
            if (!target.isEmpty() && m_fs.kind(target) == FileSystem::Kind::Folder)
                names.append(e.name);
        }
    }
    sortNames(names);
    return names;
}

void FolderTreeModel::list(Node *node)
{
    // Marked listed before reading, so fetchMore never retries a failed read; only refresh reads
    // it again.
    node->listed = true;
    replaceChildren(node, subfolders(node->path), false);
}

void FolderTreeModel::refresh(const QModelIndex &index)
{
    Node *node = nodeOf(index);
    if (node == m_invisible.get())
        return;
    if (node->depth == 0) {
        setMounts(MountTable::current());
        return;
    }
    node->attributesRead = false;
    // An unlisted node stays unlisted and is read when it is first expanded.
    if (node->listed)
        list(node);
}

QModelIndexList FolderTreeModel::listedNodes(const QByteArray &path) const
{
    QModelIndexList found;
    collect(m_invisible.get(), path, found);
    return found;
}

void FolderTreeModel::collect(const Node *node, const QByteArray &path, QModelIndexList &found) const
{
    for (const auto &child : node->children) {
        if (child->path == path)
            found.append(indexOf(child.get()));
        // Descends only into listed nodes that lie on the way to path, plus the root whatever its
        // empty path. Several nodes can match: /home/u/docs below the home volume and again below
        // /.
        if (child->listed && (child->depth == 0 || FileSystem::isAtOrBelow(path, child->path)))
            collect(child.get(), path, found);
    }
}

void FolderTreeModel::setColors(const QColor &compressed, const QColor &encrypted)
{
    m_compressed = compressed;
    m_encrypted = encrypted;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // Unlisted folders may have subfolders; reading them all to know would be slow.
    return node->listed ? !node->children.empty() : true;
}

bool FolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    // The invisible node behind an invalid index is never fetched.
    return parent.isValid() && !nodeOf(parent)->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() && !nodeOf(parent)->listed)
        list(nodeOf(parent));
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return node->caption;
    case Qt::DecorationRole:
        return node->depth == 0 ? m_rootIcon : node->depth == 1 ? m_volumeIcon : m_folderIcon;
    case Qt::ForegroundRole: {
        // The root and the volumes are never coloured.
        if (node->depth < 2)
            return {};
        // Attributes are read at most once until refresh clears the flag; a failed read caches 0,
        // which gives no colour.
        if (!node->attributesRead) {
            node->attributesRead = true;
            FileSystem::Info info;
            node->attributes = m_fs.info(node->path, info, FileSystem::WithAttributes) ? info.attributes : 0;
        }
        // Encrypted wins when both bits are set.
        if (node->attributes & FileSystem::Encrypted)
            return m_encrypted;
        if (node->attributes & FileSystem::Compressed)
            return m_compressed;
        return {};
    }
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The root can only be selected, volumes also take drags and drops, and only folders from
    // depth 2 can be renamed.
    if (nodeOf(index)->depth > 0)
        f |= Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled;
    if (nodeOf(index)->depth > 1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FolderTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || nodeOf(index)->depth < 2)
        return false;
    const Node *node = nodeOf(index);
    if (value.toString() != node->caption)
        Q_EMIT renameRequested(node->path, value.toString());
    // Always false, so the caption is not changed here; the rename is left to whoever handles
    // renameRequested.
    return false;
}

QStringList FolderTreeModel::mimeTypes() const
{
    return {u"text/uri-list"_s};
}

QMimeData *FolderTreeModel::mimeData(const QModelIndexList &indexes) const
{
    QList<QByteArray> paths;
    for (const QModelIndex &i : indexes) {
        // The root's empty path is left out of the drag data.
        if (i.isValid() && !nodeOf(i)->path.isEmpty())
            paths.append(nodeOf(i)->path);
    }
    return FileClipboard::mimeData(paths, false);
}

Qt::DropActions FolderTreeModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions FolderTreeModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}
