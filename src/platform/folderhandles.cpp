#include "folderhandles.h"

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

int FolderHandles::handle(QByteArrayView folder)
{
    // Relative paths depend on the current folder, which may change: never kept.
    if (!m_enabled || !folder.startsWith('/'))
        return -1;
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
    Slot &slot = freeSlot();
    slot.path = folder.toByteArray();
    // O_PATH: only a place to look things up from; no read permission needed, as
    // for a path walk through the folder.
    slot.fd = ::open(slot.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (slot.fd < 0) {
        slot.path.clear();
        return -1;
    }
    slot.lastUse = m_uses;
    slot.checkedAt = time;
    return slot.fd;
}

void FolderHandles::adopt(QByteArrayView folder, int fd)
{
    if (!m_enabled || !folder.startsWith('/')) {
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
