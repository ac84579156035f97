/*
 * Carries out the two-way memory around the sync passes of a run. run() loads the record for both
 * volume keys, snapshots both roots, lets TwoWayPlanner::classify turn them into steps, and then
 * handles each step: conflicts, copies back and, if the guard allows, deletions. In a test run
 * each step only becomes a to-do row, which replay() later carries out for the ticked rows. After
 * the sync passes, recordIfComplete() snapshots both sides again and saves what they agree on.
 * Paths held in RunContext::heldPaths keep the sync passes from undoing or repeating what was
 * dealt with here.
 */
#include "twowaypass.h"

#include "itemfilter.h"
#include "messagetable.h"
#include "protocolformat.h"
#include "runcontext.h"
#include "runreport.h"
#include "syncpass.h"
#include "todolist.h"

#include <QLocale>
#include <algorithm>
#include <cerrno>

namespace {

QString msg(int id)
{
    return MessageTable::text(id);
}

QByteArray withTrailingSlash(const QByteArray &path)
{
    return path.endsWith('/') ? path : path + '/';
}

QByteArray withoutTrailingSlash(const QByteArray &path)
{
    // Strips one trailing slash but leaves a lone "/" as it is, so the filesystem root keeps its
    // name.
    return path.size() > 1 && path.endsWith('/') ? path.chopped(1) : path;
}

} // namespace

TwoWayPass::TwoWayPass(RunContext &context, const QByteArray &leftRoot, const QByteArray &rightRoot,
                       const QString &recordPath)
    : m_ctx(context), m_fs(context.fs),
      m_lines(context.window.protocol(),
              ProtocolSwitch(context.state.BatchMode, [&context] { return context.options().NoProtokoll; })),
      m_leftRoot(leftRoot), m_rightRoot(rightRoot), m_record(recordPath)
{
}

bool TwoWayPass::applies(const RunContext &context, int direction)
{
    // The memory covers whole folders: a run of the selected items only leaves it out.
    const SyncOptions &o = context.options();
    // The memory takes part only in the both-ways direction, only with the two-way option on, and
    // never for a run of the selected items.
    return direction == int(SyncDirection::LeftToRightBack) && o.TwoWayMemory && !o.Selected;
}

QByteArray TwoWayPass::fullPath(bool left, const QByteArray &relative) const
{
    return FileSystem::joinPath(left ? m_leftRoot : m_rightRoot, relative);
}

QByteArray TwoWayPass::conflictName(const QByteArray &name, bool fromLeft, const QDateTime &when, int number)
{
    // A dot at index 0 or no dot at all puts the label at the end of the name, so ".profile"
    // becomes ".profile (label)" and not " (label).profile".
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        dot = name.size(); // no extension, or a hidden name such as ".profile"
    // The label is the side's message text plus the start time in the C locale, so the digits do
    // not change with the user's locale; for example, "notes.txt" with number 2 becomes "notes
    // (<text> <yyyy-MM-dd HHmm> 2).txt".
    QByteArray label = msg(fromLeft ? 1193 : 1194).toUtf8() + ' '
                       + QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd HHmm")).toUtf8();
    if (number > 1)
        label += ' ' + QByteArray::number(number);
    return name.left(dot) + " (" + label + ')' + name.mid(dot);
}

void TwoWayPass::writeHeader(bool &passRan)
{
    // Runs at most once per pass, no matter how many callers ask for the header.
    if (m_ran)
        return;
    m_ran = true;
    if (!m_lines.protocolSwitch().isOn())
        return;
    Protocol &p = m_ctx.window.protocol();
    // passRan says that an earlier pass already wrote a block, so a separator goes first; it is
    // set afterwards so that later passes add their own separator.
    if (passRan)
        p.add(RunReport::dashSeparator());
    p.add(msg(1195) + ProtocolFormat::path(m_leftRoot) + QLatin1String("  <->  ")
          + ProtocolFormat::path(m_rightRoot));
    p.add(QString());
    passRan = true;
}

