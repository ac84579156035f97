/*
 * Opens folders below fixed roots one name at a time, each name looked up inside the descriptor of
 * the folder before it with O_NOFOLLOW, so no link on the way is followed; a folder outside every
 * root is opened by its whole path. Folders opened lately are kept as duplicated descriptors under
 * a mutex, so a later open starts from the deepest kept one on its way instead of the root. scan
 * lists a folder and stats each non-folder entry in it and in a second folder; openFolders and
 * copy pair a source and target descriptor for LocalFileSystem::copyUnnamed, sharing a set learned
 * by earlier copies.
 */
#include "folderscanner.h"

#include "folderhandles.h"
#include "localfilesystem.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A root whose open fails keeps fd -1; open then answers ENOENT for every folder below it instead
// of falling back to the path.
FolderScanner::FolderScanner(const QByteArrayList &roots)
{
    for (const QByteArray &path : roots) {
        if (path.startsWith('/'))
            m_roots.push_back({path, ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)});
    }
}

FolderScanner::~FolderScanner()
{
    for (const Root &root : m_roots) {
        if (root.fd >= 0)
            ::close(root.fd);
    }
    for (const Recent &r : m_recent)
        ::close(r.fd);
}

namespace {

qint64 milliseconds()
{
    struct timespec t;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// Picks the longest kept folder strictly below the root that holds `folder`: root /src, kept
// /src/a and /src/a/b, folder /src/a/b/c gives /src/a/b with at = 8. The caller gets a duplicate,
// so closing it leaves the kept one open.
int FolderScanner::recentAbove(const QByteArray &folder, const Root &root, qsizetype &at) const
{
    const qint64 now = milliseconds();
    const std::lock_guard lock(m_recentMutex);
    for (;;) {
        Recent *best = nullptr;
        for (Recent &r : m_recent) {
            if (r.path.size() > root.path.size() && (!best || r.path.size() > best->path.size())
                && FileSystem::isAtOrBelow(folder, r.path) && FileSystem::isAtOrBelow(r.path, root.path))
                best = &r;
        }
        if (!best)
            return -1;
        // Trusted for a while; then only while it is still the entry of its name in
        // its parent, when that is at hand (as the walk checks its open levels).
        if (now - best->openedAt > FolderHandles::TrustMilliseconds) {
            // A stale entry whose parent is not kept as well fails this check too; it is erased
            // and the search runs again, falling back to a shorter entry or to the root.
            if (!stillInParent(*best)) {
                ::close(best->fd);
                m_recent.erase(m_recent.begin() + (best - m_recent.data()));
                continue;
            }
            best->openedAt = now;
        }
        best->lastUse = ++m_uses;
        at = best->path.size();
        return ::fcntl(best->fd, F_DUPFD_CLOEXEC, 0);
    }
}

bool FolderScanner::stillInParent(const Recent &recent) const
{
    const QByteArray parent = FileSystem::parentPath(recent.path);
    for (const Recent &r : m_recent) {
        if (r.path != parent)
            continue;
        struct stat byName, byHandle;
        return ::fstatat(r.fd, FileSystem::fileName(recent.path).constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0
               && ::fstat(recent.fd, &byHandle) == 0 && byName.st_dev == byHandle.st_dev
               && byName.st_ino == byHandle.st_ino;
    }
    return false;
}

// Keeps its own duplicate, so the caller still owns and closes fd. An entry of the same path is
// replaced; once RecentFolders are kept, the least recently used one gives way.
void FolderScanner::remember(const QByteArray &folder, int fd) const
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return;
    const std::lock_guard lock(m_recentMutex);
    Recent *slot = nullptr;
    for (Recent &r : m_recent) {
        if (r.path == folder) {
            slot = &r;
            break;
        }
    }
    if (!slot && int(m_recent.size()) < RecentFolders)
        slot = &m_recent.emplace_back();
    if (!slot)
        slot = &*std::min_element(m_recent.begin(), m_recent.end(),
                                  [](const Recent &a, const Recent &b) { return a.lastUse < b.lastUse; });
    if (slot->fd >= 0)
        ::close(slot->fd);
    slot->path = folder;
    slot->fd = copy;
    slot->openedAt = milliseconds();
    slot->lastUse = ++m_uses;
}

// Returns a new descriptor the caller closes; error is 0 on success, else the errno of the step
// that failed.
int FolderScanner::open(const QByteArray &folder, int flags, int &error) const
{
    // The longest root at or above the folder.
    const Root *best = nullptr;
    for (const Root &root : m_roots) {
        if (FileSystem::isAtOrBelow(folder, root.path) && (!best || root.path.size() > best->path.size()))
            best = &root;
    }
    if (!best) {
        // Outside every root the whole path is opened as named, links on the way included.
        const int fd = ::open(folder.constData(), flags | O_DIRECTORY | O_CLOEXEC);
        error = fd < 0 ? errno : 0;
        return fd;
    }
    if (best->fd < 0) {
        error = ENOENT;
        return -1;
    }
    // From the deepest folder opened lately on the way, else from the root: each step
    // inside the one before, none through a link.
    qsizetype at = 0;
    int fd = recentAbove(folder, *best, at);
    if (fd < 0)
        at = best->path == "/" ? 0 : best->path.size();
    // With at = 8 and folder /src/a/b/c, steps is {"c"}; at the kept folder or root itself it is
    // empty.
    const QByteArrayList steps = folder.size() > at + 1 ? folder.mid(at + 1).split('/') : QByteArrayList();
    // Opening "." gives either the folder itself with the caller's flags (no steps) or a fresh
    // O_PATH descriptor of the root, so the loop below only ever closes descriptors of its own and
    // never the root's.
    if (fd < 0 || steps.isEmpty()) {
        const int from = fd >= 0 ? fd : best->fd;
        const int next = ::openat(from, ".", (steps.isEmpty() ? flags : O_PATH) | O_DIRECTORY | O_CLOEXEC);
        m_opens.fetch_add(1, std::memory_order_relaxed);
        // errno is saved across close so that error reports the openat, not the close.
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        fd = next;
        errno = e;
    }
    qsizetype reached = at; // the end of the folder `fd` stands for
    for (qsizetype i = 0; fd >= 0 && i < steps.size(); ++i) {
        const bool last = i + 1 == steps.size();
        const int next = ::openat(fd, steps[i].constData(), (last ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        m_opens.fetch_add(1, std::memory_order_relaxed);
        const int e = errno;
        // A folder not made yet (the walk makes the target's as it comes): the deepest
        // one there is serves the next looks.
        if (next < 0 && i > 0)
            remember(folder.first(reached), fd);
        reached += steps[i].size() + 1;
        ::close(fd);
        fd = next;
        errno = e;
    }
    error = fd < 0 ? errno : 0;
    if (fd >= 0)
        remember(folder, fd);
    return fd;
}

FolderScanner::Look FolderScanner::scan(const QByteArray &folder, const QByteArray &otherFolder,
                                        const std::atomic<bool> *cancel) const
{
    Look look;
    int error = 0;
    // O_RDONLY since the entries are read from this one; the other folder only serves statx
    // look-ups and is opened O_PATH.
    const int fd = open(folder, O_RDONLY, error);
    if (fd < 0) {
        look.error = error;
        return look;
    }
    QList<FileSystem::Entry> entries;
    look.error = LocalFileSystem::readEntries(fd, entries);
    if (look.error) {
        ::close(fd);
        return look;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FileSystem::Entry &a, const FileSystem::Entry &b) { return a.name < b.name; });
    int otherError = 0;
    // A missing other folder does not fail the scan: its errno is given to each item as
    // targetError.
    const int other = open(otherFolder, O_PATH, otherError);
    look.otherError = other < 0 ? otherError : 0;
    look.items.reserve(entries.size());
    for (FileSystem::Entry &entry : entries) {
        // Cancelling drops the items gathered so far, so a look is either whole or empty with
        // ECANCELED.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            look.error = ECANCELED;
            look.items.clear();
            break;
        }
        Item item;
        item.entry = std::move(entry);
        // Folders get no statx here; only other entries carry source and target info or their
        // errors.
        if (item.entry.kind != FileSystem::Kind::Folder) {
            struct statx sx;
            const char *name = item.entry.name.constData();
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, LocalFileSystem::InfoMask, &sx) == 0)
                item.source = LocalFileSystem::infoOfStatx(sx);
            else
                item.sourceError = errno;
            if (other < 0)
                item.targetError = otherError;
            else if (::statx(other, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, LocalFileSystem::InfoMask, &sx) == 0)
                item.target = LocalFileSystem::infoOfStatx(sx);
            else
                item.targetError = errno;
        }
        look.items.append(std::move(item));
    }
    if (other >= 0)
        ::close(other);
    ::close(fd);
    return look;
}

