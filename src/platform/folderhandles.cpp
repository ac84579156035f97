#include "folderhandles.h"

#include <algorithm>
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
        closeChain(root);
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
            Root root;
            root.path = p;
            root.chainPath = p == "/" ? QByteArray() : p;
            m_roots.push_back(std::move(root));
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
        // Asked for every file copied: the cheap tests first.
        const qsizetype prefix = root.size() == 1 && root.front() == '/' ? 1 : root.size() + 1;
        if (path.size() > prefix && path[prefix - 1] == '/' && path.startsWith(root)
            && (best < 0 || root.size() > m_roots[size_t(best)].path.size()))
            best = int(i);
    }
    return best;
}

int FolderHandles::rootHandle(Root &root)
{
    // Opened when first needed: a target root may only be created by the run.
    if (root.fd < 0) {
        root.fd = ::open(root.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ++m_opens;
    }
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
    if (const int r = rootAbove(folder); r >= 0)
        return openBelow(m_roots[size_t(r)], folder, error);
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
    // O_PATH: only a place to look things up from; no read permission needed, as
    // for a path walk through the folder.
    const QByteArray path = folder.toByteArray();
    const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ++m_opens;
    if (fd < 0)
        return -1;
    Slot &slot = freeSlot();
    slot.path = folder.toByteArray();
    slot.fd = fd;
    slot.lastUse = m_uses;
    slot.checkedAt = time;
    return slot.fd;
}

// The chain of `root` moved to `folder`: the levels it shares with the folder asked
// for last stay, the others are closed, the missing ones opened one inside the other.
int FolderHandles::openBelow(Root &root, QByteArrayView folder, int &error)
{
    const qint64 time = now();
    if (!root.chain.empty() && time - root.checkedAt > TrustMilliseconds) {
        // Each open level still the entry of its name in the level above (renamed,
        // replaced, mounted over: cut there). Only the open levels: a bounded cost.
        const qsizetype base = root.path == "/" ? 0 : root.path.size();
        for (size_t i = root.firstOpen; i < root.chain.size(); ++i) {
            const int parentFd = i == 0 ? root.fd : root.chain[i - 1].fd;
            if (parentFd < 0)
                continue;
            const qsizetype start = (i == 0 ? base : root.chain[i - 1].end) + 1;
            const QByteArray name = root.chainPath.mid(start, root.chain[i].end - start);
            struct stat byName, byHandle;
            if (::fstatat(parentFd, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) != 0
                || ::fstat(root.chain[i].fd, &byHandle) != 0 || byName.st_dev != byHandle.st_dev
                || byName.st_ino != byHandle.st_ino) {
                cutChain(root, i);
                break;
            }
        }
        root.checkedAt = time;
    }
    if (root.chain.empty())
        root.checkedAt = time;

    // The levels shared with the chain: up to the first byte that differs, ending
    // where a component of `folder` ends.
    const QByteArrayView chain(root.chainPath);
    qsizetype same = chain.size();
    // Mostly the chain's folder or one below it: one memcmp.
    if (!folder.startsWith(chain)) {
        const qsizetype common = std::min(chain.size(), folder.size());
        same = qsizetype(std::mismatch(chain.begin(), chain.begin() + common, folder.begin()).first - chain.begin());
    }
    // The levels ending within the same bytes (ends grow with depth); the last of
    // them only where a component of `folder` ends too ("/a/b" is not "/a/bc").
    size_t keep = size_t(std::upper_bound(root.chain.begin(), root.chain.end(), same,
                                          [](qsizetype at, const Level &l) { return at < l.end; })
                         - root.chain.begin());
    if (keep > 0 && root.chain[keep - 1].end < folder.size() && folder[root.chain[keep - 1].end] != '/')
        --keep;
    cutChain(root, keep);

    qsizetype at = root.chainPath.size();
    while (at < folder.size()) {
        qsizetype next = folder.indexOf('/', at + 1);
        if (next < 0)
            next = folder.size();
        const int parentFd = root.chain.empty() ? rootHandle(root) : levelHandle(root, root.chain.size() - 1, error);
        if (parentFd < 0) {
            if (error == 0)
                error = root.chain.empty() ? errno : ENOENT;
            return -1;
        }
        const int fd = openLevel(parentFd, folder.sliced(at + 1, next - at - 1).toByteArray(), error);
        if (fd < 0)
            return -1;
        root.chain.push_back({next, fd, 0, 0});
        root.chainPath.append(folder.sliced(at, next - at));
        bound(root);
        at = next;
    }
    if (root.chain.empty()) {
        error = ENOENT;
        return -1;
    }
    return levelHandle(root, root.chain.size() - 1, error);
}

int FolderHandles::openLevel(int parentFd, const QByteArray &name, int &error)
{
    ++m_opens;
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

void FolderHandles::cutChain(Root &root, size_t keep)
{
    if (keep >= root.chain.size())
        return;
    // A new deepest level that was let go comes back through ".." of the open levels
    // below it, one step each, as long as each is the folder it was.
    if (keep > 0 && root.chain[keep - 1].fd < 0) {
        size_t i = root.firstOpen;
        while (i >= keep && i < root.chain.size() && root.chain[i].fd >= 0) {
            Level &above = root.chain[i - 1];
            const int fd = ::openat(root.chain[i].fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            ++m_opens;
            struct stat st;
            if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != above.device || st.st_ino != above.inode) {
                if (fd >= 0)
                    ::close(fd);
                break; // then from the root down, when it is asked for
            }
            above.fd = fd;
            --i;
        }
        root.firstOpen = root.chain[keep - 1].fd >= 0 ? i : keep;
    }
    while (root.chain.size() > keep) {
        if (root.chain.back().fd >= 0)
            ::close(root.chain.back().fd);
        root.chain.pop_back();
    }
    root.firstOpen = std::min(root.firstOpen, keep);
    root.chainPath.truncate(keep > 0 ? root.chain.back().end : (root.path == "/" ? 0 : root.path.size()));
}

int FolderHandles::levelHandle(Root &root, size_t i, int &error)
{
    if (root.chain[i].fd >= 0)
        return root.chain[i].fd;
    // From the root down, never through a link; only this level stays open (it is
    // the deepest: the levels below it were cut).
    int fd = rootHandle(root);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    qsizetype at = root.path == "/" ? 0 : root.path.size();
    for (size_t k = 0; k <= i; ++k) {
        const qsizetype end = root.chain[k].end;
        const int next = openLevel(fd, root.chainPath.mid(at + 1, end - at - 1), error);
        if (k > 0)
            ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
        at = end;
    }
    root.chain[i].fd = fd;
    root.firstOpen = i;
    return fd;
}

void FolderHandles::bound(Root &root)
{
    // The shallowest open level is let go, its identity kept to check it when the
    // walk comes back up to it.
    if (root.chain.size() - root.firstOpen <= size_t(ChainHandles))
        return;
    Level &shallow = root.chain[root.firstOpen];
    struct stat st;
    if (::fstat(shallow.fd, &st) == 0) {
        shallow.device = st.st_dev;
        shallow.inode = st.st_ino;
    }
    ::close(shallow.fd);
    shallow.fd = -1;
    ++root.firstOpen;
}

void FolderHandles::closeChain(Root &root)
{
    for (const Level &level : root.chain) {
        if (level.fd >= 0)
            ::close(level.fd);
    }
    root.chain.clear();
    root.chainPath = root.path == "/" ? QByteArray() : root.path;
    root.firstOpen = 0;
}

void FolderHandles::adopt(QByteArrayView folder, int fd)
{
    if (!active() || !folder.startsWith('/') || rootAt(folder) >= 0) {
        ::close(fd);
        return;
    }
    if (const int r = rootAbove(folder); r >= 0) {
        // Becomes the chain's next level when the chain ends at its parent (it was
        // opened inside that level), or replaces the deepest level naming it.
        Root &root = m_roots[size_t(r)];
        const qsizetype slash = folder.lastIndexOf('/');
        if (!root.chain.empty() && QByteArrayView(root.chainPath) == folder) {
            if (root.chain.back().fd >= 0)
                ::close(root.chain.back().fd);
            root.chain.back().fd = fd;
        } else if (QByteArrayView(root.chainPath) == folder.first(slash)
                   && (!root.chain.empty() || rootHandle(root) >= 0)) {
            int error = 0;
            if (!root.chain.empty() && levelHandle(root, root.chain.size() - 1, error) < 0) {
                ::close(fd);
                return;
            }
            root.chain.push_back({folder.size(), fd, 0, 0});
            root.chainPath = folder.toByteArray();
            bound(root);
        } else {
            ::close(fd);
        }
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
    for (Root &root : m_roots)
        closeChain(root);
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
