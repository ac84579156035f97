#include "deletionpass.h"

#include "messagetable.h"
#include "protocolformat.h"
#include "runcontext.h"
#include "syncoptions.h"
#include "todolist.h"
#include "trash.h"
#include "versionstore.h"

#include <QHash>
#include <cerrno>

namespace {

constexpr int SourceMissingMessage = 1110;  // no source root to compare with
constexpr int GuardedMessage = 1111;        // the source root or a folder holding it
constexpr int OutsideTargetMessage = 1112;  // not below the target root
constexpr int SourceUnreadableMessage = 1114; // a counterpart could not be looked up
constexpr int MountPointMessage = 1115;     // a mount point inside the target
constexpr int HoldsMountPointMessage = 1116; // a folder with a mount point below it
constexpr int TrashMessage = 1151;          // the home trash or a folder holding it

// Only these mean "the source lacks it"; any other failure says nothing about the
// source's content (no permission, a dropped share, a pulled stick).
bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray withTrailingSlash(const QByteArray &path)
{
    return path.endsWith('/') ? path : path + '/';
}

} // namespace

DeletionPass::DeletionPass(RunContext &context)
    : m_ctx(context),
      m_fs(context.fs),
      // Deletion lines follow the protocol switch alone: batch runs never delete.
      m_lines(context.window.protocol(),
              ProtocolSwitch(false, [&context] { return context.options().NoProtokoll; }))
{
    const bool leftIsTarget = m_ctx.state.Phase == RunState::DeleteLeft;
    const SyncWindow::Side targetSide = leftIsTarget ? SyncWindow::Side::Left : SyncWindow::Side::Right;
    const SyncWindow::Side sourceSide = leftIsTarget ? SyncWindow::Side::Right : SyncWindow::Side::Left;

    m_targetRoot = withoutTrailingSlash(m_ctx.panes.folder(targetSide));
    if (!m_targetRoot.isEmpty())
        m_canonicalTargetRoot = m_fs.canonicalPath(m_targetRoot);
    FileSystem::Info info;
    if (!m_canonicalTargetRoot.isEmpty() && m_fs.info(m_canonicalTargetRoot, info, FileSystem::WithoutAttributes)) {
        m_haveTargetIdentity = true;
        m_targetIdentity = {info.device, info.inode};
    }
    guardSourceRoot(m_ctx.panes.folder(sourceSide));
    // The home trash and the folders holding it. A volume's trash lies in the root
    // folder of a mount, which no walk takes for content (RunContext::isForeignEntry).
    const QByteArray homeTrash = m_fs.canonicalPath(Trash::homeTrash());
    for (QByteArray path = homeTrash; !path.isEmpty(); path = FileSystem::parentPath(path)) {
        if (!m_fs.info(path, info, FileSystem::WithoutAttributes))
            break;
        m_trashes.append(Identity{info.device, info.inode});
        if (path == "/")
            break;
    }
}

void DeletionPass::run(const std::vector<FileListEntry> &targetEntries,
                       const std::vector<FileListEntry> &sourceEntries, const QByteArray &sourceRoot)
{
    // Only a run with deleting on ever deletes, and a batch run never does.
    if (!m_ctx.options().Delete || m_ctx.state.BatchMode)
        return;
    // Below the two folders nothing is reached through a link (see SyncPass::run).
    const FileSystem::RootsScope roots(m_fs, {m_ctx.panes.folder(SyncWindow::Side::Left),
                                              m_ctx.panes.folder(SyncWindow::Side::Right)});
    guardSourceRoot(sourceRoot);
    if (m_ctx.state.RunMode == RunState::Normal)
        runNormal(targetEntries, sourceEntries, sourceRoot);
    else if (m_ctx.state.RunMode == RunState::Manual)
        replay();
}