FolderScanner::Folders::~Folders()
{
    if (source >= 0)
        ::close(source);
    if (target >= 0)
        ::close(target);
}

std::shared_ptr<const FolderScanner::Folders> FolderScanner::openFolders(const QByteArray &source,
                                                                        const QByteArray &target) const
{
    auto folders = std::make_shared<Folders>();
    // Both opens share one error; the target is tried only when the source opened, so which
    // descriptor is -1 tells which open failed.
    folders->source = open(source, O_PATH, folders->error);
    if (folders->source >= 0)
        folders->target = open(target, O_PATH, folders->error);
    return folders;
}

UnnamedCopy FolderScanner::copy(const Folders &folders, const QByteArray &source,
                                const FileSystem::CopyDetails &details, const FileSystem::CopyProgress &progress,
                                const qint32 *cancel, int &error) const
{
    if (folders.source < 0 || folders.target < 0) {
        error = folders.error ? folders.error : EBADF;
        return {};
    }
    QSet<QPair<quint64, quint64>> noReflink;
    {
        const std::lock_guard lock(m_reflinkMutex);
        noReflink = m_noReflink; // shared, not copied
    }
    const qsizetype known = noReflink.size();
    UnnamedCopy copy =
        LocalFileSystem::copyUnnamed(folders.source, source, folders.target, details, progress, cancel, noReflink, error,
                                     m_unnamed);
    // Only when copyUnnamed added entries is the shared set locked again; unite merges them, so
    // entries added by copies running at the same time are all kept.
    if (noReflink.size() != known) {
        const std::lock_guard lock(m_reflinkMutex);
        m_noReflink.unite(noReflink);
    }
    return copy;
}