void TwoWayPass::run(bool &passRan)
{
    // Held paths from any earlier run are cleared first, so only what this pass deals with is held
    // from the sync passes.
    m_ctx.heldPaths.clear();
    const ItemFilter filter(m_ctx.options());
    m_leftKey = m_fs.volumeKey(m_leftRoot);
    m_rightKey = m_fs.volumeKey(m_rightRoot);
    // A root that is not there (the right one may be made by the pass) has no record.
    if (m_leftKey.isEmpty() || m_rightKey.isEmpty())
        return;

    SyncRecord::Items record;
    const SyncRecord::Load loaded = m_record.load(m_leftKey, m_rightKey, record);
    if (loaded == SyncRecord::Load::Failed) {
        writeHeader(passRan);
        if (m_lines.protocolSwitch().isOn()) {
            Protocol &p = m_ctx.window.protocol();
            p.setColour(ProtocolColour::Red);
            p.add(MessageTable::format(1200, {m_record.errorText()}));
            p.setColour(ProtocolColour::Black);
        }
    }
    // Both Failed and NotFound end here: without a record, deletions and conflicts cannot be told
    // apart from new items.
    if (loaded != SyncRecord::Load::Found)
        return; // today's run; the record is written afterwards

    // The roots scope stays open until run() returns, so it covers the steps below as well as both
    // snapshots.
    const FileSystem::RootsScope roots(m_fs, {m_leftRoot, m_rightRoot});
    m_left.take(m_ctx, filter, m_leftRoot, m_rightRoot);
    m_right.take(m_ctx, filter, m_rightRoot, m_leftRoot);
    // A stop during either walk leaves half a snapshot, which must not be read as deletions.
    if (!m_ctx.running())
        return;
    const TwoWayPlanner::Plan plan = TwoWayPlanner::classify(record, m_left, m_right, m_ctx.options().OneHour);
    // A real run leaves the copies back to the sync passes: no block of its own for them.
    const bool acts = std::any_of(plan.steps.cbegin(), plan.steps.cend(), [this](const TwoWayPlanner::Step &s) {
        // In a real run, a plan made only of CopyBack steps returns without writing a header; in a
        // test run those steps still produce rows.
        return s.action != TwoWayPlanner::Action::CopyBack || m_ctx.testMode();
    });
    if (!acts)
        return;
    writeHeader(passRan);

    // The guard decides once for the whole plan. A refusal drops only the deletion steps;
    // conflicts and copies back are still handled.
    const bool deletionsAllowed = guardAllows(plan, record.size());
    for (const TwoWayPlanner::Step &step : plan.steps) {
        if (!m_ctx.running())
            break;
        // Events are processed between steps so the window stays responsive and a stop request is
        // seen by running().
        m_ctx.window.processEvents();
        if (step.action == TwoWayPlanner::Action::Conflict) {
            keepConflict(step);
        } else if (step.action == TwoWayPlanner::Action::CopyBack) {
            listCopyBack(step);
        } else if (deletionsAllowed) {
            carryDeletion(step);
        }
    }
    m_ctx.status.showSyncCounters();
    if (m_lines.protocolSwitch().isOn())
        m_ctx.window.protocol().add(QString());
}

bool TwoWayPass::guardAllows(const TwoWayPlanner::Plan &plan, qsizetype recorded)
{
    const qsizetype removed = std::max(plan.removedLeft, plan.removedRight);
    // Allowed when at most GuardMinimum items go, or at most half of the record. For example, with
    // 100 recorded, 50 removed passes (100 <= 100) and 51 is asked about. Test runs delete
    // nothing, so they always pass.
    if (removed <= GuardMinimum || removed * 2 <= recorded || m_ctx.testMode())
        return true;
    const QLocale locale;
    const QString count = locale.toString(removed);
    const QString total = locale.toString(recorded);
    // A batch run cannot ask. It refuses the deletions and sets m_failed, so recordIfComplete()
    // leaves the record as it was.
    if (m_ctx.state.BatchMode) {
        m_failed = true;
        if (m_lines.protocolSwitch().isOn()) {
            Protocol &p = m_ctx.window.protocol();
            p.setColour(ProtocolColour::Red);
            p.add(MessageTable::format(1197, {count, total}));
            p.setColour(ProtocolColour::Black);
        }
        return false;
    }
    QString first;
    int listed = 0;
    for (const TwoWayPlanner::Step &step : plan.steps) {
        if (step.action == TwoWayPlanner::Action::Conflict || step.action == TwoWayPlanner::Action::CopyBack)
            continue;
        // A DeleteLeft step removes the item on the left, so the path shown is built on that side.
        const QByteArray path = fullPath(step.action == TwoWayPlanner::Action::DeleteLeft, step.path);
        first += (step.folder ? ProtocolFormat::folderPath(path) : ProtocolFormat::path(path)) + QLatin1Char('\n');
        // Only the first ten deletion paths are listed in the question, followed by "...".
        if (++listed == 10) {
            first += QLatin1String("...\n");
            break;
        }
    }
    return m_ctx.window.ask(MessageTable::format(1196, {count, total, first}), SyncWindow::Buttons::YesNo)
           == SyncWindow::Button::Yes;
}

