#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <vector>

// One run per folder pair: an advisory lock (flock) on the descriptors of the run's
// root folders, taken in one fixed order (device, then inode), so two runs on the same
// pair, a cron batch job and the window, or two windows, never interleave and never
// wait for each other crosswise. Held for as long as the object lives; the kernel
// drops it with the process, so a crash leaves no stale lock.
class RunLock
{
public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    // Tries once, without waiting. True: every existing folder of `roots` is locked
    // (folders that do not exist yet are left out). False: another run holds one;
    // nothing is held then.
    bool tryLock(const QByteArrayList &roots);
    void unlock();
    bool isLocked() const { return m_locked; }

    // How long a batch run waits for the lock, in seconds: ORDOVIX_LOCK_WAIT when set,
    // else ten minutes.
    static int batchWaitSeconds();

private:
    std::vector<int> m_fds;
    bool m_locked = false;
};
