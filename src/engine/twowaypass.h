#pragma once

#include "entrylines.h"
#include "syncrecord.h"
#include "treesnapshot.h"
#include "twowayplanner.h"

#include <QByteArray>
#include <QDateTime>

struct RunContext;

// The memory of runs in both directions ("Löschungen und Konflikte erkennen"): before
// the sync passes it compares both sides with the record of the last complete run,
// carries deletions over (to the trash, never for good) and keeps both versions of a
// file changed on both sides; after them it records what both sides agree on, in one
// transaction, when the run went through without an error and was not stopped.
//
// What it deals with is held (RunContext::heldPaths) so that the sync passes do not
// undo it: in a test run, where the items are still there, and where an action failed.
// A large deletion (more than half of a side's recorded items, and more than 20) is
// asked about in the window and refused in a batch run; copying goes on either way.
class TwoWayPass
{
public:
    // Larger deletions than this many items, and than half of what a side had, are stopped.
    static constexpr qsizetype GuardMinimum = 20;

    TwoWayPass(RunContext &context, const QByteArray &leftRoot, const QByteArray &rightRoot,
               const QString &recordPath = {});

    // Whether the memory takes part in a run of this direction with the current options.
    static bool applies(const RunContext &context, int direction);

    // Before the sync passes of a normal run (a test run lists rows instead of acting,
    // also for the changes the sync passes copy back).
    void run(bool &passRan);
    // A manual run: carries out the ticked rows of the memory and removes them.
    void replay();
    // After the sync passes of a normal run that acted.
    void recordIfComplete();

    // "name (Konflikt links 2026-12-14 1030).ext": the name the older version of a
    // conflict takes beside the newer one; `fromLeft` says whose version it is.
    static QByteArray conflictName(const QByteArray &name, bool fromLeft, const QDateTime &when, int number = 1);

private:
    void writeHeader(bool &passRan);
    bool guardAllows(const TwoWayPlanner::Plan &plan, qsizetype recorded);
    void carryDeletion(const TwoWayPlanner::Step &step);
    void keepConflict(const TwoWayPlanner::Step &step);
    void listCopyBack(const TwoWayPlanner::Step &step);
    // Where a carried-over deletion takes the item: the trash; this is the one place
    // that chooses it. Never deleted for good.
    bool removeCarried(const QByteArray &path);
    // A free conflict name beside `olderFile`, free on both sides.
    QByteArray freeConflictPath(const QByteArray &olderFile, const QByteArray &newerFile, bool fromLeft);
    QByteArray fullPath(bool left, const QByteArray &relative) const;

    RunContext &m_ctx;
    FileSystem &m_fs;
    EntryLines m_lines;
    QByteArray m_leftRoot;
    QByteArray m_rightRoot;
    SyncRecord m_record;
    QByteArray m_leftKey;
    QByteArray m_rightKey;
    TreeSnapshot m_left;
    TreeSnapshot m_right;
    bool m_ran = false;
    bool m_failed = false; // an error of its own: the record stays as it was
};
