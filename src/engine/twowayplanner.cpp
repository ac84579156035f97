/*
 * Decides what the two-way memory does for each path by comparing the two snapshots with the
 * record of the last agreed state. Paths from all three are merged, sorted and deduplicated, so a
 * folder is always reached before its content. A folder deleted as a whole hides its content from
 * later checks. changed() compares an item only with its own side of the record, and agreed()
 * builds the next record from items present on both sides with the same kind.
 */
#include "twowayplanner.h"

#include "syncpass.h"

#include <algorithm>

namespace {

using Kind = FileSystem::Kind;

bool changed(const TreeSnapshot::Item &now, Kind recordedKind, const SyncRecord::Side &was)
{
    // A change of kind always counts as a change. Folders are compared by kind alone, and files by
    // exact size and write time, without the one-hour tolerance.
    if (now.kind != recordedKind)
        return true;
    return now.kind != Kind::Folder && (now.size != was.size || now.lastWriteTime != was.lastWriteTime);
}

bool isAtOrBelow(const QByteArray &path, const QByteArray &folder)
{
    // The '/' check keeps "ab" from counting as below "a"; index folder.size() exists because path
    // is longer than folder.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// Everything at and below `path` on this side is as recorded, and nothing there is
// left out by the filters or unknown: it may go as a whole.
bool unchangedBelow(const SyncRecord::Items &record, const TreeSnapshot &side, const QByteArray &path, bool left)
{
    // Every item at or below the folder must be recorded and unchanged on this side; a single new
    // item keeps the folder.
    for (const QByteArray &item : side.itemsBelow(path)) {
        const auto it = record.constFind(item);
        if (it == record.cend() || changed(side.items.value(item), it->kind, left ? it->left : it->right))
            return false;
    }
    const auto below = [&path](const QByteArray &p) { return isAtOrBelow(p, path); };
    // A filtered-out or unlistable item below the folder may hold data the snapshot cannot see, so
    // the folder does not go as a whole.
    return std::none_of(side.excluded.cbegin(), side.excluded.cend(), below)
           && std::none_of(side.uncertain.cbegin(), side.uncertain.cend(), below);
}

qsizetype recordedBelow(const SyncRecord::Items &record, const QByteArray &path)
{
    qsizetype count = 0;
    // Counts the folder itself and every recorded item below it, so the guard sees the full size
    // of a whole-folder deletion.
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        count += isAtOrBelow(it.key(), path) ? 1 : 0;
    return count;
}

} // namespace

bool TwoWayPlanner::sameContent(const TreeSnapshot::Item &a, const TreeSnapshot::Item &b, bool oneHour)
{
    if (a.kind != b.kind || a.size != b.size)
        return false;
    qint64 ta = a.lastWriteTime;
    qint64 tb = b.lastWriteTime;
    return SyncPass::CompareFileTimes(ta, tb, oneHour) == 0;
}

TwoWayPlanner::Plan TwoWayPlanner::classify(const SyncRecord::Items &record, const TreeSnapshot &left,
                                            const TreeSnapshot &right, bool oneHour)
{
    QList<QByteArray> paths = record.keys();
    paths += left.items.keys();
    paths += right.items.keys();
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    Plan plan;
    QList<QByteArray> wholeFolders; // deleted as a whole: their content is dealt with
    for (const QByteArray &path : paths) {
        // A path below a folder already planned for deletion is skipped, since that deletion takes
        // it along.
        if (std::any_of(wholeFolders.cbegin(), wholeFolders.cend(),
                        [&path](const QByteArray &f) { return isAtOrBelow(path, f); }))
            continue;
        if (left.isExcluded(path) || right.isExcluded(path))
            continue;
        const auto l = left.items.constFind(path);
        const auto r = right.items.constFind(path);
        const bool inLeft = l != left.items.cend();
        const bool inRight = r != right.items.cend();
        const auto rec = record.constFind(path);

        if (inLeft && inRight) {
            // Folders present on both sides and files with the same content need nothing here.
            if (l->kind == Kind::Folder || r->kind == Kind::Folder || sameContent(*l, *r, oneHour))
                continue;
            // With no record the file is new on both sides with different content. With a record,
            // it is a conflict only if both sides changed; a change on one side is left to the
            // sync passes.
            const bool both = rec == record.cend()
                || (changed(*l, rec->kind, rec->left) && changed(*r, rec->kind, rec->right));
            if (both)
                plan.steps.append({Action::Conflict, path, false, l->lastWriteTime >= r->lastWriteTime});
            continue;
        }
        // Unrecorded on one side is a new item, and recorded but gone on both sides leaves nothing
        // to do.
        if (rec == record.cend() || inLeft == inRight)
            continue;
        // There on one side only, recorded: gone on the other, if that side could say so.
        const bool leftStays = inLeft;
        const TreeSnapshot &stays = leftStays ? left : right;
        const TreeSnapshot &gone = leftStays ? right : left;
        if (gone.isUncertain(path))
            continue;
        const TreeSnapshot::Item &item = leftStays ? *l : *r;
        const SyncRecord::Side &was = leftStays ? rec->left : rec->right;
        const bool folder = item.kind == Kind::Folder;
        // A folder stays if it was recorded as something else or holds anything new or changed;
        // its paths are still visited one by one. A changed file is copied back from the side that
        // kept it.
        if (folder ? rec->kind != Kind::Folder || !unchangedBelow(record, stays, path, leftStays)
                   : changed(item, rec->kind, was)) {
            // The change wins; a folder stays and its unchanged items go one by one.
            if (!folder)
                plan.steps.append({Action::CopyBack, path, false, leftStays});
            continue;
        }
        plan.steps.append({leftStays ? Action::DeleteLeft : Action::DeleteRight, path, folder, false});
        (leftStays ? plan.removedLeft : plan.removedRight) += folder ? recordedBelow(record, path) : 1;
        if (folder)
            wholeFolders.append(path);
    }
    return plan;
}

QList<SyncRecord::Item> TwoWayPlanner::agreed(const TreeSnapshot &left, const TreeSnapshot &right)
{
    QList<SyncRecord::Item> items;
    for (auto l = left.items.cbegin(); l != left.items.cend(); ++l) {
        const auto r = right.items.constFind(l.key());
        // Items on one side only, or of different kinds, are left out of the record, so the next
        // run treats them as new.
        if (r == right.items.cend() || r->kind != l->kind)
            continue;
        items.append({l.key(), l->kind, {l->size, l->lastWriteTime, l->inode, l->changeTime},
                      {r->size, r->lastWriteTime, r->inode, r->changeTime}});
    }
    return items;
}
