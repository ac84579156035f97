/*
 * Follows MountWatcher's changed signal, compares the new mount table with the last one seen and
 * keeps the new non-network mounts. Each watched job whose left or right folder lies on such a
 * mount is recorded as a (job, mount id) pair, and after m_settleMs startIfReady checks it. That
 * check requires the mount to still be present, both folders to exist, the volume to be writable
 * and not under a check, and the job not to be running. Only then is the launcher called, and
 * checked is emitted with the result. Launcher and notifier are replaceable; by default they start
 * a child process and send a desktop notification.
 */
#include "mountjobwatcher.h"

#include "joblock.h"
#include "localfilesystem.h"
#include "mediamonitor.h"
#include "messagetable.h"
#include "mountwatcher.h"
#include "runnotifier.h"
#include "scheduleunits.h"
#include "settingsfile.h"
#include "volumestate.h"

#include <QFile>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int ReadOnlyMessage = 1219;
constexpr int BeingCheckedMessage = 1220;

bool sameMount(const MountTable::Mount &a, const MountTable::Mount &b)
{
    // Both the id and the mount point must match, so a mount at the same point with a different id
    // counts as new.
    return a.mountId == b.mountId && a.mountPoint == b.mountPoint;
}

// The mount that holds `path` now, by the longest mount point.
std::optional<MountTable::Mount> mountOf(const QList<MountTable::Mount> &mounts, const QByteArray &path)
{
    LocalFileSystem fs;
    // When canonicalPath gives nothing, the path as given is used instead.
    QByteArray resolved = fs.canonicalPath(path);
    if (resolved.isEmpty())
        resolved = path;
    const QByteArray point = MountTable::mountPointOf(mounts, resolved);
    // For equal mount points the later, covering one holds the path.
    for (qsizetype i = mounts.size() - 1; i >= 0; --i) {
        if (mounts.at(i).mountPoint == point)
            return mounts.at(i);
    }
    return std::nullopt;
}

} // namespace

MountJobWatcher::MountJobWatcher(MountWatcher &watcher, const QByteArray &program, QObject *parent)
    : QObject(parent), m_watcher(watcher), m_program(program), m_mounts(watcher.mounts())
{
    connect(&m_watcher, &MountWatcher::changed, this, &MountJobWatcher::tableChanged);
    m_launcher = [this](const WatchedJobs::Job &job) { return launch(job); };
    m_notifier = [](const QString &text) {
        RunNotifier notifier;
        notifier.send({u"Ordovix"_s, text, false, {}});
    };
}

MountJobWatcher::~MountJobWatcher() = default;

std::pair<QByteArray, QByteArray> MountJobWatcher::folders(const QByteArray &job)
{
    return SettingsFile::storedFolders(job).value_or(std::pair<QByteArray, QByteArray>{});
}

void MountJobWatcher::tableChanged()
{
    // The previous table is kept for the comparison before m_mounts is replaced.
    const QList<MountTable::Mount> before = m_mounts;
    m_mounts = m_watcher.mounts();
    QList<MountTable::Mount> arrived;
    for (const MountTable::Mount &mount : m_mounts) {
        const bool known = std::any_of(before.cbegin(), before.cend(),
                                       [&](const MountTable::Mount &old) { return sameMount(old, mount); });
        if (!known && !MediaMonitor::isNetworkType(mount.fsType))
            arrived << mount;
    }
    if (arrived.isEmpty())
        return;
    for (const WatchedJobs::Job &job : WatchedJobs::load()) {
        const auto [left, right] = folders(job.job);
        for (const MountTable::Mount &mount : arrived) {
            const auto holds = [&](const QByteArray &folder) {
                // An empty folder never matches a mount.
                if (folder.isEmpty())
                    return false;
                const auto holder = mountOf(m_mounts, folder);
                return holder && sameMount(*holder, mount);
            };
            const QPair<QByteArray, int> key{job.job, mount.mountId};
            // m_handled is never cleared, so a given (job, mount id) pair is looked at only once
            // in this watcher's lifetime.
            if ((!holds(left) && !holds(right)) || m_handled.contains(key))
                continue;
            m_handled.insert(key);
            // The lambda copies job and mount. The timer is tied to this object's lifetime.
            QTimer::singleShot(m_settleMs, this, [this, job, mount] { settled(job, mount); });
        }
    }
}

void MountJobWatcher::settled(const WatchedJobs::Job &job, const MountTable::Mount &mount)
{
    Q_EMIT checked(job.job, startIfReady(job, mount));
}

bool MountJobWatcher::startIfReady(const WatchedJobs::Job &job, const MountTable::Mount &mount)
{
    // Gone again meanwhile: nothing to do for this attach.
    const QList<MountTable::Mount> now = MountTable::current();
    // Checks against MountTable::current() read now, not the m_mounts snapshot taken when the
    // change arrived.
    if (std::none_of(now.cbegin(), now.cend(), [&](const MountTable::Mount &m) { return sameMount(m, mount); }))
        return false;
    const auto [left, right] = folders(job.job);
    LocalFileSystem fs;
    if (left.isEmpty() || right.isEmpty() || !fs.folderExists(left) || !fs.folderExists(right))
        return false;
    const QString jobName = ScheduleUnits::jobName(job.job);
    const QString volume = QString::fromUtf8(mount.mountPoint);
    if (VolumeState::isReadOnly(mount.mountPoint)) {
        m_notifier(MessageTable::format(ReadOnlyMessage, {volume, jobName}));
        return false;
    }
    if (VolumeState::isBeingChecked(mount.source)) {
        m_notifier(MessageTable::format(BeingCheckedMessage, {volume, jobName}));
        return false;
    }
    // The launcher is called only when the job is not already running.
    return !isRunning(job.job) && m_launcher(job);
}

bool MountJobWatcher::isRunning(const QByteArray &job) const
{
    const QProcess *child = m_children.value(job);
    // A job counts as running when our own child for it has not finished or its JobLock is held.
    return (child && child->state() != QProcess::NotRunning) || JobLock::isHeld(job);
}

bool MountJobWatcher::launch(const WatchedJobs::Job &job)
{
    auto *child = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sets a variable in the child's environment marking this start as an attach.
    environment.insert(QLatin1StringView(ScheduleUnits::StartedByVariable), u"attach"_s);
    child->setProcessEnvironment(environment);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    // Arguments go to the program as they are: no shell sees the paths.
    child->start(QFile::decodeName(m_program),
                 {QFile::decodeName("/S" + job.job), QFile::decodeName("/P" + job.protocol)});
    // When the start fails, the process object is released later and nothing is recorded in
    // m_children.
    if (!child->waitForStarted()) {
        child->deleteLater();
        return false;
    }
    // A previous child for the same job is released later and replaced by the new one.
    if (QProcess *old = m_children.value(job.job))
        old->deleteLater();
    m_children.insert(job.job, child);
    return true;
}
