#include "syncengine.h"

#include "deletionpass.h"
#include "entrylines.h"
#include "filesystem.h"
#include "logfile.h"
#include "messagetable.h"
#include "protocolfile.h"
#include "protocolswitch.h"
#include "runreport.h"
#include "syncoptions.h"
#include "syncpass.h"
#include "todolist.h"
#include "twowaypass.h"
#include "versionstore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <exception>

namespace {

using Side = SyncWindow::Side;

constexpr int TrashRefusedMessage = 1150; // a source or target at or inside a trash

QString msg(int id)
{
    return MessageTable::text(id);
}

// The flag that marks a RunSync call with a run on the stack; cleared on every way out.
class RunCallGuard
{
public:
    explicit RunCallGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunCallGuard() { m_flag = false; }
    RunCallGuard(const RunCallGuard &) = delete;
    RunCallGuard &operator=(const RunCallGuard &) = delete;

private:
    bool &m_flag;
};

} // namespace

SyncEngine::SyncEngine(SyncWindow &window, FileSystem &fs) : m_ctx(window, fs)
{
    // The full target disk stops the run as a stop request without a button does.
    m_ctx.requestStop = [this] { RunSync(std::nullopt); };
}

RunReport SyncEngine::report()
{
    SyncWindow &w = m_ctx.window;
    return RunReport(w.protocol(), ProtocolSwitch(m_ctx.state.BatchMode, [&w] {
                         return w.options().NoProtokoll;
                     }));
}

bool SyncEngine::RunSync(std::optional<SyncDirection> sender, bool driveDynamic)
{
    RunState &st = m_ctx.state;
    SyncWindow &w = m_ctx.window;

    // A request while a run is going on is a stop request.
    if (!st.BatchMode && st.RunMode != RunState::Idle && sender) {
        if (w.ask(msg(1014), SyncWindow::Buttons::YesNo) != SyncWindow::Button::Yes) {
            w.setSyncButtonChecked(*sender, true); // the click unchecked the running button
            return false;
        }
        st.CopyCancel = 1; // aborts the copy in progress
    }
    if (st.RunMode != RunState::Idle || !sender) {
        EndRun();
        return true;
    }
    // The window looks idle while a stopped run unwinds; no new run before it returned.
    if (m_runCallActive) {
        w.setSyncButtonChecked(*sender, false);
        return true;
    }

    const RunCallGuard guard(m_runCallActive);
    const int direction = int(*sender);

    w.protocol().clear();
    // Folders and selections once, for every check and pass of this run: the panes
    // stay usable for browsing while it goes on.
    m_ctx.panes = PaneSnapshot::take(w);
    m_leftPath = m_ctx.panes.folder(Side::Left);
    m_rightPath = m_ctx.panes.folder(Side::Right);

    // The same folder on both sides (also both without a path) is no run; nor is a
    // side without an existing folder, whose target paths would land outside any tree
    // ("" + "/name" is in the root folder; an unmounted volume's empty mount point).
    // Only the first pass's target may be missing: the pass then makes it.
    const bool rightToLeft = direction == int(SyncDirection::RightToLeft);
    const QByteArray &source = rightToLeft ? m_rightPath : m_leftPath;
    const QByteArray &target = rightToLeft ? m_leftPath : m_rightPath;
    const int refusal = m_ctx.fs.sameFolder(m_leftPath, m_rightPath) ? 1032
        : !isExistingFolder(source) || !(isExistingFolder(target) || mayCreateTarget(target)) ? 1113
        : 0;
    if (refusal != 0) {
        refuseRun(msg(refusal));
        w.setSyncButtonChecked(*sender, false);
        return true;
    }
    // A trash keeps its items and their restore records side by side: a mirror
    // deletion or a copy inside it would break them.
    for (const QByteArray &folder : {m_leftPath, m_rightPath}) {
        if (const QByteArray trash = m_ctx.fs.trashHolding(folder); !trash.isEmpty()) {
            refuseRun(MessageTable::format(TrashRefusedMessage, {QFile::decodeName(folder)}));
            w.setSyncButtonChecked(*sender, false);
            return true;
        }
    }
    if (!st.BatchMode && !confirmRun(direction)) {
        w.setSyncButtonChecked(*sender, false);
        return true;
    }

    prepare(*sender, driveDynamic);
    const int startRunMode = st.RunMode;
    bool passRan = false;
    std::optional<TwoWayPass> twoWay;
    if (TwoWayPass::applies(m_ctx, direction))
        twoWay.emplace(m_ctx, m_leftPath, m_rightPath);
    m_listRoots = twoWay.has_value();
    try {
        bool goOn = takeRunLock();
        if (goOn && w.options().Delete && !st.BatchMode)
            goOn = runDeletionBlock(direction, passRan);
        if (goOn) {
            if (twoWay && st.RunMode == RunState::Manual)
                twoWay->replay();
            else if (twoWay)
                twoWay->run(passRan);
            runSyncPasses(direction, passRan);
            if (twoWay)
                twoWay->recordIfComplete();
        }
        pruneVersions();
    } catch (const std::exception &e) {
        // A failure inside the passes ends them; the run is closed as usual.
        qWarning("Ordovix: run ended by an exception: %s", e.what());
    }
    m_ctx.heldPaths.clear();
    finishRun(startRunMode);
    m_runLock.unlock();
    m_ctx.versionFolders.clear();
    m_runCallActive = false;
    EndRun();
    return true;
}

