/*
 * Keeps earlier versions of items in the target, in one folder per run named by the run's start
 * time. The version store sits in the target root or in a configured folder. keepBeforeReplace()
 * saves a file under a second name before it is replaced, and discard() drops that copy again.
 * moveIn() moves an item into the store, copying it when the store is on another volume. prune()
 * removes run folders that are too many or too old. runs() and count() describe what is kept, and
 * restore() copies kept items back, asking before it replaces anything.
 */
#include "versionstore.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace {

constexpr const char *RunFolderFormat = "yyyy-MM-dd HHmmss";

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// A copy that is the item as it was: its R, A and S, its rwx bits and its time.
FileSystem::CopyDetails exactCopy()
{
    FileSystem::CopyDetails details;
    details.withSourceAttributes = true;
    // The callback copies the attributes of the source into the copy's own details; noReplace
    // keeps the copy from overwriting an entry already there.
    details.fromSource = [](const FileSystem::Info &seen, FileSystem::CopyDetails &own) {
        own.attributes = seen.attributes;
    };
    details.noReplace = true;
    return details;
}

// Hard links are not everywhere (FAT, some network file systems): a copy then.
bool noSecondName(int error)
{
    // Only these errors fall back to a copy; any other link error is reported as it is.
    return error == EXDEV || error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

} // namespace

VersionStore::VersionStore(FileSystem &fs, const QString &configured, const QDateTime &runStart)
    : m_fs(fs), m_configured(configured), m_runName(runFolderName(runStart))
{
}

QByteArray VersionStore::versionsFolder(const QString &configured, const QByteArray &targetRoot)
{
    const QString trimmed = configured.trimmed();
    // An empty or all-blank setting gives the default folder name inside the target root.
    if (trimmed.isEmpty())
        return FileSystem::joinPath(withoutTrailingSlash(targetRoot), DefaultFolderName);
    const QByteArray folder = FileSystem::collapseSeparators(QFile::encodeName(trimmed));
    // A relative name never depends on the program's current folder: it lies in the
    // target folder, as the default does.
    return folder.startsWith('/') ? folder : FileSystem::joinPath(withoutTrailingSlash(targetRoot), folder);
}

QByteArray VersionStore::runFolderName(const QDateTime &start)
{
    return start.toString(QLatin1String(RunFolderFormat)).toLatin1();
}

QDateTime VersionStore::runFolderTime(const QByteArray &name)
{
    // "yyyy-MM-dd HHmmss" is 4+1+2+1+2+1+6 = 17 characters. Any other length is not a run folder
    // and gives an invalid time.
    if (name.size() != 17)
        return {};
    return QDateTime::fromString(QString::fromLatin1(name), QLatin1String(RunFolderFormat));
}

QByteArray VersionStore::runFolder(const QByteArray &targetRoot) const
{
    return FileSystem::joinPath(versionsFolder(m_configured, targetRoot), m_runName);
}

QByteArray VersionStore::keptPath(const QByteArray &targetRoot, const QByteArray &item) const
{
    const QByteArray root = withoutTrailingSlash(targetRoot);
    // For the root "/", the prefix stays "/" rather than "//". The item must lie strictly below
    // the root: "/data/a/b.txt" under "/data/" maps to the run folder plus "/a/b.txt", and "/data"
    // itself maps to nothing.
    const QByteArray prefix = root == "/" ? root : root + '/';
    if (!item.startsWith(prefix) || item.size() == prefix.size())
        return {};
    return runFolder(targetRoot) + '/' + item.mid(prefix.size());
}

bool VersionStore::makeParent(const QByteArray &path)
{
    if (m_fs.createFolders(FileSystem::parentPath(path)))
        return true;
    return fail(m_fs.lastError());
}

bool VersionStore::keepBeforeReplace(const QByteArray &targetRoot, const QByteArray &item, QByteArray &kept)
{
    kept.clear();
    m_error = 0;
    const QByteArray to = keptPath(targetRoot, item);
    if (to.isEmpty())
        return fail(EINVAL);
    FileSystem::Info info;
    if (!m_fs.info(item, info, FileSystem::WithoutAttributes))
        return m_fs.lastError() == ENOENT ? true : fail(m_fs.lastError());
    if (info.kind == FileSystem::Kind::Folder)
        return fail(EISDIR);
    if (!makeParent(to))
        return false;
    // The old file keeps its data under a second name: the update writes a new file
    // and renames it over the old name, so nothing of the old one changes.
    if (m_fs.linkEntry(item, to)) {
        kept = to;
        return true;
    }
    if (!noSecondName(m_fs.lastError()))
        return fail(m_fs.lastError());
    if (!copyItem(item, to, info.kind))
        return false;
    kept = to;
    return true;
}