void DeletionPass::runNormal(const std::vector<FileListEntry> &targetEntries,
                             const std::vector<FileListEntry> &sourceEntries, const QByteArray &sourceRoot)
{
    // Compared with a missing source, everything in the target would look superfluous.
    FileSystem::Info sourceInfo;
    const QByteArray canonicalSource = sourceRoot.isEmpty() ? QByteArray() : m_fs.canonicalPath(sourceRoot);
    if (canonicalSource.isEmpty() || !m_fs.info(canonicalSource, sourceInfo, FileSystem::WithoutAttributes)
        || sourceInfo.kind != FileSystem::Kind::Folder) {
        ++m_ctx.stats.FoldersNotDeleted;
        m_lines.folderDeleteFailed(m_targetRoot, MessageTable::format(SourceMissingMessage,
                                                                       {ProtocolFormat::path(sourceRoot)}));
        m_ctx.status.showDeletionCounters();
        return;
    }

    const bool selectedOnly = m_ctx.options().Selected;
    // Per name and kind of the source list: whether every such entry is selected.
    QHash<QByteArray, bool> sourceSelection[2];
    if (selectedOnly) {
        for (const FileListEntry &e : sourceEntries) {
            auto &byName = sourceSelection[e.isFolder ? 1 : 0];
            const auto it = byName.constFind(e.name);
            byName.insert(e.name, (it == byName.constEnd() || *it) && e.selected);
        }
    }

    for (const FileListEntry &entry : targetEntries) {
        if (!going())
            break;
        m_ctx.window.processEvents();
        if (selectedOnly && !sourceSelection[entry.isFolder ? 1 : 0].value(entry.name, false))
            continue;
        if (entry.path.isEmpty() || !entry.isFileSystem)
            continue;
        FileSystem::Info info;
        const bool known = m_fs.info(entry.path, info, FileSystem::WithoutAttributes);
        if (m_ctx.isForeignEntry(FileSystem::parentPath(entry.path), sourceRoot, FileSystem::fileName(entry.path),
                                 info.kind))
            continue;
        if (info.kind == FileSystem::Kind::Folder)
            pruneFolder(entry.path, info, known, sourceRoot, false);
        else
            m_ctx.stats.BytesDeleted += pruneFile(entry.path, info, sourceRoot, 0);
    }
}

void DeletionPass::replay()
{
    m_ctx.replayTicked([](const ToDoRow &row) { return row.isDeletionRow(); },
                       [this](const ToDoRow &row) {
                           if (row.actionCode < 0)
                               PruneFolder(row.sourcePath, row.targetFolder, true);
                           else
                               m_ctx.stats.BytesDeleted += PruneFile(row.sourcePath, row.targetFolder, row.actionCode);
                       });
}

void DeletionPass::PruneFolder(const QByteArray &folder, const QByteArray &sourceFolder, bool manual)
{
    const QByteArray path = withoutTrailingSlash(folder);
    FileSystem::Info info;
    const bool known = m_fs.info(path, info, FileSystem::WithoutAttributes);
    pruneFolder(path, info, known, sourceFolder, manual);
}

double DeletionPass::PruneFile(const QByteArray &file, const QByteArray &sourceFolder, int manual)
{
    FileSystem::Info info;
    m_fs.info(file, info, FileSystem::WithoutAttributes);
    return pruneFile(file, info, sourceFolder, manual);
}