bool SyncEngine::requestStop()
{
    const RunState &st = m_ctx.state;
    if (st.RunMode == RunState::Idle)
        return true;
    return RunSync(st.RunButton.value_or(SyncDirection::LeftToRight));
}

void SyncEngine::refuseRun(const QString &text)
{
    SyncWindow &w = m_ctx.window;
    if (m_ctx.state.BatchMode) {
        w.protocol().add(text);
        saveBatchProtocol();
    } else {
        w.ask(text, SyncWindow::Buttons::Ok);
    }
}

bool SyncEngine::isExistingFolder(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray canonical = m_ctx.fs.canonicalPath(path); // the folder may be named by a link
    return !canonical.isEmpty() && m_ctx.fs.folderExists(canonical);
}

bool SyncEngine::mayCreateTarget(const QByteArray &path)
{
    // Missing somewhere on its way (not a file in its place), absolute, not where an
    // absent volume belongs, so that a backup to a USB disk that is not plugged in
    // never fills the system disk.
    FileSystem &fs = m_ctx.fs;
    return m_ctx.window.options().CreateFolders && path.startsWith('/') && fs.canonicalPath(path).isEmpty()
        && fs.lastError() == ENOENT && !fs.liesOnAbsentVolume(path);
}

bool SyncEngine::confirmRun(int direction)
{
    SyncWindow &w = m_ctx.window;
    const SyncOptions &o = w.options();
    const bool manualPage = w.isManualPageShown();

    // A manual run acts for real whatever Test says, so it is warned like a real run.
    const bool actsForReal = !o.Test || manualPage;
    if (o.Delete && !o.RecycleBin && !o.effectiveDeleteToVersions() && actsForReal && direction != int(SyncDirection::LeftToRightBack)) {
        w.beep();
        if (!confirmed(1058))
            return false;
    }

    if (!o.Selected && !manualPage) {
        QList<QByteArray> sources;
        if (direction != int(SyncDirection::RightToLeft))
            sources.append(m_leftPath);
        if (direction != int(SyncDirection::LeftToRight))
            sources.append(m_rightPath);
        for (const QByteArray &source : sources) {
            if (isMountPoint(source)) {
                if (!confirmed(1005))
                    return false;
                break;
            }
        }
    }

    if (o.AskLast && m_leftPath.contains('/') && m_rightPath.contains('/')
        && lastComponentUpper(m_leftPath) != lastComponentUpper(m_rightPath)) {
        if (!confirmed(1079))
            return false;
    }

    if (o.AskFull) {
        const QString left = QFile::decodeName(belowMountPoint(m_leftPath)).toUpper();
        const QString right = QFile::decodeName(belowMountPoint(m_rightPath)).toUpper();
        if (left != right && !confirmed(1080))
            return false;
    }
    return true;
}

