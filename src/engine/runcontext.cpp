/*
 * Answers the per-entry questions the walks put to the shared run context: whether an entry lies
 * outside both trees, whether a path is under a held item, and whether a folder holds a versions
 * folder. It also replays the ticked to-do rows of a manual run.
 */
#include "runcontext.h"

#include "syncoptions.h"
#include "todolist.h"

bool RunContext::testMode() const
{
    return options().Test && state.RunMode == RunState::Normal;
}

bool RunContext::isForeignEntry(const QByteArray &folder, const QByteArray &otherFolder, const QByteArray &name,
                                FileSystem::Kind kind)
{
    // Also a source entry whose counterpart is the versions folder: never copied into it.
    if (!versionFolders.isEmpty()
        && (isVersionsFolder(FileSystem::joinPath(folder, name))
            || (!otherFolder.isEmpty() && isVersionsFolder(FileSystem::joinPath(otherFolder, name)))))
        return true;
    // Our own temporary file is skipped in every mode. Only outside test mode is a stale one
    // removed, judged against the run's start time, or against the current time when no start was
    // recorded.
    if ((kind == FileSystem::Kind::File || kind == FileSystem::Kind::Link) && fs.isOwnTemporary(name)) {
        if (!testMode()) {
            // Older than the run: no copy of this run made it.
            const QDateTime start = state.StartTime.isValid() ? state.StartTime : QDateTime::currentDateTime();
            fs.removeStaleTemporary(FileSystem::joinPath(folder, name), FileSystem::fileTimeFromDateTime(start));
        }
        return true;
    }
    return fs.isVolumeTrash(folder, name) || (!otherFolder.isEmpty() && fs.isVolumeTrash(otherFolder, name));
}

bool RunContext::isHeld(const QByteArray &path) const
{
    if (heldPaths.isEmpty())
        return false;
    // Climbs from the path through its parents and stops at the empty path or "/", so a held
    // folder also covers everything below it.
    for (QByteArray at = path; !at.isEmpty() && at != "/"; at = FileSystem::parentPath(at)) {
        if (heldPaths.contains(at))
            return true;
    }
    return false;
}

bool RunContext::holdsVersionsFolder(const QByteArray &folder) const
{
    for (const QByteArray &versions : versionFolders) {
        if (versions != folder && FileSystem::isAtOrBelow(versions, folder))
            return true;
    }
    return false;
}

void RunContext::replayTicked(const std::function<bool(const ToDoRow &)> &belongs,
                              const std::function<void(const ToDoRow &)> &carryOut)
{
    ToDoList &list = window.toDoList();
    list.setSelectedRow(-1);
    for (int i = 0; i < list.rowCount() && running(); ++i) {
        window.processEvents();
        // Pumping events may have removed rows, so the index is checked again before the row is
        // read.
        if (i >= list.rowCount())
            break;
        if (!list.isChecked(i))
            continue;
        const ToDoRow row = list.row(i); // the steps below may pump events
        if (!belongs(row))
            continue;
        list.setSelectedRow(i);
        carryOut(row);
    }
    // The same predicate picks what is removed, so rows a stop left unreached go as well.
    list.removeCheckedRows(belongs);
}
