#include "folderhandles.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void FolderHandles::setEnabled(bool on)
{
    if (!on)
        clear();
    m_enabled = on;
}

void FolderHandles::setRoots(const QByteArrayList &roots)
{
    for (Root &root : m_roots) {
        if (root.fd >= 0)
            ::close(root.fd);
    }
    m_roots.clear();
    m_rootPaths.clear();
    for (const QByteArray &path : roots) {
        QByteArray p = path;
        while (p.size() > 1 && p.endsWith('/'))
            p.chop(1);
        if (p.startsWith('/')) {
            m_roots.push_back({p, -1});
            m_rootPaths.append(p);
        }
    }
    // Handles opened under other roots (or none) may have come through links.
    clear();
}

int FolderHandles::rootAt(QByteArrayView folder) const
{
    for (size_t i = 0; i < m_roots.size(); ++i) {
        if (m_roots[i].path == folder)
            return int(i);
    }
    return -1;
}

int FolderHandles::rootAbove(QByteArrayView path) const
{
    int best = -1;
    for (size_t i = 0; i < m_roots.size(); ++i) {
        const QByteArray &root = m_roots[i].path;
        const qsizetype prefix = root == "/" ? 1 : root.size() + 1;
        if (path.size() > prefix && path.startsWith(root) && path[prefix - 1] == '/'
            && (best < 0 || root.size() > m_roots[size_t(best)].path.size()))
            best = int(i);
    }
    return best;
}

int FolderHandles::rootHandle(Root &root)
{
    // Opened when first needed: a target root may only be created by the run.
    if (root.fd < 0)
        root.fd = ::open(root.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return root.fd;
}

int FolderHandles::handle(QByteArrayView folder, int &error)
{
    error = 0;
    // Relative paths depend on the current folder, which may change: never kept.
    if (!active() || !folder.startsWith('/'))
        return -1;
    if (const int r = rootAt(folder); r >= 0)
        return rootHandle(m_roots[size_t(r)]); // as named; failing, the path tells why
    ++m_uses;
    const qint64 time = now();
    for (Slot &slot : m_slots) {
        if (slot.fd < 0 || slot.path != folder)
            continue;
        if (time - slot.checkedAt > TrustMilliseconds) {
            if (!stillNamesFolder(slot)) {
                close(slot);
                break; // opened afresh below
            }
            slot.checkedAt = time;
        }
        slot.lastUse = m_uses;
        return slot.fd;
    }
    int fd;
    if (const int r = rootAbove(folder); r >= 0) {
        fd = openBelow(r, folder, error);
    } else {
        // O_PATH: only a place to look things up from; no read permission needed, as
        // for a path walk through the folder.
        const QByteArray path = folder.toByteArray();
        fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        return -1;
    Slot &slot = freeSlot();
    slot.path = folder.toByteArray();
    slot.fd = fd;
    slot.lastUse = m_uses;
    slot.checkedAt = time;
    return slot.fd;
}

// Inside the parent's handle (itself found the same way, up to the root), never
// through a link.
int FolderHandles::openBelow(int root, QByteArrayView folder, int &error)
{
    const qsizetype slash = folder.lastIndexOf('/');
    const QByteArrayView parent = slash == 0 ? QByteArrayView("/") : folder.first(slash);
    const QByteArray name = folder.sliced(slash + 1).toByteArray();
    int parentFd;
    if (parent == QByteArrayView(m_roots[size_t(root)].path)) {
        parentFd = rootHandle(m_roots[size_t(root)]);
        if (parentFd < 0) {
            error = errno;
            return -1;
        }
    } else {
        parentFd = handle(parent, error);
        if (parentFd < 0) {
            if (error == 0)
                error = ENOENT;
            return -1;
        }
    }
    const int fd = ::openat(parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    error = errno;
    // O_PATH with O_NOFOLLOW finds the link itself and says ENOTDIR; a link on the way
    // is not the same as a file there.
    struct stat st;
    if (error == ENOTDIR && ::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(st.st_mode))
        error = ELOOP;
    return -1;
}

void FolderHandles::adopt(QByteArrayView folder, int fd)
{
    if (!active() || !folder.startsWith('/') || rootAt(folder) >= 0) {
        ::close(fd);
        return;
    }
    ++m_uses;
    Slot *target = nullptr;
    for (Slot &slot : m_slots) {
        if (slot.fd >= 0 && slot.path == folder) {
            close(slot);
            target = &slot;
            break;
        }
    }
    if (!target)
        target = &freeSlot();
    target->path = folder.toByteArray();
    target->fd = fd;
    target->lastUse = m_uses;
    target->checkedAt = now();
}

void FolderHandles::clear()
{
    for (Slot &slot : m_slots)
        close(slot);
}

FolderHandles::Slot &FolderHandles::freeSlot()
{
    Slot *oldest = &m_slots[0];
    for (Slot &slot : m_slots) {
        if (slot.fd < 0)
            return slot;
        if (slot.lastUse < oldest->lastUse)
            oldest = &slot;
    }
    close(*oldest);
    return *oldest;
}

bool FolderHandles::stillNamesFolder(const Slot &slot) const
{
    struct stat byPath, byHandle;
    return ::stat(slot.path.constData(), &byPath) == 0 && ::fstat(slot.fd, &byHandle) == 0
           && byPath.st_dev == byHandle.st_dev && byPath.st_ino == byHandle.st_ino;
}

qint64 FolderHandles::now()
{
    struct timespec t;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void FolderHandles::close(Slot &slot)
{
    if (slot.fd >= 0)
        ::close(slot.fd);
    slot.fd = -1;
    slot.path.clear();
}