void VersionStore::discard(const QByteArray &kept)
{
    if (!kept.isEmpty())
        m_fs.removePermanently(kept);
}

bool VersionStore::moveIn(const QByteArray &targetRoot, const QByteArray &item, QByteArray &kept)
{
    kept.clear();
    m_error = 0;
    const QByteArray to = keptPath(targetRoot, item);
    if (to.isEmpty())
        return fail(EINVAL);
    FileSystem::Info info;
    if (!m_fs.info(item, info, FileSystem::WithoutAttributes))
        return fail(m_fs.lastError());
    if (!makeParent(to))
        return false;
    if (m_fs.renameEntry(item, to)) {
        kept = to;
        return true;
    }
    // Only a move across volumes is retried as a copy; any other rename error ends here.
    if (m_fs.lastError() != EXDEV)
        return fail(m_fs.lastError());
    // Another volume: a complete copy first, and only then the item goes.
    const bool copied = info.kind == FileSystem::Kind::Folder ? copyTree(item, to) : copyItem(item, to, info.kind);
    if (!copied) {
        // The error is taken before the partial copy is removed, since that removal may set a
        // different error.
        const int error = m_error;
        m_fs.removePermanently(to);
        return fail(error);
    }
    // If the original cannot be removed after a complete copy, the call fails and `kept` stays
    // empty, although the copy remains in the store.
    if (!m_fs.removePermanently(item))
        return fail(m_fs.lastError());
    kept = to;
    return true;
}

bool VersionStore::copyItem(const QByteArray &from, const QByteArray &to, FileSystem::Kind kind)
{
    if (kind != FileSystem::Kind::File && kind != FileSystem::Kind::Link)
        return fail(EOPNOTSUPP); // a fifo or device is never opened
    if (!m_fs.copyFile(from, to, {}, nullptr, exactCopy()))
        return fail(m_fs.lastError());
    return true;
}

bool VersionStore::copyTree(const QByteArray &from, const QByteArray &to)
{
    FileSystem::Info info;
    if (!m_fs.info(from, info, FileSystem::WithAttributes))
        return fail(m_fs.lastError());
    QList<FileSystem::Entry> entries;
    // A listing that fails with error 0 goes on as an empty folder; any real error ends the copy
    // before the target folder is made.
    if (!m_fs.listFolder(from, entries) && m_fs.lastError() != 0)
        return fail(m_fs.lastError());
    if (!m_fs.createFolder(to))
        return fail(m_fs.lastError());
    for (const FileSystem::Entry &entry : std::as_const(entries)) {
        const QByteArray source = FileSystem::joinPath(from, entry.name);
        const QByteArray target = FileSystem::joinPath(to, entry.name);
        const bool ok = entry.kind == FileSystem::Kind::Folder ? copyTree(source, target)
                                                               : copyItem(source, target, entry.kind);
        // The first failing entry stops the copy; the caller removes what was made.
        if (!ok)
            return false;
    }
    // The folder's own looks last: new entries would change its time. Always open to
    // its owner, or the limits could not remove it later.
    m_fs.setAttributes(to, info.attributes);
    // The owner always gets rwx, so the store's own pruning can remove the folder later: 0555
    // becomes 0755.
    m_fs.setPermissions(to, (info.permissions & 07777) | 0700);
    m_fs.setLastWriteTime(to, info.lastWriteTime);
    return true;
}