void DeletionPass::pruneFolder(const QByteArray &folder, const FileSystem::Info &info, bool known,
                               const QByteArray &sourceFolder, bool manual)
{
    // The source root (or a folder holding it) met inside the target is the other
    // side's business: passed over without a word. A replayed row says why it stays.
    if (!manual && known && isGuarded(info))
        return;

    ++m_ctx.stats.FoldersExamined;
    m_ctx.status.showItem(folder);
    m_ctx.status.showExamined();

    bool hasCounterpart = false;
    QByteArray counterpart;
    if (!manual && info.kind == FileSystem::Kind::Folder) {
        counterpart = FileSystem::joinPath(withoutTrailingSlash(sourceFolder), FileSystem::fileName(folder));
        FileSystem::Info c;
        if (m_fs.info(counterpart, c, FileSystem::WithoutAttributes)) {
            hasCounterpart = c.kind == FileSystem::Kind::Folder && !isTargetRoot(c);
        } else if (const int error = m_fs.lastError(); !isMissing(error)) {
            sourceUnreadable(folder, true, counterpart, error);
            return;
        }
    }

    if (hasCounterpart && known && isHomeTrash(info)) {
        // Its items and their restore records are never taken apart.
    } else if (!hasCounterpart && m_ctx.holdsVersionsFolder(folder)) {
        // Never deleted whole: its content goes item by item, the versions folder stays.
        if (!manual)
            walk(folder, counterpart);
    } else if (hasCounterpart) {
        walk(folder, counterpart);
    } else if (going()) {
        if (m_ctx.testMode()) {
            ++m_ctx.stats.FilesSynced;
            m_lines.folderDeleteTest(folder);
            addRow(folder, true);
        } else if (QString why; !mayDelete(folder, info, known, manual, true, why)) {
            ++m_ctx.stats.FoldersNotDeleted;
            m_lines.folderDeleteFailed(folder, why);
        } else if (keepsMountPoints(folder)) {
            // Lines written: the folder stays whole, its mounts with it.
        } else if (QByteArray kept; remove(folder, why, kept)) {
            ++m_ctx.stats.FoldersDeleted;
            m_lines.folderDeleted(folder);
            versionKept(folder, true, kept);
        } else {
            ++m_ctx.stats.FoldersNotDeleted;
            m_lines.folderDeleteFailed(folder, why);
        }
    }
    m_ctx.status.showDeletionCounters();
}

void DeletionPass::walk(const QByteArray &folder, const QByteArray &counterpart)
{
    m_ctx.window.processEvents();
    QList<FileSystem::Entry> entries;
    if (!m_fs.listFolder(folder, entries))
        return; // passed over, as a folder that cannot be read
    for (const FileSystem::Entry &entry : entries) {
        if (m_ctx.isForeignEntry(folder, counterpart, entry.name, entry.kind))
            continue;
        const QByteArray path = FileSystem::joinPath(folder, entry.name);
        FileSystem::Info info;
        const bool known = m_fs.info(path, info, FileSystem::WithoutAttributes);
        if (!known)
            info.kind = entry.kind;
        if (info.kind == FileSystem::Kind::Folder)
            pruneFolder(path, info, known, counterpart, false);
        else
            m_ctx.stats.BytesDeleted += pruneFile(path, info, counterpart, 0);
        if (!going())
            break;
    }
}

