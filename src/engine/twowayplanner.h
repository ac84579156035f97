#pragma once

#include "syncrecord.h"
#include "treesnapshot.h"

#include <QByteArray>
#include <QList>

// Compares both sides of a run in both directions with the state they agreed on last
// time and says what the memory has to do; the copies are left to the sync passes.
//
// - unchanged on one side, gone on the other: the deletion is carried over (a folder
//   as a whole only when nothing at or below it is new or changed on the side where
//   it is left; otherwise its unchanged items one by one, and the rest is copied back);
// - changed on both sides, or new on both with different content: a conflict;
// - anything else (changed on one side, deleted on one and changed on the other, new)
//   is today's business of the sync passes.
// Nothing counts as deleted where the other side could not be looked at or where the
// filters leave the item out on either side.
class TwoWayPlanner
{
public:
    // CopyBack: deleted on one side, changed on the other; the sync passes copy it
    // back, a test run lists it as such.
    enum class Action { DeleteLeft, DeleteRight, Conflict, CopyBack };
    struct Step
    {
        Action action = Action::Conflict;
        QByteArray path; // below the roots
        bool folder = false;
        bool leftNewer = false; // a conflict: the left version keeps the name; CopyBack: from the left
    };
    struct Plan
    {
        QList<Step> steps;
        // Recorded items that the carried-over deletions remove on each side.
        qsizetype removedLeft = 0;
        qsizetype removedRight = 0;
    };

    static Plan classify(const SyncRecord::Items &record, const TreeSnapshot &left, const TreeSnapshot &right,
                         bool oneHour);
    // What both sides agree on now: every item there on both sides with the same kind.
    static QList<SyncRecord::Item> agreed(const TreeSnapshot &left, const TreeSnapshot &right);
    // Two files with the same content as far as a run can tell: kind, size and time
    // (to the second; with oneHour also an hour apart).
    static bool sameContent(const TreeSnapshot::Item &a, const TreeSnapshot::Item &b, bool oneHour);
};