QList<VersionStore::Pruned> VersionStore::prune(const QByteArray &folder, int days, int runs, const QDateTime &now)
{
    QList<Pruned> result;
    // Both limits at zero or below turn pruning off; an unreadable folder prunes nothing.
    if (days <= 0 && runs <= 0)
        return result;
    QList<FileSystem::Entry> entries;
    if (!m_fs.listFolder(folder, entries))
        return result;
    QByteArrayList runFolders; // byte order is time order
    for (const FileSystem::Entry &entry : std::as_const(entries)) {
        if (entry.kind == FileSystem::Kind::Folder && runFolderTime(entry.name).isValid())
            runFolders.append(entry.name);
    }
    const QDateTime oldest = now.addDays(-days);
    for (qsizetype i = 0; i < runFolders.size(); ++i) {
        // With runs = 3 and five run folders, entries 0 and 1 go (5 and 4 left, both over 3), and
        // entry 2 stays.
        const bool tooMany = runs > 0 && runFolders.size() - i > runs;
        // A folder is too old when its name's time lies more than `days` days before `now`.
        const bool tooOld = days > 0 && runFolderTime(runFolders.at(i)) < oldest;
        if (!tooMany && !tooOld)
            continue;
        Pruned pruned;
        pruned.runFolder = FileSystem::joinPath(folder, runFolders.at(i));
        // A failed removal is returned with its error, and the loop goes on with the next folder.
        if (!m_fs.removePermanently(pruned.runFolder))
            pruned.error = m_fs.lastError();
        result.append(pruned);
    }
    return result;
}

QList<VersionStore::RunInfo> VersionStore::runs(const QByteArray &folder)
{
    QList<RunInfo> result;
    QList<FileSystem::Entry> entries;
    if (!m_fs.listFolder(folder, entries))
        return result;
    for (const FileSystem::Entry &entry : std::as_const(entries)) {
        const QDateTime time = runFolderTime(entry.name);
        if (entry.kind != FileSystem::Kind::Folder || !time.isValid())
            continue;
        RunInfo info;
        info.path = FileSystem::joinPath(folder, entry.name);
        info.time = time;
        // The totals cover files in every subfolder; an unreadable subfolder just adds nothing.
        count(info.path, info);
        result.append(info);
    }
    return result;
}

void VersionStore::count(const QByteArray &folder, RunInfo &info)
{
    QList<FileSystem::Entry> entries;
    if (!m_fs.listFolder(folder, entries))
        return;
    for (const FileSystem::Entry &entry : std::as_const(entries)) {
        const QByteArray path = FileSystem::joinPath(folder, entry.name);
        if (entry.kind == FileSystem::Kind::Folder) {
            count(path, info);
        } else {
            // Every entry that is not a folder counts as a file, links included, with the size
            // fileSize() reports.
            ++info.files;
            info.bytes += m_fs.fileSize(path);
        }
    }
}

bool VersionStore::restore(const QByteArray &kept, const QByteArray &destination,
                           const std::function<bool(const QByteArray &, const QByteArray &)> &replace,
                           QList<QPair<QByteArray, QString>> &failed)
{
    m_error = 0;
    const FileSystem::Kind kind = m_fs.kind(kept);
    if (kind == FileSystem::Kind::None) {
        failed.append({kept, FileSystem::errorText(m_fs.lastError())});
        return fail(m_fs.lastError());
    }
    if (kind == FileSystem::Kind::Folder) {
        // A kept folder is rebuilt by creating the destination folder and restoring each entry
        // below it.
        if (!m_fs.folderExists(destination) && !m_fs.createFolders(destination)) {
            failed.append({destination, FileSystem::errorText(m_fs.lastError())});
            return fail(m_fs.lastError());
        }
        QList<FileSystem::Entry> entries;
        m_fs.listFolder(kept, entries);
        bool ok = true;
        for (const FileSystem::Entry &entry : std::as_const(entries))
            ok = restore(FileSystem::joinPath(kept, entry.name), FileSystem::joinPath(destination, entry.name),
                         replace, failed) && ok;
        return ok;
    }
    FileSystem::CopyDetails details = exactCopy();
    const FileSystem::Kind existing = m_fs.kind(destination);
    // A folder in the way of a file is never replaced.
    if (existing == FileSystem::Kind::Folder) {
        failed.append({destination, FileSystem::errorText(EISDIR)});
        return fail(EISDIR);
    }
    if (existing != FileSystem::Kind::None) {
        // Without a callback, or when it declines, the present file stays and the call counts as a
        // success.
        if (!replace || !replace(kept, destination))
            return true; // declined: the present one stays
        details.noReplace = false;
    }
    if (!makeParent(destination) || !m_fs.copyFile(kept, destination, {}, nullptr, details)) {
        // makeParent() sets the store's own error; a failed copy leaves m_error at 0, so the
        // filesystem's last error is used then.
        const int error = m_error ? m_error : m_fs.lastError();
        failed.append({destination, FileSystem::errorText(error)});
        return fail(error);
    }
    return true;
}