double DeletionPass::pruneFile(const QByteArray &file, const FileSystem::Info &info,
                               const QByteArray &sourceFolder, int manual)
{
    const bool known = info.kind != FileSystem::Kind::None;
    const double size = known ? double(info.size) : 0.0;
    ++m_ctx.stats.FilesExamined;
    m_ctx.status.showItem(file);
    m_ctx.status.showExamined();
    m_ctx.window.processEvents();

    bool toDelete = manual != 0;
    bool unreadable = false;
    if (!toDelete) {
        // A link or any other non-folder entry of the name is a counterpart.
        const QByteArray counterpart = FileSystem::joinPath(withoutTrailingSlash(sourceFolder),
                                                            FileSystem::fileName(file));
        const FileSystem::Kind kind = m_fs.kind(counterpart);
        if (kind == FileSystem::Kind::None && !isMissing(m_fs.lastError())) {
            sourceUnreadable(file, false, counterpart, m_fs.lastError());
            unreadable = true;
        }
        toDelete = !unreadable && (kind == FileSystem::Kind::None || kind == FileSystem::Kind::Folder);
        if (toDelete && m_ctx.options().Test)
            m_lines.fileDeleteTest(file);
    }

    double result = 0;
    if (toDelete && going()) {
        if (m_ctx.testMode()) {
            ++m_ctx.stats.FilesSynced;
            addRow(file, false);
            result = size;
        } else if (QString why; !mayDelete(file, info, known, manual != 0, false, why)) {
            ++m_ctx.stats.FilesNotDeleted;
            m_lines.fileDeleteFailed(file, why);
        } else {
            // Writable, no A/S: nothing of the file's own keeps it from going. A link
            // is left as it is (its target is outside our business).
            // A version keeps its own attributes: nothing is cleared then.
            if (!m_ctx.options().effectiveDeleteToVersions())
                m_fs.setAttributes(file, 0);
            if (QByteArray kept; remove(file, why, kept)) {
                ++m_ctx.stats.FilesDeleted;
                m_lines.fileDeleted(file);
                versionKept(file, false, kept);
                result = size;
            } else {
                ++m_ctx.stats.FilesNotDeleted;
                m_lines.fileDeleteFailed(file, why);
            }
        }
    }

    m_ctx.status.showFileProgress(0);
    m_ctx.status.showDeletionCounters();
    // The caller adds this file's size afterwards.
    m_ctx.status.showElapsedAndBytes(m_ctx.stats.BytesDeleted);
    return result;
}

void DeletionPass::guardSourceRoot(const QByteArray &sourceRoot)
{
    if (sourceRoot.isEmpty())
        return;
    // Resolved, so that the folders really holding it are found, also when the root
    // was given through a link.
    QByteArray path = m_fs.canonicalPath(sourceRoot);
    while (!path.isEmpty()) {
        FileSystem::Info info;
        if (m_fs.info(path, info, FileSystem::WithoutAttributes)) {
            const Identity id{info.device, info.inode};
            if (!m_guarded.contains(id))
                m_guarded.append(id);
        }
        if (path == "/")
            break;
        path = FileSystem::parentPath(path);
    }
}

bool DeletionPass::isGuarded(const FileSystem::Info &info) const
{
    if (info.kind != FileSystem::Kind::Folder)
        return false;
    return isTargetRoot(info) || m_guarded.contains(Identity{info.device, info.inode});
}

bool DeletionPass::isHomeTrash(const FileSystem::Info &info) const
{
    return !m_trashes.isEmpty() && info.kind == FileSystem::Kind::Folder
        && Identity{info.device, info.inode} == m_trashes.front();
}

bool DeletionPass::isTargetRoot(const FileSystem::Info &info) const
{
    return m_haveTargetIdentity && info.kind == FileSystem::Kind::Folder
        && Identity{info.device, info.inode} == m_targetIdentity;
}

