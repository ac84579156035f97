#pragma once

#include "filesystem.h"
#include "panesnapshot.h"
#include "runstate.h"
#include "runstatistics.h"
#include "statusdisplay.h"
#include "syncwindow.h"
#include "todorow.h"

#include <QSet>
#include <functional>

// What the steps of one run share: the window, the file system, the counters and
// the run state. It lives as long as the window; each run resets stats and state.
struct RunContext
{
    RunContext(SyncWindow &w, FileSystem &f) : window(w), fs(f), status(*this) {}
    RunContext(const RunContext &) = delete;
    RunContext &operator=(const RunContext &) = delete;

    SyncWindow &window;
    FileSystem &fs;
    RunStatistics stats;
    RunState state;
    StatusDisplay status;
    // The panes as the run found them at its start (RunSync takes it); every pass
    // reads its roots and lists from here, never from the window while it runs.
    PaneSnapshot panes;
    // A stop from inside the run without a question (a full target disk): the engine
    // sets it to RunSync without a sending button. Unset, the step stops the run itself
    // by setting RunMode 0 and CopyCancel.
    std::function<void()> requestStop;
    // Threads looking at the file system during a pass, the pass's own included: 1 is
    // the pass alone; more let workers look ahead into the next folders (Lookahead).
    // The program sets it (ORDOVIX_THREADS); results are the same either way.
    int threads = 1;
    // As many as there may be where looks wait for the disk (a share); at least threads.
    int maxThreads = 1;
    // Items the memory of a run in both directions has dealt with (a deletion carried
    // over, a conflict): the sync passes pass over them, also in a test run, where
    // they are still there. Full paths on either side; a folder holds its content.
    QSet<QByteArray> heldPaths;

    bool isHeld(const QByteArray &path) const;

    // A manual run's replay of one pass: the ticked rows `belongs` picks, in list order,
    // each selected while `carryOut` acts on it; the window acts between rows (a stop
    // ends the replay). Then those ticked rows go, done or failed, also the ones a stop
    // kept it from reaching.
    void replayTicked(const std::function<bool(const ToDoRow &)> &belongs,
                      const std::function<void(const ToDoRow &)> &carryOut);

    const SyncOptions &options() const { return window.options(); }
    bool running() const { return state.RunMode != RunState::Idle; }
    // Test mode applies to normal runs only; a manual run always acts.
    bool testMode() const;

    // An entry that belongs to neither tree, passed over by every walk without a word:
    // a temporary file of our copies (one left behind by an earlier run is removed on
    // the way, except in a test run) and the volume's trash folder in the root folder
    // of a mount, on either side. `folder` holds the entry; `otherFolder` is the
    // folder of the same place on the other side (it need not exist).
    bool isForeignEntry(const QByteArray &folder, const QByteArray &otherFolder, const QByteArray &name,
                        FileSystem::Kind kind);

    // The versions folders of this run (with KeepVersions), spelt as the walks spell
    // paths below either root: no entry of either tree, whatever the filters say.
    QByteArrayList versionFolders;
    bool isVersionsFolder(const QByteArray &path) const { return versionFolders.contains(path); }
    // `folder` holds a versions folder somewhere below it: it is never deleted whole.
    bool holdsVersionsFolder(const QByteArray &folder) const;
};
