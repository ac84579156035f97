/*
 * Builds up to three candidate paths on the other side for a changed folder and returns the first
 * one that is a folder, or a link resolving to one. A candidate equal to, or the same folder as,
 * the changed one is skipped; isFolder is the existence test.
 */
#include "foldermatch.h"

#include "filesystem.h"

namespace {

// A link counts when its resolved target is a folder; a link whose canonical path comes back empty
// does not.
bool isFolder(FileSystem &fs, const QByteArray &path)
{
    const FileSystem::Kind k = fs.kind(path);
    if (k == FileSystem::Kind::Link) {
        const QByteArray target = fs.canonicalPath(path);
        return !target.isEmpty() && fs.kind(target) == FileSystem::Kind::Folder;
    }
    return k == FileSystem::Kind::Folder;
}

} // namespace

QByteArray FolderMatch::find(FileSystem &fs, const QByteArray &changed, const QByteArray &other)
{
    if (changed.isEmpty() || other.isEmpty())
        return {};
    QList<QByteArray> candidates;
    const QByteArray resolved = fs.canonicalPath(changed);
    const QByteArray ownMount = fs.mountPoint(changed);
    const QByteArray otherMount = fs.mountPoint(other);
    if (!resolved.isEmpty() && !ownMount.isEmpty() && !otherMount.isEmpty()) {
        // Example: /mnt/a/photos/2020 on mount /mnt/a, with the other mount at /mnt/b, gives
        // photos/2020 and so /mnt/b/photos/2020; on mount / only the leading slash is cut.
        const QByteArray below = ownMount == "/" ? resolved.mid(1) : resolved.mid(ownMount.size() + 1);
        candidates.append(below.isEmpty() ? otherMount : FileSystem::joinPath(otherMount, below));
    }
    const QByteArray name = FileSystem::fileName(changed);
    if (!name.isEmpty()) {
        candidates.append(FileSystem::joinPath(other, name));
        // When the other side is "/", the sibling is looked for in "/" itself.
        const QByteArray parent = other == "/" ? other : FileSystem::parentPath(other);
        if (!parent.isEmpty())
            candidates.append(FileSystem::joinPath(parent, name));
    }
    for (const QByteArray &candidate : std::as_const(candidates)) {
        if (candidate == changed || fs.sameFolder(candidate, changed))
            continue;
        if (isFolder(fs, candidate))
            return candidate;
    }
    return {};
}