bool SyncEngine::confirmed(int message)
{
    return m_ctx.window.ask(msg(message), SyncWindow::Buttons::YesAbort) == SyncWindow::Button::Yes;
}

bool SyncEngine::isMountPoint(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray mount = m_ctx.fs.mountPoint(path);
    return !mount.isEmpty() && mount == m_ctx.fs.canonicalPath(path);
}

QByteArray SyncEngine::belowMountPoint(const QByteArray &path)
{
    if (path.isEmpty())
        return path;
    const QByteArray canonical = m_ctx.fs.canonicalPath(path);
    const QByteArray mount = m_ctx.fs.mountPoint(path);
    if (canonical.isEmpty() || mount.isEmpty() || !canonical.startsWith(mount))
        return path;
    QByteArray below = canonical.mid(mount.size());
    if (!below.startsWith('/'))
        below.prepend('/');
    return below;
}

QString SyncEngine::lastComponentUpper(const QByteArray &path)
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)).toUpper();
}

void SyncEngine::prepare(SyncDirection sender, bool driveDynamic)
{
    SyncWindow &w = m_ctx.window;
    RunState &st = m_ctx.state;

    st.ProtocolInterrupted = false;
    st.Deleting = false;
    m_ctx.stats = RunStatistics();
    st.CopyCancel = 0;
    st.CurrentFile.clear();
    m_ctx.heldPaths.clear();

    const bool manual = w.isManualPageShown();
    st.RunMode = manual ? RunState::Manual : RunState::Normal;
    if (!manual) {
        // A normal run discards the results of the last test run.
        w.showManualTab(false);
        w.toDoList().clear();
    }

    st.RunButton = sender;
    w.setControlsForRun(SyncWindow::ControlState::Running, sender);

    const QString none = StatusDisplay::pair(0, 0);
    w.setStatusText(0, QString());
    w.setFileProgress(0);
    w.setStatusText(2, none);
    w.setStatusText(3, none);
    w.setStatusText(4, none);
    w.setStatusText(5, QString());

    st.StartTime = QDateTime::currentDateTime();
    report().writeHeader(w.options(), st, driveDynamic);

    w.processEvents();
    Timer1Timer();
    w.startTimer();
    m_versionTargets.clear();
    setUpVersionFolders();
}

void SyncEngine::setUpVersionFolders()
{
    m_ctx.versionFolders.clear();
    const SyncOptions &o = m_ctx.window.options();
    if (!o.KeepVersions)
        return;
    FileSystem &fs = m_ctx.fs;
    // A path resolved as far as it exists, the rest appended: the folder may not be
    // there yet.
    const auto resolved = [&fs](const QByteArray &path) {
        QByteArray existing = path;
        QByteArray rest;
        while (!existing.isEmpty()) {
            const QByteArray canonical = fs.canonicalPath(existing);
            if (!canonical.isEmpty())
                return rest.isEmpty() ? canonical : FileSystem::joinPath(canonical, rest);
            if (existing == "/")
                break;
            const QByteArray name = FileSystem::fileName(existing);
            rest = rest.isEmpty() ? name : name + '/' + rest;
            existing = FileSystem::parentPath(existing);
        }
        return QByteArray();
    };
    const auto add = [this](const QByteArray &path) {
        if (!path.isEmpty() && !m_ctx.versionFolders.contains(path))
            m_ctx.versionFolders.append(path);
    };
    for (const QByteArray &root : {m_leftPath, m_rightPath}) {
        if (root.isEmpty())
            continue;
        const QByteArray folder = VersionStore::versionsFolder(o.VersionsFolder, root);
        add(folder);
        // A folder of the user's choice inside a tree, as the walk below that root
        // spells it (the root may be named through a link).
        const QByteArray real = resolved(folder);
        const QByteArray realRoot = fs.canonicalPath(root);
        if (!real.isEmpty() && !realRoot.isEmpty() && real != realRoot && FileSystem::isAtOrBelow(real, realRoot)) {
            const QByteArray below = real.mid(realRoot == "/" ? 1 : realRoot.size() + 1);
            add(FileSystem::joinPath(root, below));
            add(real);
        }
    }
}

