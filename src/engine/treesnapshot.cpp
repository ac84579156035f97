/*
 * Records one side of a folder pair as a map from relative path to kind, size, time, inode and
 * change time, walking depth first from the root. take() clears the four result sets, notes the
 * other root's device and inode, and starts walk(), which recurses into every folder it keeps.
 * Items ruled out by the filter or the other-root rule go to excluded. Items that could not be
 * listed or looked at go to uncertain, and errors other than a vanished entry also go to failures.
 */
#include "treesnapshot.h"

#include "itemfilter.h"
#include "runcontext.h"

#include <cerrno>

QByteArray TreeSnapshot::parentOf(const QByteArray &relative)
{
    // "a/b/c" gives "a/b"; "a" gives the empty path of the root.
    const qsizetype slash = relative.lastIndexOf('/');
    return slash < 0 ? QByteArray("") : relative.left(slash);
}

bool TreeSnapshot::covered(const QSet<QByteArray> &set, const QByteArray &path)
{
    if (set.isEmpty())
        return false;
    // The empty path is the root, so it covers every item.
    if (set.contains(""))
        return true;
    // Climbs from the item to its top-level ancestor: for "a/b/c" it checks "a/b/c", "a/b" and
    // "a".
    for (QByteArray at = path; !at.isEmpty(); at = parentOf(at)) {
        if (set.contains(at))
            return true;
    }
    return false;
}

QList<QByteArray> TreeSnapshot::itemsBelow(const QByteArray &path) const
{
    QList<QByteArray> found;
    // The slash keeps "ab" from matching the path "a".
    const QByteArray prefix = path + '/';
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (it.key() == path || it.key().startsWith(prefix))
            found.append(it.key());
    }
    return found;
}

void TreeSnapshot::take(RunContext &context, const ItemFilter &filter, const QByteArray &root,
                        const QByteArray &otherRoot)
{
    items.clear();
    excluded.clear();
    uncertain.clear();
    failures.clear();
    FileSystem::Info other;
    const QByteArray resolved = context.fs.canonicalPath(otherRoot);
    if (!resolved.isEmpty() && context.fs.info(resolved, other, FileSystem::WithoutAttributes)) {
        m_otherDevice = other.device;
        m_otherInode = other.inode;
    }
    walk(context, filter, root, otherRoot, QByteArray(""));
}

void TreeSnapshot::walk(RunContext &context, const ItemFilter &filter, const QByteArray &root,
                        const QByteArray &otherRoot, const QByteArray &relative)
{
    FileSystem &fs = context.fs;
    const QByteArray folder = relative.isEmpty() ? root : FileSystem::joinPath(root, relative);
    const QByteArray otherFolder = relative.isEmpty() ? otherRoot : FileSystem::joinPath(otherRoot, relative);
    context.status.showItem(folder);
    context.window.processEvents();
    QList<FileSystem::Entry> entries;
    if (!fs.listFolder(folder, entries)) {
        uncertain.insert(relative);
        failures.append({folder, fs.lastError()});
        return;
    }
    const bool topLevel = relative.isEmpty();
    for (const FileSystem::Entry &entry : entries) {
        // A stop leaves the snapshot as far as the walk got.
        if (!context.running())
            return;
        if (context.isForeignEntry(folder, otherFolder, entry.name, entry.kind))
            continue;
        const QByteArray path = FileSystem::joinPath(folder, entry.name);
        const QByteArray itemPath = relative.isEmpty() ? entry.name : relative + '/' + entry.name;
        FileSystem::Info info;
        if (!fs.info(path, info, FileSystem::WithoutAttributes)) {
            // Gone meanwhile or not to be looked at: it says nothing either way.
            uncertain.insert(itemPath);
            if (fs.lastError() != ENOENT)
                failures.append({path, fs.lastError()});
            continue;
        }
        // The attributes are read only when the filter asks for them.
        const auto attributes = [&fs, &path]() -> std::optional<quint32> {
            quint32 a = 0;
            return fs.attributes(path, a) ? std::optional<quint32>(a) : std::nullopt;
        };
        const bool isFolder = info.kind == FileSystem::Kind::Folder;
        // An inode of 0 is taken as unknown and matches nothing; a match keeps a nested other root
        // out of this tree.
        if (isFolder && info.device == m_otherDevice && info.inode == m_otherInode && m_otherInode != 0) {
            excluded.insert(itemPath); // the other root, never part of this tree
            continue;
        }
        if (!(isFolder ? filter.passesFolder(path, topLevel, attributes)
                       : filter.passesFile(path, topLevel, attributes))) {
            excluded.insert(itemPath);
            continue;
        }
        // Folders store 0 for size and time, so only their kind and identity are recorded.
        items.insert(itemPath, {info.kind, isFolder ? 0 : info.size, isFolder ? 0 : info.lastWriteTime, info.inode,
                                info.changeTime});
        if (isFolder)
            walk(context, filter, root, otherRoot, itemPath);
    }
}
