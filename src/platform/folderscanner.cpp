#include "folderscanner.h"

#include "localfilesystem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
}

int FolderScanner::open(const QByteArray &folder, int flags, int &error) const
{
    // The longest root at or above the folder.
    const Root *best = nullptr;
    for (const Root &root : m_roots) {
        if (FileSystem::isAtOrBelow(folder, root.path) && (!best || root.path.size() > best->path.size()))
            best = &root;
    }
    if (!best) {
        const int fd = ::open(folder.constData(), flags | O_DIRECTORY | O_CLOEXEC);
        error = fd < 0 ? errno : 0;
        return fd;
    }
    if (best->fd < 0) {
        error = ENOENT;
        return -1;
    }
    const qsizetype start = best->path == "/" ? 1 : best->path.size() + 1;
    const QByteArrayList steps = folder.size() > start ? folder.mid(start).split('/') : QByteArrayList();
    int fd = ::openat(best->fd, ".", (steps.isEmpty() ? flags : O_PATH) | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; fd >= 0 && i < steps.size(); ++i) {
        const bool last = i + 1 == steps.size();
        const int next = ::openat(fd, steps[i].constData(), (last ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int e = errno;
        ::close(fd);
        fd = next;
        errno = e;
    }
    error = fd < 0 ? errno : 0;
    return fd;
}

FolderScanner::Look FolderScanner::scan(const QByteArray &folder, const QByteArray &otherFolder,
                                        const std::atomic<bool> *cancel) const
{
    Look look;
    int error = 0;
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
    const int other = open(otherFolder, O_PATH, otherError);
    look.items.reserve(entries.size());
    for (FileSystem::Entry &entry : entries) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            look.error = ECANCELED;
            look.items.clear();
            break;
        }
        Item item;
        item.entry = std::move(entry);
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
        LocalFileSystem::copyUnnamed(folders.source, source, folders.target, details, progress, cancel, noReflink, error);
    if (noReflink.size() != known) {
        const std::lock_guard lock(m_reflinkMutex);
        m_noReflink.unite(noReflink);
    }
    return copy;
}