bool SyncEngine::takeRunLock()
{
    SyncWindow &w = m_ctx.window;
    RunState &st = m_ctx.state;
    const QByteArrayList roots{m_leftPath, m_rightPath};
    if (m_runLock.tryLock(roots))
        return true;
    const auto retry = [&](qint64 limitMs) {
        QElapsedTimer waited;
        waited.start();
        while (m_ctx.running() && (limitMs < 0 || waited.elapsed() < limitMs)) {
            w.processEvents();
            QThread::msleep(100);
            if (m_runLock.tryLock(roots))
                return true;
        }
        return false;
    };
    bool locked = false;
    if (st.BatchMode) {
        const int seconds = RunLock::batchWaitSeconds();
        locked = retry(qint64(seconds) * 1000);
        if (!locked) {
            Protocol &p = w.protocol();
            p.setAttributes(ProtocolColour::Red, ProtocolStyle::Bold);
            p.add(MessageTable::format(1175, {QString::number(seconds)}));
            p.setAttributes(ProtocolColour::Black, ProtocolStyle::Plain);
        }
    } else if (w.ask(msg(1173), SyncWindow::Buttons::YesNo) == SyncWindow::Button::Yes) {
        // The stop button (or Escape) cancels the waiting.
        w.setStatusText(0, msg(1174));
        locked = retry(-1);
        w.setStatusText(0, QString());
    }
    if (!locked)
        st.RunMode = RunState::Idle; // nothing touched: the run ends as stopped
    return locked;
}

void SyncEngine::pruneVersions()
{
    const SyncOptions &o = m_ctx.window.options();
    if (!o.KeepVersions || !m_ctx.running() || m_ctx.testMode() || (o.VersionsDays <= 0 && o.VersionsRuns <= 0))
        return;
    EntryLines lines(m_ctx.window.protocol(), ProtocolSwitch(m_ctx.state.BatchMode, [this] {
                         return m_ctx.window.options().NoProtokoll;
                     }));
    VersionStore store(m_ctx.fs, o.VersionsFolder, m_ctx.state.StartTime);
    QByteArrayList done;
    for (const QByteArray &target : std::as_const(m_versionTargets)) {
        const QByteArray folder = VersionStore::versionsFolder(o.VersionsFolder, target);
        if (done.contains(folder))
            continue;
        done.append(folder);
        for (const VersionStore::Pruned &pruned :
             store.prune(folder, o.VersionsDays, o.VersionsRuns, QDateTime::currentDateTime())) {
            if (pruned.error == 0)
                lines.versionsPruned(pruned.runFolder);
            else
                lines.versionsPruneFailed(pruned.runFolder, FileSystem::errorText(pruned.error));
        }
    }
}

