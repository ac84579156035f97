/*
 * Takes exclusive flocks on a set of root folders so that two runs over the same roots exclude
 * each other. tryLock opens each root, sorts the roots by device and inode, and locks them without
 * blocking in that order. It keeps no lock unless all succeed.
 */
#include "runlock.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

RunLock::~RunLock()
{
    unlock();
}

bool RunLock::tryLock(const QByteArrayList &roots)
{
    unlock();
    struct Root
    {
        int fd;
        dev_t device;
        ino_t inode;
    };
    std::vector<Root> open;
    for (const QByteArray &path : roots) {
        if (path.isEmpty())
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            continue;
        }
        open.push_back({fd, st.st_dev, st.st_ino});
    }
    // The same order in every run, however the sides are named.
    std::sort(open.begin(), open.end(), [](const Root &a, const Root &b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    bool locked = true;
    for (const Root &root : open) {
        m_fds.push_back(root.fd);
        // After the first refusal no further lock is tried, but every descriptor still goes into
        // m_fds so that unlock closes them all.
        if (locked && ::flock(root.fd, LOCK_EX | LOCK_NB) != 0)
            locked = false;
    }
    if (!locked) {
        unlock();
        return false;
    }
    m_locked = true;
    return true;
}

void RunLock::unlock()
{
    for (const int fd : m_fds)
        ::close(fd); // closing the last descriptor of the open folder drops its lock
    m_fds.clear();
    m_locked = false;
}

int RunLock::batchWaitSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ORDOVIX_LOCK_WAIT", &ok);
    // Unset, unparsable or negative values give 600.
    return ok && seconds >= 0 ? seconds : 600;
}