void TwoWayPass::listCopyBack(const TwoWayPlanner::Step &step)
{
    // A real run leaves the copy to the sync passes; a test run lists it as a row of
    // its own, so that it is not taken for a new file.
    if (!m_ctx.testMode())
        return;
    // leftNewer here names the side that still has the item. The copy goes from there into the
    // same place on the other side.
    const QByteArray source = fullPath(step.leftNewer, step.path);
    const QByteArray targetFolder = FileSystem::parentPath(fullPath(!step.leftNewer, step.path));
    // The source is held so that the sync passes do not act on it as well; the test row stands in
    // for their copy.
    m_ctx.heldPaths.insert(source);
    ++m_ctx.stats.FilesSynced;
    ++m_ctx.stats.FilesCreated;
    // The size comes from the snapshot of the side the copy is taken from.
    m_ctx.stats.BytesCopied += double((step.leftNewer ? m_left : m_right).items.value(step.path).size);
    m_lines.fileCopyTest(EntryLines::CreateAction, source, targetFolder);
    ToDoRow row;
    row.kind = RowKind::CopyBack;
    row.sourcePath = source;
    row.targetFolder = targetFolder;
    row.actionCode = EntryLines::CreateAction;
    row.image = ToDoRow::CopyBackImage;
    m_ctx.window.toDoList().append(std::move(row));
}

bool TwoWayPass::removeCarried(const QByteArray &path)
{
    return m_fs.moveToTrash(path);
}

void TwoWayPass::carryDeletion(const TwoWayPlanner::Step &step)
{
    const bool inLeft = step.action == TwoWayPlanner::Action::DeleteLeft;
    const QByteArray path = fullPath(inLeft, step.path);
    const TreeSnapshot::Item item = (inLeft ? m_left : m_right).items.value(step.path);
    RunStatistics &stats = m_ctx.stats;
    m_ctx.status.showItem(path);
    if (m_ctx.testMode()) {
        m_ctx.heldPaths.insert(path);
        ++stats.FilesSynced;
        stats.BytesDeleted += double(item.size);
        // The ternary only chooses between the two calls that log the test line.
        step.folder ? m_lines.folderDeleteTest(path) : m_lines.fileDeleteTest(path);
        ToDoRow row;
        row.kind = step.folder ? RowKind::CarryDeleteFolder : RowKind::CarryDeleteFile;
        // Folder rows carry a trailing slash and action code -1; replay() strips the slash again
        // with withoutTrailingSlash.
        row.sourcePath = step.folder ? withTrailingSlash(path) : path;
        row.actionCode = step.folder ? -1 : EntryLines::DeleteAction;
        row.image = inLeft ? ToDoRow::CarryDeleteLeft : ToDoRow::CarryDeleteRight;
        m_ctx.window.toDoList().append(std::move(row));
        return;
    }
    // Folder deletions add no bytes, since the snapshot holds no total for a folder's content.
    if (removeCarried(path)) {
        if (step.folder) {
            ++stats.FoldersDeleted;
            m_lines.folderDeleted(path);
        } else {
            ++stats.FilesDeleted;
            stats.BytesDeleted += double(item.size);
            m_lines.fileDeleted(path);
        }
    } else {
        // Kept where it is, and not copied back either: the next run decides again.
        m_ctx.heldPaths.insert(path);
        const QString reason = m_fs.lastErrorText();
        if (step.folder) {
            ++stats.FoldersNotDeleted;
            m_lines.folderDeleteFailed(path, reason);
        } else {
            ++stats.FilesNotDeleted;
            m_lines.fileDeleteFailed(path, reason);
        }
    }
    m_ctx.status.showSyncCounters();
}

