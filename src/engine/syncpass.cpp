#include "syncpass.h"

#include "lookahead.h"
#include "messagetable.h"
#include "runcontext.h"
#include "syncoptions.h"
#include "todolist.h"
#include "versionstore.h"

#include <cerrno>

namespace {

constexpr qint64 OneSecond = FileSystem::FileTimeUnitsPerSecond;
constexpr qint64 OneHourUnits = 3600 * OneSecond;
constexpr int NoRegularFileMessage = 1109;
constexpr int VerifyFailedMessage = 1172;

// Floor division, so that times before 1601 are cut the same way.
qint64 wholeSeconds(qint64 time)
{
    qint64 seconds = time / OneSecond;
    if (time % OneSecond < 0)
        --seconds;
    return seconds;
}

QByteArray withSlash(const QByteArray &path)
{
    return path.endsWith('/') ? path : path + '/';
}

QByteArray withoutSlash(const QByteArray &path)
{
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

bool isFileLike(FileSystem::Kind kind)
{
    return kind != FileSystem::Kind::None && kind != FileSystem::Kind::Folder;
}

} // namespace

SyncPass::SyncPass(RunContext &context)
    : m_ctx(context),
      m_fs(context.fs),
      m_lines(context.window.protocol(),
              ProtocolSwitch(context.state.BatchMode,
                             [&context] { return context.options().NoProtokoll; }))
{
}

SyncPass::~SyncPass() = default;

void SyncPass::run(const std::vector<FileListEntry> &sourceEntries, const QByteArray &targetRoot)
{
    // Below the two folders nothing is reached through a link, also not through one
    // swapped in while the pass goes on (a run as root in other users' trees).
    const FileSystem::RootsScope roots(m_fs, {m_ctx.panes.folder(SyncWindow::Side::Left),
                                              m_ctx.panes.folder(SyncWindow::Side::Right), targetRoot});
    m_targetRoot = targetRoot;
    switch (m_ctx.state.RunMode) {
    case RunState::Normal:
        runNormal(sourceEntries, targetRoot);
        break;
    case RunState::Manual:
        replay();
        break;
    default:
        break;
    }
}

void SyncPass::runNormal(const std::vector<FileListEntry> &sourceEntries,
                         const QByteArray &targetRoot)
{
    const SyncOptions &o = m_ctx.options();
    m_filter.emplace(o);

    // A target folder that is not there yet is made first, with its missing parents,
    // as a folder step of its own (the run was refused where that would fill the wrong
    // volume). A test run lists it and goes on listing what would go into it.
    if (m_fs.canonicalPath(targetRoot).isEmpty() && m_fs.lastError() == ENOENT) {
        const SyncWindow::Side sourceSide = m_ctx.state.Phase == RunState::SyncRightToLeft
            ? SyncWindow::Side::Right : SyncWindow::Side::Left;
        WalkFolder(m_ctx.panes.folder(sourceSide), targetRoot, true, true);
        if (!o.Test && !m_fs.folderExists(targetRoot)) {
            m_filter.reset();
            return;
        }
    }

    // The target root by identity, so that a source tree holding it never walks into
    // it (a bind mount or a differently spelt path included).
    FileSystem::Info root;
    const QByteArray resolved = m_fs.canonicalPath(targetRoot);
    m_haveRootIdentity = !resolved.isEmpty()
                         && m_fs.info(resolved, root, FileSystem::WithoutAttributes)
                         && root.kind == FileSystem::Kind::Folder;
    m_rootDevice = root.device;
    m_rootInode = root.inode;

    // An empty list may be a source root that cannot be read: that is no success.
    if (sourceEntries.empty()) {
        const QByteArray sourceRoot = m_ctx.panes.folder(
            m_ctx.state.Phase == RunState::SyncRightToLeft ? SyncWindow::Side::Right : SyncWindow::Side::Left);
        if (QList<FileSystem::Entry> entries; !sourceRoot.isEmpty() && !m_fs.listFolder(sourceRoot, entries))
            folderUnreadable(sourceRoot, m_fs.lastError());
    }

    // While the walk lasts, entries are looked up inside their folders, not by path.
    m_fs.keepFoldersOpen(true);
    startLookahead(sourceEntries, targetRoot);
    for (const FileListEntry &entry : sourceEntries) {
        if (!m_ctx.running())
            break;
        m_ctx.window.processEvents();
        if (o.Selected && !entry.selected)
            continue;
        if (entry.path.isEmpty() || !entry.isFileSystem)
            continue;
        // The entry as it is now, not as the list saw it; unreadable counts as a file.
        const FileSystem::Kind kind = m_fs.kind(entry.path);
        if (m_ctx.isForeignEntry(FileSystem::parentPath(entry.path), targetRoot, FileSystem::fileName(entry.path),
                                 kind))
            continue;
        if (kind == FileSystem::Kind::Folder) {
            if (o.Folders)
                WalkFolder(entry.path, targetRoot, false, true);
        } else if (o.Files || o.Overwrite) {
            double bytes = 0;
            const FolderScanner::Item *ahead = nullptr;
            if (m_rootLook) {
                const qsizetype i = m_rootItems.value(entry.path, -1);
                ahead = i >= 0 ? &m_rootLook->items.at(i) : nullptr;
            }
            if (syncFile(entry.path, targetRoot, 0, true, kind, bytes, ahead))
                m_ctx.stats.BytesCopied += bytes;
        }
    }

    m_rootItems.clear();
    m_rootLook.reset();
    m_lookahead.reset();
    m_fs.keepFoldersOpen(false);
    m_filter.reset();
    m_haveRootIdentity = false;
}

void SyncPass::startLookahead(const std::vector<FileListEntry> &sourceEntries, const QByteArray &targetRoot)
{
    // Items held by the memory of a run in both directions must be passed over before
    // any copy: none is made ahead.
    if (m_ctx.threads <= 1 || sourceEntries.empty() || !m_ctx.heldPaths.isEmpty())
        return;
    const QByteArray sourceRoot = m_ctx.panes.folder(
        m_ctx.state.Phase == RunState::SyncRightToLeft ? SyncWindow::Side::Right : SyncWindow::Side::Left);
    const QByteArray source = m_fs.canonicalPath(sourceRoot);
    const QByteArray target = m_fs.canonicalPath(targetRoot);
    if (source.isEmpty() || target.isEmpty() || FileSystem::isAtOrBelow(source, target)
        || FileSystem::isAtOrBelow(target, source))
        return;
    // A mount inside the source may show the target (a bind mount) under another name.
    const QList<QByteArray> mounts = m_fs.mountPointsWithin(source);
    if (!mounts.isEmpty() || m_fs.lastError() != 0)
        return;
    std::unique_ptr<FolderScanner> scanner = m_fs.folderScanner();
    if (!scanner)
        return;
    m_lookahead = std::make_unique<Lookahead>(std::move(scanner), m_ctx.threads - 1, m_ctx.maxThreads - 1);
    const SyncOptions &o = m_ctx.options();
    // New files may be copied ahead where the walk is sure to copy every file seen
    // missing: below the first level only a file filter could pass one over.
    if (o.Files && !m_ctx.testMode() && !(m_filter && m_filter->filtersFiles(false))) {
        // Copies renamed from one target folder into another need the tree on one volume.
        const bool oneVolume = m_fs.mountPointsWithin(target).isEmpty() && m_fs.lastError() == 0;
        // Files of folders not entered yet only where the walk creates the missing ones.
        m_lookahead->enableCopies(copyDetails(), oneVolume, o.CreateFolders);
        // The files on the first level too, where neither a filter nor the selection
        // passes one over: the root is looked into here, for them.
        if (!o.Selected && !(m_filter && m_filter->filtersFiles(true))) {
            m_rootLook = m_lookahead->lookNow(sourceRoot, targetRoot);
            if (m_rootLook->error == 0) {
                for (qsizetype i = 0; i < m_rootLook->items.size(); ++i)
                    m_rootItems.insert(FileSystem::joinPath(sourceRoot, m_rootLook->items.at(i).entry.name), i);
                m_lookahead->copyAhead(*m_rootLook, sourceRoot, targetRoot);
            } else {
                m_rootLook.reset();
            }
        }
    }
    for (const FileListEntry &entry : sourceEntries) {
        if (entry.isFolder && entry.isFileSystem && !entry.path.isEmpty() && (!o.Selected || entry.selected)
            && !m_ctx.isVersionsFolder(entry.path))
            m_lookahead->announce(entry.path, FileSystem::joinPath(targetRoot, FileSystem::fileNameOf(entry.path)));
    }
}

void SyncPass::replay()
{
    m_ctx.replayTicked([](const ToDoRow &row) { return row.isSyncRow(); },
                       [this](const ToDoRow &row) {
                           if (row.actionCode < 0) {
                               WalkFolder(withoutSlash(row.sourcePath), row.targetFolder, true, true);
                               return;
                           }
                           double bytes = 0;
                           if (syncFile(row.sourcePath, withoutSlash(row.targetFolder), row.actionCode, true,
                                        FileSystem::Kind::None, bytes))
                               m_ctx.stats.BytesCopied += bytes;
                       });
}

void SyncPass::WalkFolder(const QByteArray &source, const QByteArray &target, bool createOnly,
                          bool topLevel)
{
    // The other side's root is not part of this side's content: passed over silently.
    if (!createOnly && (isTargetRoot(source) || m_ctx.isHeld(source)))
        return;

    RunStatistics &stats = m_ctx.stats;
    const SyncOptions &o = m_ctx.options();
    ++stats.FoldersExamined;
    m_ctx.status.showItem(source);
    m_ctx.status.showExamined();

    if (!createOnly && m_filter) {
        const auto attributes = [this, &source]() -> std::optional<quint32> {
            quint32 a = 0;
            return m_fs.attributes(source, a) ? std::optional<quint32>(a) : std::nullopt;
        };
        if (!m_filter->passesFolder(source, topLevel, attributes))
            return;
    }

    const QByteArray folder = createOnly ? withoutSlash(target)
                                         : FileSystem::joinPath(target, FileSystem::fileNameOf(source));

    bool exists = m_fs.folderExists(folder);
    if (!exists) {
        if (o.CreateFolders) {
            // After a stop nothing is created, listed or written here.
            if (m_ctx.running())
                exists = createFolder(source, folder, createOnly && source == target);
        } else {
            ++stats.FoldersNotCreated;
            m_lines.folderCreateRefused(folder);
        }
    }
    m_ctx.status.showSyncCounters();

    // A test run descends also where the folder does not exist yet, so that what the
    // real run would copy into it is listed.
    if (!createOnly && (o.Test || exists))
        walkEntries(source, folder);
}

bool SyncPass::createFolder(const QByteArray &source, const QByteArray &folder,
                            bool ownAttributes)
{
    RunStatistics &stats = m_ctx.stats;
    const SyncOptions &o = m_ctx.options();

    if (m_ctx.testMode()) {
        ++stats.FilesSynced;
        m_lines.folderCreateTest(folder);
        ToDoRow row;
        row.kind = RowKind::CreateFolder;
        row.sourcePath = withSlash(source);
        row.targetFolder = withSlash(folder);
        row.actionCode = -1;
        row.image = m_ctx.state.Phase;
        m_ctx.window.toDoList().append(std::move(row));
        return false;
    }

    if (!m_fs.createFolders(folder)) {
        const int error = m_fs.lastError();
        ++stats.FoldersNotCreated;
        const QString reason = m_fs.fileExists(folder) ? MessageTable::text(1047)
                                                       : FileSystem::errorText(error);
        m_lines.folderCreateFailed(folder, reason);
        return false;
    }

    ++stats.FoldersCreated;
    m_lines.folderCreated(folder);

    FileSystem::Info info;
    const bool known = m_fs.info(source, info, o.CopyAttributes ? FileSystem::WithAttributes
                                                                : FileSystem::WithoutAttributes);
    m_fs.setAttributes(folder, attributesForCopy(known, info.attributes));
    // The rwx bits are content: the new folder gets its source's, but always stays
    // open to its owner, or nothing could be copied into it.
    if (known && !ownAttributes && info.kind == FileSystem::Kind::Folder)
        m_fs.setPermissions(folder, (info.permissions & 0777) | 0700);
    return true;
}

void SyncPass::walkEntries(const QByteArray &source, const QByteArray &targetFolder)
{
    m_ctx.window.processEvents();
    // Looked into ahead by a worker: the same entries in the same order, each with what
    // was seen of it on both sides. A folder that could not be listed that way is
    // listed here, so that its error is this thread's.
    const std::shared_ptr<const FolderScanner::Look> look = m_lookahead ? m_lookahead->take(source) : nullptr;
    QList<FileSystem::Entry> entries;
    const bool ahead = look && look->error == 0;
    if (ahead)
        m_lookahead->copyAhead(*look, source, targetFolder);
    if (!ahead && !m_fs.listFolder(source, entries)) {
        folderUnreadable(source, m_fs.lastError());
        return;
    }

    const qsizetype count = ahead ? look->items.size() : entries.size();
    for (qsizetype i = 0; i < count; ++i) {
        const FileSystem::Entry &entry = ahead ? look->items.at(i).entry : entries.at(i);
        if (m_ctx.isForeignEntry(source, targetFolder, entry.name, entry.kind))
            continue;
        const QByteArray path = FileSystem::joinPath(source, entry.name);
        if (entry.kind == FileSystem::Kind::Folder) {
            WalkFolder(path, targetFolder, false, false);
        } else {
            double bytes = 0;
            if (syncFile(path, targetFolder, 0, false, entry.kind, bytes, ahead ? &look->items.at(i) : nullptr))
                m_ctx.stats.BytesCopied += bytes;
        }
        if (!m_ctx.running())
            break;
    }
}

void SyncPass::folderUnreadable(const QByteArray &folder, int error)
{
    // Its content is not synchronised: a failure, not a folder without content.
    ++m_ctx.stats.FilesFailed;
    m_lines.folderPassedOver(folder, FileSystem::errorText(error));
    m_ctx.status.showSyncCounters();
}

bool SyncPass::isTargetRoot(const QByteArray &folder)
{
    if (!m_haveRootIdentity)
        return false;
    FileSystem::Info info;
    return m_fs.info(folder, info, FileSystem::WithoutAttributes)
           && info.kind == FileSystem::Kind::Folder && info.device == m_rootDevice
           && info.inode == m_rootInode;
}

bool SyncPass::SyncFile(const QByteArray &file, const QByteArray &targetFolder, int manualAction,
                        bool topLevel)
{
    double bytes = 0;
    return syncFile(file, targetFolder, manualAction, topLevel, FileSystem::Kind::None, bytes);
}

bool SyncPass::syncFile(const QByteArray &file, const QByteArray &targetFolder, int manualAction,
                        bool topLevel, FileSystem::Kind kind, double &bytes, const FolderScanner::Item *ahead)
{
    RunStatistics &stats = m_ctx.stats;
    const SyncOptions &o = m_ctx.options();
    bytes = 0;

    ++stats.FilesExamined;
    m_ctx.state.CurrentFile = file;
    m_ctx.status.showItem(file);
    m_ctx.status.showExamined();

    if (manualAction == 0 && m_ctx.isHeld(file))
        return false;
    if (manualAction == 0 && m_filter) {
        const auto attributes = [this, &file]() -> std::optional<quint32> {
            quint32 a = 0;
            return m_fs.attributes(file, a) ? std::optional<quint32>(a) : std::nullopt;
        };
        if (!m_filter->passesFile(file, topLevel, attributes))
            return false;
    }

    m_ctx.window.processEvents();

    bool result = false;
    // A fifo, socket or device is never opened (a fifo would block the run, a device
    // never end); it is a failure only where a regular file would have been copied.
    const bool special = kind == FileSystem::Kind::Other;
    const QByteArray target = FileSystem::joinPath(targetFolder, FileSystem::fileNameOf(file));
    int action = 0;
    bool toCopy = false;
    bool confirmByCopy = false;
    const bool seen = manualAction == 0 && ahead && ahead->sourceError == 0
                      && (ahead->targetError == 0 || ahead->targetError == ENOENT);
    bool missingAhead = false;
    if (manualAction != 0) {
        action = manualAction;
        toCopy = true;
        if (!m_fs.folderExists(targetFolder))
            WalkFolder(targetFolder, targetFolder, true, true);
    } else if (seen && !(isFileLike(ahead->target.kind) ? o.Overwrite && newerAhead(*ahead) : o.Files)) {
        // Seen ahead: nothing to do (no line, no row, nothing counted but the look).
    } else if (seen && ahead->targetError == ENOENT && !special) {
        // Seen ahead: missing. The copy itself confirms it, never replacing what may
        // have come meanwhile; then it is decided afresh below. A test run writes
        // nothing that could change it, and lists it as seen (a test run into a new
        // folder would otherwise look for each file there once more).
        action = EntryLines::CreateAction;
        toCopy = true;
        missingAhead = true;
        if (o.Test)
            m_lines.fileCopyTest(action, file, targetFolder);
        else
            confirmByCopy = true;
    } else {
        decide(file, target, targetFolder, special, action, toCopy);
    }

    if (special) {
        if (toCopy && m_ctx.running()) {
            ++stats.FilesFailed;
            m_lines.entryPassedOver(file, MessageTable::text(NoRegularFileMessage));
        }
    } else if (toCopy && m_ctx.running()) {
        if (m_ctx.testMode()) {
            ++stats.FilesSynced;
            if (action == EntryLines::CreateAction)
                ++stats.FilesCreated;
            ToDoRow row;
            row.kind = action == EntryLines::CreateAction ? RowKind::CreateFile
                                                          : RowKind::UpdateFile;
            row.sourcePath = file;
            row.targetFolder = withSlash(targetFolder);
            row.actionCode = action;
            row.image = m_ctx.state.Phase;
            m_ctx.window.toDoList().append(std::move(row));
            bytes = missingAhead ? double(ahead->source.size) : FileSizeOf(file);
            result = true;
        } else {
            bool taken = false;
            result = copy(file, target, targetFolder, action, bytes, confirmByCopy, taken);
            if (taken) {
                decide(file, target, targetFolder, special, action, toCopy);
                if (toCopy && m_ctx.running())
                    result = copy(file, target, targetFolder, action, bytes, false, taken);
            }
        }
    }

    m_ctx.state.CurrentFile.clear();
    m_ctx.status.showFileProgress(0);
    m_ctx.status.showSyncCounters();
    return result;
}

void SyncPass::decide(const QByteArray &file, const QByteArray &target, const QByteArray &targetFolder,
                      bool special, int &action, bool &toCopy)
{
    const SyncOptions &o = m_ctx.options();
    FileSystem::Info existing;
    m_fs.info(target, existing, FileSystem::WithoutAttributes);
    if (isFileLike(existing.kind)) {
        if (o.Overwrite) {
            action = EntryLines::UpdateAction;
            toCopy = sourceIsNewer(file, existing.lastWriteTime);
        }
    } else if (o.Files) {
        // Also when a folder stands there: the copy then fails with its reason.
        action = EntryLines::CreateAction;
        toCopy = true;
    }
    if (toCopy && o.Test && !special)
        m_lines.fileCopyTest(action, file, targetFolder);
}

bool SyncPass::sourceIsNewer(const QByteArray &file, qint64 targetTime)
{
    FileSystem::Info source;
    // A source whose time cannot be read is not updated, and gets no line.
    if (!m_fs.info(file, source, FileSystem::WithoutAttributes)
        || source.kind == FileSystem::Kind::Folder)
        return false;
    return isNewer(source.lastWriteTime, targetTime);
}

bool SyncPass::newerAhead(const FolderScanner::Item &ahead) const
{
    return ahead.source.kind != FileSystem::Kind::Folder
           && isNewer(ahead.source.lastWriteTime, ahead.target.lastWriteTime);
}

bool SyncPass::isNewer(qint64 sourceTime, qint64 targetTime) const
{
    qint64 s = sourceTime;
    qint64 t = targetTime;
    const RunState &state = m_ctx.state;
    if (state.TargetIsFat && !state.SourceIsFat)
        RoundUpToFatTime(s);
    if (state.SourceIsFat && !state.TargetIsFat)
        RoundUpToFatTime(t);
    return CompareFileTimes(s, t, m_ctx.options().OneHour) > 0;
}

bool SyncPass::copy(const QByteArray &file, const QByteArray &target, const QByteArray &targetFolder, int action,
                    double &bytes, bool noReplace, bool &taken)
{
    taken = false;
    RunStatistics &stats = m_ctx.stats;
    RunState &state = m_ctx.state;

    // The old target is not touched before the copy is complete: the copy goes into
    // a temporary file that replaces it by rename, read-only or not. So a failed copy
    // leaves the old file with its data and attributes as they were.
    m_ctx.status.showFileProgress(0);
    state.CopyCancel = 0;
    const auto progress = [this](qint64 total, qint64 copied) {
        // An empty file has no percentage.
        if (total > 0) {
            const int percent = int(double(copied) / double(total) * 100.0);
            m_ctx.status.showFileProgress(percent);
            m_ctx.window.setTaskbarProgress(SyncWindow::TaskbarState::Normal, percent);
        }
        m_ctx.window.processEvents();
    };
    // The copy gets its attributes and time before it takes the target's name, from
    // the source as the copy finds it open: no look at the source beforehand.
    FileSystem::Info source;
    bool ok = false;
    int error = 0;
    bool done = false;
    QByteArray kept;
    if (!noReplace && !keepOldVersion(target, action, kept))
        return false;
    if (noReplace && m_lookahead) {
        // Perhaps copied ahead already: then it only takes its name now.
        UnnamedCopy ahead;
        int aheadError = 0;
        switch (m_lookahead->awaitCopy(file, progress, &state.CopyCancel, ahead, aheadError)) {
        case Lookahead::CopyOutcome::Copied:
            if (m_fs.linkUnnamedCopy(ahead, target)) {
                ok = done = true;
                source = ahead.source();
            } else if (m_fs.lastError() == EEXIST) {
                taken = true;
                return false;
            } else {
                // The walk's own copy says why (a full disk: with the space of the
                // copies ahead given back first).
                m_lookahead->stopCopies();
            }
            break;
        case Lookahead::CopyOutcome::Cancelled:
            error = ECANCELED;
            done = true;
            break;
        case Lookahead::CopyOutcome::NotCopied:
            if (FileSystem::isDiskFull(aheadError))
                m_lookahead->stopCopies();
            break;
        }
    }
    if (!done) {
        FileSystem::CopyDetails details = copyDetails();
        details.sourceSeen = &source;
        details.noReplace = noReplace;
        ok = m_fs.copyFile(file, target, progress, &state.CopyCancel, details);
        error = m_fs.lastError();
        // The disk is full perhaps only for the copies made ahead: they give their
        // space back, and the copy is tried once more, as with one thread.
        if (!ok && FileSystem::isDiskFull(error) && m_lookahead && m_lookahead->stopCopies()) {
            ok = m_fs.copyFile(file, target, progress, &state.CopyCancel, details);
            error = m_fs.lastError();
        }
        if (!ok && noReplace && error == EEXIST) {
            taken = true; // the caller decides again; nothing written, nothing said
            return false;
        }
    }

    if (ok) {
        bytes = source.kind != FileSystem::Kind::None ? double(source.size) : 0;
        ++stats.FilesSynced;
        if (action == EntryLines::CreateAction)
            ++stats.FilesCreated;
        m_lines.fileCopied(action, file, targetFolder);
        versionKept(target, kept);
        return true;
    }
    // The old target stayed where it was: its version goes again.
    VersionStore(m_fs, m_ctx.options().VersionsFolder, state.StartTime).discard(kept);

    const QString reason = m_fs.folderExists(target)       ? MessageTable::text(1048)
                           : error == FileSystem::VerifyFailed ? MessageTable::text(VerifyFailedMessage)
                                                               : FileSystem::errorText(error);
    ++stats.FilesFailed;
    m_lines.fileCopyFailed(action, file, reason);
    if (FileSystem::isDiskFull(error))
        stopForFullDisk();
    return false;
}

bool SyncPass::keepOldVersion(const QByteArray &target, int action, QByteArray &kept)
{
    const SyncOptions &o = m_ctx.options();
    if (!o.KeepVersions || action != EntryLines::UpdateAction)
        return true;
    VersionStore store(m_fs, o.VersionsFolder, m_ctx.state.StartTime);
    if (store.keepBeforeReplace(m_targetRoot, target, kept))
        return true;
    // Not kept, so not replaced: the old file is all there is of it. The run goes on,
    // also when the versions folder's disk is full.
    ++m_ctx.stats.FilesFailed;
    m_lines.versionFailed(target, false, FileSystem::errorText(store.lastError()));
    return false;
}

void SyncPass::versionKept(const QByteArray &target, const QByteArray &kept)
{
    if (kept.isEmpty())
        return;
    ++m_ctx.stats.VersionsKept;
    m_lines.versionKept(target, false,
                        VersionStore(m_fs, m_ctx.options().VersionsFolder, m_ctx.state.StartTime).runFolder(m_targetRoot));
}

void SyncPass::stopForFullDisk()
{
    m_lines.targetDiskFull();
    if (!m_ctx.state.BatchMode) {
        m_ctx.window.beep();
        m_ctx.window.showMessage(MessageTable::text(1022));
    }
    if (m_ctx.requestStop) {
        m_ctx.requestStop();
    } else {
        m_ctx.state.CopyCancel = 1;
        m_ctx.state.RunMode = RunState::Idle;
    }
}

double SyncPass::FileSizeOf(const QByteArray &path) const
{
    return double(m_fs.fileSize(path));
}

QString SyncPass::LastErrorText() const
{
    return m_fs.lastErrorText().trimmed();
}

int SyncPass::CompareFileTimes(qint64 &source, qint64 &target, bool oneHour)
{
    source = wholeSeconds(source) * OneSecond;
    target = wholeSeconds(target) * OneSecond;
    if (oneHour && (source + OneHourUnits == target || source - OneHourUnits == target))
        return 0;
    return source > target ? 1 : (source < target ? -1 : 0);
}

void SyncPass::RoundUpToFatTime(qint64 &time)
{
    const qint64 seconds = wholeSeconds(time);
    if (seconds % 2 != 0)
        time = (seconds + 1) * OneSecond;
}

FileSystem::CopyDetails SyncPass::copyDetails() const
{
    const SyncOptions &o = m_ctx.options();
    const RunState &state = m_ctx.state;
    FileSystem::CopyDetails details;
    details.attributes = attributesForCopy(false, 0);
    details.withSourceAttributes = o.CopyAttributes;
    details.verify = o.VerifyCopies;
    // Values, not this pass: workers copying ahead call it on their threads.
    const bool copyAttributes = o.CopyAttributes;
    const bool resetArchive = o.ResetArchive;
    const bool roundUp = state.TargetIsFat && !state.SourceIsFat;
    details.fromSource = [copyAttributes, resetArchive, roundUp](const FileSystem::Info &seen,
                                                                FileSystem::CopyDetails &own) {
        own.attributes = attributesForCopy(true, seen.attributes, copyAttributes, resetArchive);
        // FAT keeps even seconds only, and Linux cuts an odd one down: the copy would
        // look older than its source on every later run. The rounded-up time FAT keeps
        // exactly.
        if (roundUp) {
            qint64 time = seen.lastWriteTime;
            RoundUpToFatTime(time);
            own.lastWriteTime = time;
        }
    };
    return details;
}

quint32 SyncPass::attributesForCopy(bool known, quint32 sourceAttributes, bool copyAttributes, bool resetArchive)
{
    if (!known || !copyAttributes)
        return 0;
    return resetArchive ? sourceAttributes & ~quint32(FileSystem::Archive) : sourceAttributes;
}

quint32 SyncPass::attributesForCopy(bool known, quint32 sourceAttributes) const
{
    const SyncOptions &o = m_ctx.options();
    return attributesForCopy(known, sourceAttributes, o.CopyAttributes, o.ResetArchive);
}