bool DeletionPass::liesBelowTargetRoot(const QByteArray &path) const
{
    if (m_targetRoot.isEmpty())
        return false;
    const QByteArray prefix = withTrailingSlash(m_targetRoot);
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return false;
    const QByteArray below = path.mid(prefix.size());
    for (const QByteArray &part : below.split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

bool DeletionPass::mayDelete(const QByteArray &path, const FileSystem::Info &info, bool known,
                             bool manual, bool folderStep, QString &reason)
{
    if (!liesBelowTargetRoot(path)) {
        reason = MessageTable::text(OutsideTargetMessage);
        return false;
    }
    // Another volume, or a folder bound in from elsewhere: its content is not the
    // target's, whatever its path says.
    if (known && info.mountRoot) {
        reason = MessageTable::text(MountPointMessage);
        return false;
    }
    if (known && isGuarded(info)) {
        reason = MessageTable::text(GuardedMessage);
        return false;
    }
    if (known && info.kind == FileSystem::Kind::Folder && m_trashes.contains(Identity{info.device, info.inode})) {
        reason = MessageTable::text(TrashMessage);
        return false;
    }
    if (manual) {
        // The row named a folder, resp. a file; whatever stands there now instead was
        // never shown to the user.
        if (known && (info.kind == FileSystem::Kind::Folder) != folderStep)
            return false;
        // A row from an earlier test run: a folder on its way may since have become a
        // link leading out of the target.
        const QByteArray below = path.mid(withTrailingSlash(m_targetRoot).size());
        const QByteArray belowParent = FileSystem::parentPath(below);
        const QByteArray expected = belowParent.isEmpty()
            ? m_canonicalTargetRoot
            : FileSystem::joinPath(m_canonicalTargetRoot, belowParent);
        if (m_canonicalTargetRoot.isEmpty() || m_fs.canonicalPath(FileSystem::parentPath(path)) != expected) {
            reason = MessageTable::text(OutsideTargetMessage);
            return false;
        }
    }
    return true;
}

bool DeletionPass::keepsMountPoints(const QByteArray &folder)
{
    const QList<QByteArray> mounts = m_fs.mountPointsWithin(folder);
    if (mounts.isEmpty())
        return false;
    ++m_ctx.stats.FoldersNotDeleted;
    m_lines.folderDeleteFailed(folder, MessageTable::text(HoldsMountPointMessage));
    for (const QByteArray &mount : mounts) {
        if (m_fs.kind(mount) == FileSystem::Kind::Folder) {
            ++m_ctx.stats.FoldersNotDeleted;
            m_lines.folderDeleteFailed(mount, MessageTable::text(MountPointMessage));
        } else {
            ++m_ctx.stats.FilesNotDeleted;
            m_lines.fileDeleteFailed(mount, MessageTable::text(MountPointMessage));
        }
    }
    return true;
}

void DeletionPass::sourceUnreadable(const QByteArray &item, bool folder, const QByteArray &counterpart, int error)
{
    // The source can no longer say what it lacks: everything still to come stays.
    m_sourceFailed = true;
    const QString reason = MessageTable::format(
        SourceUnreadableMessage, {ProtocolFormat::path(counterpart), FileSystem::errorText(error).trimmed()});
    if (folder) {
        ++m_ctx.stats.FoldersNotDeleted;
        m_lines.folderDeleteFailed(item, reason);
    } else {
        ++m_ctx.stats.FilesNotDeleted;
        m_lines.fileDeleteFailed(item, reason);
    }
    m_ctx.status.showDeletionCounters();
}

bool DeletionPass::going() const
{
    return m_ctx.running() && !m_sourceFailed;
}

bool DeletionPass::remove(const QByteArray &path, QString &why, QByteArray &kept)
{
    const SyncOptions &o = m_ctx.options();
    if (o.effectiveDeleteToVersions()) {
        // What cannot be kept stays where it is, as with the trash.
        VersionStore store(m_fs, o.VersionsFolder, m_ctx.state.StartTime);
        if (store.moveIn(m_targetRoot, path, kept))
            return true;
        why = FileSystem::errorText(store.lastError());
        return false;
    }
    // Never for good when the trash was asked for: what the trash refuses stays.
    return o.effectiveRecycleBin() ? m_fs.moveToTrash(path) : m_fs.removePermanently(path);
}

void DeletionPass::versionKept(const QByteArray &path, bool folder, const QByteArray &kept)
{
    if (kept.isEmpty())
        return;
    ++m_ctx.stats.VersionsKept;
    const SyncOptions &o = m_ctx.options();
    m_lines.versionKept(path, folder, VersionStore(m_fs, o.VersionsFolder, m_ctx.state.StartTime).runFolder(m_targetRoot));
}

void DeletionPass::addRow(const QByteArray &path, bool folder)
{
    ToDoRow row;
    row.kind = folder ? RowKind::DeleteFolder : RowKind::DeleteFile;
    row.sourcePath = folder ? withTrailingSlash(path) : path;
    row.actionCode = folder ? -1 : EntryLines::DeleteAction;
    row.image = m_ctx.state.Phase;
    m_ctx.window.toDoList().append(std::move(row));
}
