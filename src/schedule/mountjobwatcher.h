#pragma once

#include "mounttable.h"
#include "watchedjobs.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class MountWatcher;
class QProcess;

// The resident part behind `ordovix --watch`: when a volume appears that holds the left
// or right folder of a watched job, and after it has stayed mounted for a few seconds
// both folders are there, the job is started once as a batch run. Never twice for one
// attach (the mount's id is remembered), never while the job runs (its JobLock or our
// own child still running), never on a read-only volume or one being checked (those
// are skipped with a notification).
class MountJobWatcher : public QObject
{
    Q_OBJECT
public:
    // Starts the run; false when it could not be started.
    using Launcher = std::function<bool(const WatchedJobs::Job &job)>;
    // Tells the user why an attach started nothing.
    using Notifier = std::function<void(const QString &text)>;

    MountJobWatcher(MountWatcher &watcher, const QByteArray &program, QObject *parent = nullptr);
    ~MountJobWatcher() override;

    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setNotifier(Notifier notifier) { m_notifier = std::move(notifier); }
    // How long a new volume must stay before a job starts on it.
    void setSettleMs(int ms) { m_settleMs = ms; }
    static constexpr int DefaultSettleMs = 5000;

    // The job's two folders as its settings file names them (present or not).
    static std::pair<QByteArray, QByteArray> folders(const QByteArray &job);

Q_SIGNALS:
    // An attach was looked at once its volume had settled; `started` tells whether the
    // job was started (for tests and the log).
    void checked(const QByteArray &job, bool started);

private:
    void tableChanged();
    void settled(const WatchedJobs::Job &job, const MountTable::Mount &mount);
    bool startIfReady(const WatchedJobs::Job &job, const MountTable::Mount &mount);
    bool launch(const WatchedJobs::Job &job);
    bool isRunning(const QByteArray &job) const;

    MountWatcher &m_watcher;
    QByteArray m_program;
    QList<MountTable::Mount> m_mounts;
    QSet<QPair<QByteArray, int>> m_handled; // (job, mount id) already looked at
    QHash<QByteArray, QProcess *> m_children;
    Launcher m_launcher;
    Notifier m_notifier;
    int m_settleMs = DefaultSettleMs;
};