bool SyncEngine::runDeletionBlock(int direction, bool &passRan)
{
    SyncWindow &w = m_ctx.window;
    RunState &st = m_ctx.state;
    const SyncOptions &o = w.options();

    st.Deleting = true;
    // One-way runs clean their target side: what the source side lacks goes.
    const auto deleteIn = [&](Side target, Side source, const QByteArray &targetPath,
                              const QByteArray &sourcePath, int phase) {
        report().writeDeletionHeader(passRan, targetPath);
        st.Phase = phase;
        DeletionPass(m_ctx).run(m_ctx.panes.list(target), m_ctx.panes.list(source), sourcePath);
        m_versionTargets.append(targetPath);
        report().writeDeletionClosing();
        passRan = true;
        restoreTrees();
    };
    if (direction == int(SyncDirection::LeftToRight))
        deleteIn(Side::Right, Side::Left, m_rightPath, m_leftPath, RunState::DeleteRight);
    else if (direction == int(SyncDirection::RightToLeft))
        deleteIn(Side::Left, Side::Right, m_leftPath, m_rightPath, RunState::DeleteLeft);
    // Left to right and back deletes nothing, but the sound and the pause still apply.

    const qint32 deletionTotal = m_ctx.stats.deletionTotal();
    w.playDeletionSound(deletionTotal, o.effectiveStopAfterDel());
    m_ctx.status.showElapsedAndBytes(m_ctx.stats.BytesDeleted);

    bool goOn = true;
    // After a stop there is nothing left to go on with, so nothing is asked.
    if (st.RunMode != RunState::Idle
        && ((o.effectiveStopAfterDel() && deletionTotal >= 1) || o.effectiveStopAfterDelEver())) {
        goOn = w.ask(msg(1070), SyncWindow::Buttons::YesNo) == SyncWindow::Button::Yes;
    }
    st.Deleting = false;
    if (!goOn) {
        st.RunMode = RunState::Idle;
        w.stopSound();
    }
    return goOn;
}

void SyncEngine::runSyncPasses(int direction, bool &passRan)
{
    SyncWindow &w = m_ctx.window;
    RunState &st = m_ctx.state;

    m_ctx.stats.FilesExamined = 0;
    m_ctx.stats.FoldersExamined = 0;
    w.setTaskbarProgress(SyncWindow::TaskbarState::Indeterminate);
    report().writeSyncOpening(passRan);
    m_ctx.status.showExamined();

    // Each side asked separately; a path that cannot be examined is not FAT. A target
    // folder the pass is still to make is on the volume of its nearest existing parent.
    const auto onFat = [this](QByteArray path) {
        while (!path.isEmpty() && path != "/" && m_ctx.fs.canonicalPath(path).isEmpty()
               && m_ctx.fs.lastError() == ENOENT)
            path = FileSystem::parentPath(path);
        return !path.isEmpty() && m_ctx.fs.isFat(path);
    };
    const bool leftFat = onFat(m_leftPath);
    const bool rightFat = onFat(m_rightPath);

    if (direction != int(SyncDirection::RightToLeft)) {
        st.SourceIsFat = leftFat;
        st.TargetIsFat = rightFat;
        report().writePassHeaderLeftToRight(m_leftPath, m_rightPath);
        st.Phase = RunState::SyncLeftToRight;
        SyncPass(m_ctx).run(passEntries(Side::Left), m_rightPath);
        m_versionTargets.append(m_rightPath);
        report().writeSyncPassClosing(m_ctx.stats);
        passRan = true;
        restoreTrees();
    }
    if (direction != int(SyncDirection::LeftToRight)) {
        st.SourceIsFat = rightFat;
        st.TargetIsFat = leftFat;
        report().writePassHeaderRightToLeft(passRan, m_leftPath, m_rightPath);
        st.Phase = RunState::SyncRightToLeft;
        SyncPass(m_ctx).run(passEntries(Side::Right), m_leftPath);
        m_versionTargets.append(m_leftPath);
        report().writeSyncPassClosing(m_ctx.stats);
        passRan = true;
        restoreTrees();
    }
    if (!st.BatchMode)
        w.playEndSound();
}

void SyncEngine::finishRun(int startRunMode)
{
    SyncWindow &w = m_ctx.window;
    const RunState &st = m_ctx.state;
    const SyncOptions &o = w.options();

    w.setTaskbarProgress(SyncWindow::TaskbarState::None);
    w.stopTimer();
    const QDateTime now = QDateTime::currentDateTime();

    QString result = msg(st.RunMode != RunState::Idle ? 1004 : 1001); // "Fertig" / "Abgebrochen"
    if (!o.NoProtokoll)
        result += msg(1003); // ", Ergebnis s. Protokoll"
    w.setStatusText(0, result);
    m_ctx.status.showElapsedAndBytes(m_ctx.stats.BytesCopied);

    report().writeSummary(o, m_ctx.stats, st, startRunMode, now);
    if (o.LogProtokoll > 0)
        LogFile::append(w.protocol(), o.NoProtokoll, st.StartTime);
    w.refillFileList(Side::Left);
    w.refillFileList(Side::Right);
    if (st.RunMode != RunState::Idle && o.AutoProtokoll && !o.NoProtokoll) {
        w.showProtocolPage();
        w.applyPageRules();
    }
}