// Takes the first numbered name that is free both beside the older file and beside the newer one,
// because the older version is later copied next to the newer one as well.
QByteArray TwoWayPass::freeConflictPath(const QByteArray &olderFile, const QByteArray &newerFile, bool fromLeft)
{
    const QByteArray name = FileSystem::fileName(olderFile);
    // The run's start time is used when it is known, so that every conflict of one run carries the
    // same time.
    const QDateTime when = m_ctx.state.StartTime.isValid() ? m_ctx.state.StartTime : QDateTime::currentDateTime();
    for (int number = 1;; ++number) {
        const QByteArray candidate = conflictName(name, fromLeft, when, number);
        const QByteArray here = FileSystem::joinPath(FileSystem::parentPath(olderFile), candidate);
        const QByteArray there = FileSystem::joinPath(FileSystem::parentPath(newerFile), candidate);
        // A place counts as free only when the lookup found nothing and failed with ENOENT; any
        // other error counts as taken.
        const bool free = m_fs.kind(here) == FileSystem::Kind::None && m_fs.lastError() == ENOENT
                          && m_fs.kind(there) == FileSystem::Kind::None && m_fs.lastError() == ENOENT;
        // The search ends at number 100 and returns that candidate.
        if (free || number >= 100)
            return here;
    }
}

void TwoWayPass::keepConflict(const TwoWayPlanner::Step &step)
{
    // Equal times made the left version the newer one in the planner, so the right version then
    // steps aside.
    const QByteArray older = fullPath(!step.leftNewer, step.path);
    const QByteArray newer = fullPath(step.leftNewer, step.path);
    const QByteArray aside = freeConflictPath(older, newer, !step.leftNewer);
    RunStatistics &stats = m_ctx.stats;
    m_ctx.status.showItem(older);
    ++stats.Conflicts;
    if (m_ctx.testMode()) {
        // Both versions are held, so that the sync passes do not overwrite the older one with the
        // newer in a test run.
        m_ctx.heldPaths.insert(older);
        m_ctx.heldPaths.insert(newer);
        ++stats.FilesSynced;
        m_lines.conflictTest(older, FileSystem::fileName(aside));
        ToDoRow row;
        row.kind = RowKind::Conflict;
        row.sourcePath = older;
        row.targetFolder = newer;
        row.actionCode = EntryLines::ConflictAction;
        row.image = ToDoRow::ConflictImage;
        m_ctx.window.toDoList().append(std::move(row));
        return;
    }
    // The older version steps aside under its conflict name; the sync passes then copy
    // the newer one to its place and the older one beside the newer.
    if (m_fs.renameEntry(older, aside)) {
        m_lines.conflictKept(older, FileSystem::fileName(aside));
    } else {
        // On failure both versions are held, so neither side gets overwritten and the next run
        // sees the conflict again.
        m_ctx.heldPaths.insert(older);
        m_ctx.heldPaths.insert(newer);
        ++stats.FilesFailed;
        m_lines.conflictFailed(older, m_fs.lastErrorText());
    }
    m_ctx.status.showSyncCounters();
}

