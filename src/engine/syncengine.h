#pragma once

#include "filelistentry.h"
#include "runcontext.h"
#include "runlock.h"
#include "runreport.h"
#include "syncdirection.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class FileSystem;
class SyncWindow;

// The run: every start and every stop request enters through RunSync. It checks and
// confirms, prepares the window, writes the frame of the protocol, runs the deletion
// pass and the sync passes in the order of the direction, and returns the window to
// its idle state (EndRun), after which the after-run action may follow.
//
// One thread: the passes pump the window's events between items, so a stop request
// (RunSync with the running button, as the stop button and Escape send it) arrives
// nested inside them. It sets RunMode 0 and CopyCancel, ends the run at once (EndRun),
// and the interrupted call writes "Abgebrochen" and the summary when it unwinds.
class SyncEngine
{
public:
    SyncEngine(SyncWindow &window, FileSystem &fs);
    SyncEngine(const SyncEngine &) = delete;
    SyncEngine &operator=(const SyncEngine &) = delete;

    // A start (sender = the sync button pressed; none only for the disk-full stop) or,
    // while a run is going on, a stop request. False only when the user declined to
    // stop. driveDynamic: the batch run's /D switch (shown in the batch header).
    bool RunSync(std::optional<SyncDirection> sender, bool driveDynamic = false);

    // Escape, the Exit button and the stop button while a run is going on: RunSync
    // with the running run's button. True when idle.
    bool requestStop();

    // The one-second timer: elapsed time and bytes in panel 5 while a run is going on.
    void Timer1Timer();

    // The protocol switch (NoProtokoll) has just been changed by the user (switching
    // off already confirmed). During a run this marks the protocol as incomplete and
    // writes the lines that say so; the run reads the switch afresh for every line.
    void protocolSwitchChanged(bool noProtokoll);

    // A RunSync call that has started a run has not returned yet (also while it is
    // unwinding after a stop, when the window already looks idle).
    bool runCallActive() const { return m_runCallActive; }

    RunContext &context() { return m_ctx; }
    RunState &state() { return m_ctx.state; }
    const RunStatistics &statistics() const { return m_ctx.stats; }

    // The error of the last failed save of the batch protocol file (empty: none).
    const QString &batchProtocolSaveError() const { return m_batchSaveError; }

private:
    RunReport report();
    void refuseRun(const QString &text);
    bool confirmRun(int direction);
    bool confirmed(int message);
    void prepare(SyncDirection sender, bool driveDynamic);
    bool runDeletionBlock(int direction, bool &passRan);
    void runSyncPasses(int direction, bool &passRan);
    void finishRun(int startRunMode);
    void EndRun();
    void saveBatchProtocol();

    bool isExistingFolder(const QByteArray &path);
    // A missing target folder the run may make (see SyncPass).
    bool mayCreateTarget(const QByteArray &path);
    bool isMountPoint(const QByteArray &path);
    QByteArray belowMountPoint(const QByteArray &path);
    static QString lastComponentUpper(const QByteArray &path);
    void restoreTrees();
    // The entries a sync pass walks: the pane's list, or with the memory of runs in
    // both directions the root folder as it is now.
    std::vector<FileListEntry> passEntries(SyncWindow::Side side);
    // The versions folders no walk may enter (KeepVersions), spelt below both roots.
    void setUpVersionFolders();
    // One run per folder pair: false when another run holds the pair and this one
    // gives up (the window's user, or a batch run after its waiting time).
    bool takeRunLock();
    // After a run that was not stopped: the limits of the versions folders written to.
    void pruneVersions();

    RunContext m_ctx;
    QByteArray m_leftPath;
    QByteArray m_rightPath;
    bool m_runCallActive = false;
    bool m_listRoots = false;
    RunLock m_runLock;
    QByteArrayList m_versionTargets; // target folders of the passes that ran
    QString m_batchSaveError;
};
