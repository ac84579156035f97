#include "writebehind.h"

#include <fcntl.h>
#include <unistd.h>

WriteBehind::WriteBehind(qint64 lag, int maxHeld) : m_lag(lag), m_maxHeld(maxHeld) {}

WriteBehind::~WriteBehind()
{
    closeAll();
}

void WriteBehind::setActive(bool on)
{
    m_active = on;
    if (!on)
        closeAll();
}

int WriteBehind::take(int fd, qint64 size)
{
    if (!m_active || size < MinSize)
        return -1;
    // Asynchronous: the pages are queued for writing, nothing waits for the disk.
    // Where a file system has nothing to write back (network, tmpfs) it does nothing.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void WriteBehind::keep(int fd, qint64 size)
{
    if (fd < 0)
        return;
    m_held.push_back({fd, size});
    m_bytes += size;
    while (!m_held.empty() && (m_bytes > m_lag || int(m_held.size()) > m_maxHeld)) {
        drop(m_held.front());
        m_bytes -= m_held.front().size;
        m_held.pop_front();
    }
}

void WriteBehind::drop(const Held &held)
{
    // Clean pages go; pages not yet written stay (and their write-back starts, which
    // has long begun anyway).
    ::posix_fadvise(held.fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(held.fd);
}

void WriteBehind::closeAll()
{
    // At the end of a walk the last copies just stay in the cache: dropping them now
    // would only make the run's end wait.
    for (const Held &held : m_held)
        ::close(held.fd);
    m_held.clear();
    m_bytes = 0;
}