void SyncEngine::EndRun()
{
    SyncWindow &w = m_ctx.window;
    RunState &st = m_ctx.state;
    const SyncOptions &o = w.options();

    const SyncDirection button = st.RunButton.value_or(SyncDirection::LeftToRight);
    if (st.RunButton)
        w.setSyncButtonChecked(*st.RunButton, false);
    // After a test run the button stays: the manual-selection page offers only it.
    if (!o.Test)
        st.RunButton.reset();
    w.setControlsForRun(SyncWindow::ControlState::Idle, button);
    w.showManualTab(o.Test && w.toDoList().rowCount() > 0);
    st.RunMode = RunState::Idle;

    // A stop ends the run at once while the interrupted call is still on the stack.
    // The protocol file and the after-run action wait for that call's own EndRun, so
    // that they come once and after the summary and the log file.
    if (!m_runCallActive) {
        if (st.BatchMode && !st.BatchProtocolFile.isEmpty())
            saveBatchProtocol();
        if (!o.Test) {
            switch (o.AfterSyncAction) {
            case 2: w.shutdownSystem(1); break; // switch off
            case 3: w.shutdownSystem(2); break; // restart
            case 4: w.shutdownSystem(3); break; // log off
            default: break;
            }
            if (o.AfterSyncAction > 0)
                w.quitApplication();
        }
    }
    w.applyPageRules();
}

void SyncEngine::saveBatchProtocol()
{
    const RunState &st = m_ctx.state;
    if (st.BatchProtocolFile.isEmpty())
        return;
    m_batchSaveError.clear();
    ProtocolFile::saveRtf(m_ctx.window.protocol(), st.BatchProtocolFile, &m_batchSaveError);
}

void SyncEngine::Timer1Timer()
{
    const RunState &st = m_ctx.state;
    if (st.RunMode == RunState::Idle)
        return;
    m_ctx.status.showElapsedAndBytes(st.Deleting ? m_ctx.stats.BytesDeleted : m_ctx.stats.BytesCopied);
}

void SyncEngine::protocolSwitchChanged(bool noProtokoll)
{
    RunState &st = m_ctx.state;
    if (st.RunMode == RunState::Idle)
        return;
    if (noProtokoll) {
        st.ProtocolInterrupted = true;
        report().writeProtocolSwitchedOff();
    } else {
        report().writeProtocolSwitchedOn();
    }
}

std::vector<FileListEntry> SyncEngine::passEntries(Side side)
{
    // The folder the pane showed when the run started, as it is now: an earlier pass of
    // this run may have deleted, renamed or added entries, and the user may have browsed
    // the pane meanwhile. The selection is the one the run started with; the memory of a
    // run in both directions covers the whole folder.
    QSet<QByteArray> selected;
    if (!m_listRoots) {
        for (const FileListEntry &e : m_ctx.panes.list(side))
            if (e.selected)
                selected.insert(e.name);
    }
    std::vector<FileListEntry> entries;
    const QByteArray &root = side == Side::Left ? m_leftPath : m_rightPath;
    QList<FileSystem::Entry> found;
    m_ctx.fs.listFolder(root, found); // in byte order; an unreadable root is the pass's to report
    entries.reserve(size_t(found.size()));
    for (const FileSystem::Entry &f : std::as_const(found))
        entries.push_back({FileSystem::joinPath(root, f.name), f.name, f.kind == FileSystem::Kind::Folder, true,
                           m_listRoots || selected.contains(f.name)});
    return entries;
}

void SyncEngine::restoreTrees()
{
    m_ctx.window.setSelectedFolder(Side::Left, m_leftPath);
    m_ctx.window.setSelectedFolder(Side::Right, m_rightPath);
}