void TwoWayPass::replay()
{
    // The first callback chooses the rows of this pass; the second carries out each ticked one.
    m_ctx.replayTicked([](const ToDoRow &row) { return row.isTwoWayRow(); }, [this](const ToDoRow &row) {
        RunStatistics &stats = m_ctx.stats;
        if (row.kind == RowKind::CopyBack) {
            SyncPass copies(m_ctx);
            if (copies.SyncFile(row.sourcePath, row.targetFolder, row.actionCode, true))
                stats.BytesCopied += copies.FileSizeOf(row.sourcePath);
        } else if (row.kind == RowKind::Conflict) {
            const QByteArray &older = row.sourcePath;
            const QByteArray &newer = row.targetFolder;
            // A conflict row stores only full paths, so the side of the older version is found
            // again from the left root.
            const bool olderLeft = FileSystem::isAtOrBelow(older, m_leftRoot);
            const QByteArray aside = freeConflictPath(older, newer, olderLeft);
            ++stats.Conflicts;
            // If the rename fails, nothing is copied, so neither version is lost.
            if (!m_fs.renameEntry(older, aside)) {
                ++stats.FilesFailed;
                m_lines.conflictFailed(older, m_fs.lastErrorText());
                return;
            }
            m_lines.conflictKept(older, FileSystem::fileName(aside));
            SyncPass copies(m_ctx);
            const int create = EntryLines::CreateAction;
            // The newer version goes into the older one's folder, and the renamed older one goes
            // beside the newer one. Both copies use the create action with its last argument set
            // to true.
            if (copies.SyncFile(newer, FileSystem::parentPath(older), create, true))
                stats.BytesCopied += copies.FileSizeOf(newer);
            if (copies.SyncFile(aside, FileSystem::parentPath(newer), create, true))
                stats.BytesCopied += copies.FileSizeOf(aside);
        } else {
            const bool folder = row.kind == RowKind::CarryDeleteFolder;
            const QByteArray path = withoutTrailingSlash(row.sourcePath);
            // A file's size is read before it goes to the trash, since it cannot be read
            // afterwards; folders count zero.
            const double size = folder ? 0 : double(m_fs.fileSize(path));
            if (removeCarried(path)) {
                ++(folder ? stats.FoldersDeleted : stats.FilesDeleted);
                stats.BytesDeleted += size;
                folder ? m_lines.folderDeleted(path) : m_lines.fileDeleted(path);
            } else {
                const QString reason = m_fs.lastErrorText();
                ++(folder ? stats.FoldersNotDeleted : stats.FilesNotDeleted);
                folder ? m_lines.folderDeleteFailed(path, reason) : m_lines.fileDeleteFailed(path, reason);
            }
        }
        m_ctx.status.showSyncCounters();
    });
}

void TwoWayPass::recordIfComplete()
{
    const RunStatistics &s = m_ctx.stats;
    // The record is written only after a normal, real run that was not stopped, had no failure of
    // its own and had no failed file or folder action.
    if (!m_ctx.running() || m_ctx.state.RunMode != RunState::Normal || m_ctx.testMode() || m_failed
        || s.FilesFailed != 0 || s.FoldersNotCreated != 0 || s.FilesNotDeleted != 0 || s.FoldersNotDeleted != 0)
        return;
    // The volume keys are read again, since a root missing before the sync passes may exist now.
    m_leftKey = m_fs.volumeKey(m_leftRoot);
    m_rightKey = m_fs.volumeKey(m_rightRoot);
    if (m_leftKey.isEmpty() || m_rightKey.isEmpty())
        return;
    const ItemFilter filter(m_ctx.options());
    {
        const FileSystem::RootsScope roots(m_fs, {m_leftRoot, m_rightRoot});
        m_left.take(m_ctx, filter, m_leftRoot, m_rightRoot);
        m_right.take(m_ctx, filter, m_rightRoot, m_leftRoot);
    }
    // Only a whole look at both sides is a state they agreed on.
    if (!m_ctx.running() || !m_left.failures.isEmpty() || !m_right.failures.isEmpty()
        || !m_left.uncertain.isEmpty() || !m_right.uncertain.isEmpty())
        return;
    // A failed save is only reported. The old record stays, and the next run compares against it.
    if (!m_record.save(m_leftKey, m_rightKey, TwoWayPlanner::agreed(m_left, m_right))
        && m_lines.protocolSwitch().isOn()) {
        Protocol &p = m_ctx.window.protocol();
        p.setColour(ProtocolColour::Red);
        p.add(MessageTable::format(1199, {m_record.errorText()}));
        p.setColour(ProtocolColour::Black);
    }
}
