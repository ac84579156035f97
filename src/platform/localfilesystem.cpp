#include "localfilesystem.h"

#include "folderscanner.h"
#include "mounttable.h"
#include "trash.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <memory>
#include <vector>
#include <xxhash.h>

namespace {

constexpr const char *DosAttribXattr = "user.DOSATTRIB";
constexpr quint32 XattrBits = FileSystem::Archive | FileSystem::System;

FileSystem::Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileSystem::Kind::File;
    if (S_ISDIR(mode))
        return FileSystem::Kind::Folder;
    if (S_ISLNK(mode))
        return FileSystem::Kind::Link;
    return FileSystem::Kind::Other;
}

// Closes a descriptor on every way out.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and reports the error close gives (network file systems report a
    // full disk only here).
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// The xattr calls have no form that takes a folder handle: they reach an entry inside
// one through /proc's link to it ("/proc/self/fd/N/name"). Without /proc, the path.
bool procAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

QByteArray pathInside(int folder, const char *name, const QByteArray &path)
{
    if (folder == AT_FDCWD || !procAvailable())
        return path;
    return "/proc/self/fd/" + QByteArray::number(folder) + '/' + name;
}

// The entry open as `fd` (O_PATH), for calls that only take paths.
QByteArray pathOf(int fd, const QByteArray &path)
{
    return procAvailable() ? "/proc/self/fd/" + QByteArray::number(fd) : path;
}

QByteArray dosAttribText(quint32 value)
{
    return "0x" + QByteArray::number(value, 16);
}

// Reads the value of user.DOSATTRIB. Returns 0 (with `present` false when there is
// none or the file system has no user xattrs) or an errno. `follow`: the path is
// /proc's link to the open entry, which must be followed (the entry is no link).
// `get` reads the value into a buffer as getxattr does.
template<typename Get>
int readDosAttribWith(const Get &get, bool &present, quint32 &value)
{
    present = false;
    value = 0;
    char buffer[256];
    ssize_t n = get(buffer, sizeof buffer - 1);
    QByteArray big;
    if (n < 0 && errno == ERANGE) {
        const ssize_t size = get(nullptr, 0);
        if (size >= 0) {
            big.resize(size + 1);
            n = get(big.data(), size_t(size));
        }
    }
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
    present = true;
    const char *text = big.isEmpty() ? buffer : big.constData();
    // Samba's form: the word as text "0x..." at the start, maybe followed by a NUL and
    // binary data.
    if (n >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (ssize_t i = 2; i < n; ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = (value << 4) | quint32(digit);
        }
    }
    return 0;
}

int readDosAttrib(const QByteArray &path, bool &present, quint32 &value, bool follow = false)
{
    const auto get = follow ? ::getxattr : ::lgetxattr;
    return readDosAttribWith([&](char *buffer, size_t size) { return get(path.constData(), DosAttribXattr, buffer, size); },
                             present, value);
}

// The same of an open file.
int readDosAttribOf(int fd, bool &present, quint32 &value)
{
    return readDosAttribWith([fd](char *buffer, size_t size) { return ::fgetxattr(fd, DosAttribXattr, buffer, size); },
                             present, value);
}

// The attribute bits that the kind, the mode and the name tell.
quint32 attributesOfMode(FileSystem::Kind kind, mode_t mode, const QByteArray &path)
{
    quint32 a = 0;
    if (kind == FileSystem::Kind::Folder)
        a |= FileSystem::Directory;
    if (kind != FileSystem::Kind::Link && !(mode & S_IWUSR))
        a |= FileSystem::ReadOnly;
    if (FileSystem::fileNameOf(path).startsWith('.'))
        a |= FileSystem::Hidden;
    return a;
}

// What a stat of an entry tells, as info() gives it (no mount id); the attribute word
// from the mode and the name only.
FileSystem::Info infoOfStat(const struct stat &st, const QByteArray &path)
{
    FileSystem::Info info;
    info.kind = kindOfMode(st.st_mode);
    info.size = qint64(st.st_size);
    info.lastWriteTime = FileSystem::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info.changeTime = FileSystem::fileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    info.permissions = st.st_mode & 07777;
    info.owner = st.st_uid;
    info.group = st.st_gid;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.attributes = attributesOfMode(info.kind, st.st_mode, path);
    return info;
}

QByteArray tempName()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(LocalFileSystem::TempPrefix);
    for (int i = 0; i < LocalFileSystem::TempSuffixLength; ++i)
        name += chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))];
    return name;
}

// A temporary name beside `target`: the bare name when it is looked up inside the
// target's folder handle, otherwise a path.
QByteArray tempBeside(bool inFolderHandle, const QByteArray &target)
{
    if (inFolderHandle)
        return tempName();
    const QByteArray folder = FileSystem::parentPath(target);
    return FileSystem::joinPath(folder.isEmpty() ? QByteArray(".") : folder, tempName());
}

// A new file under a temporary name from `name`, locked before anything is written, so
// that a run cleaning up after a crash (removeStaleTemporary) leaves it alone; a fresh
// file: nobody else can hold it. -1 and `error` when none could be made.
template <typename Name>
int createLockedTemporary(int folder, Name name, int access, mode_t mode, QByteArray &temp, int &error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = name();
        const int fd = ::openat(folder, temp.constData(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            error = 0;
            return fd;
        }
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

struct timespec timespecOf(qint64 fileTime)
{
    qint64 seconds = 0, nanoseconds = 0;
    FileSystem::fileTimeToUnix(fileTime, seconds, nanoseconds);
    return {time_t(seconds), long(nanoseconds)};
}

bool isCancelled(const qint32 *cancel)
{
    return cancel && *cancel != 0;
}

int writeAllAt(int fd, const char *data, ssize_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

// Reads the entries of the folder open as `fd`, without "." and "..", in the order
// the file system gives them. A kind the file system does not tell is looked up
// without following links; an entry gone meanwhile is left out. Returns 0 or the
// errno; what was read before a failure stays in `entries`.
int readFolder(int fd, QList<FileSystem::Entry> &entries)
{
    return LocalFileSystem::readEntries(fd, entries);
}

} // namespace

int LocalFileSystem::readEntries(int fd, QList<Entry> &entries)
{
    // getdents64 straight into a buffer: the descriptor stays the caller's.
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t offset = 0; offset < n;) {
            const auto *d = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            offset += d->d_reclen;
            const char *name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            FileSystem::Kind k;
            switch (d->d_type) {
            case DT_REG: k = FileSystem::Kind::File; break;
            case DT_DIR: k = FileSystem::Kind::Folder; break;
            case DT_LNK: k = FileSystem::Kind::Link; break;
            case DT_UNKNOWN: {
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone since it was read
                k = kindOfMode(st.st_mode);
                break;
            }
            default: k = FileSystem::Kind::Other; break;
            }
            entries.append(FileSystem::Entry{QByteArray(name), k});
        }
    }
}

namespace {

// Where an open folder lies. A bind mount shares the device of the file system it
// shows, so only the mount id tells it from the folder it is mounted in.
struct Placement
{
    dev_t device = 0;
    ino_t inode = 0;
    quint64 mountId = 0;
    bool hasMountId = false;
    bool mountRoot = false;
};

int placementOf(int fd, Placement &place)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_MNT_ID, &sx) != 0)
        return errno;
    place.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    place.inode = sx.stx_ino;
    place.hasMountId = (sx.stx_mask & STATX_MNT_ID) != 0;
    place.mountId = sx.stx_mnt_id;
    place.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return 0;
}

bool onSameMount(const Placement &a, const Placement &b)
{
    return a.device == b.device && (!a.hasMountId || !b.hasMountId || a.mountId == b.mountId);
}

// Empties the folder open as `top` (taken over and closed), never leaving it through a
// link nor into another mount below it, bind mounts included (EXDEV: that mount stays
// whole). One folder is open at a time however deep the tree goes: the way back up is
// "..", which must still be the folder that was left. Returns the first error; goes
// on after one.
int removeContent(int top)
{
    struct Level
    {
        QList<FileSystem::Entry> entries; // the whole level, read before removing
        qsizetype next = 0;
        QByteArray name; // in the level above
        Placement place;
        bool openedUp = false;
    };
    Fd fd(top);
    int first = 0;
    const auto note = [&first](int e) {
        if (e && e != ENOENT && !first) // ENOENT: gone already, which is what we wanted
            first = e;
    };
    std::vector<Level> levels(1);
    if (const int e = placementOf(fd.get(), levels[0].place))
        return e;
    const Placement root = levels[0].place;
    note(readFolder(fd.get(), levels[0].entries));

    // Unlinks in the current folder, and when it refuses, gives ourselves write
    // permission on it (it is being deleted anyway) and tries once more.
    const auto unlinkHere = [&fd](Level &level, const char *name, int flags) {
        if (::unlinkat(fd.get(), name, flags) == 0)
            return 0;
        const int e = errno;
        struct stat st;
        if (e != EACCES || level.openedUp || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())
            return e;
        level.openedUp = true;
        if (::fchmod(fd.get(), (st.st_mode & 07777) | S_IRWXU) != 0)
            return e;
        return ::unlinkat(fd.get(), name, flags) == 0 ? 0 : errno;
    };

    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next < level.entries.size()) {
            const QByteArray name = level.entries.at(level.next).name;
            const bool folder = level.entries.at(level.next).kind == FileSystem::Kind::Folder;
            ++level.next;
            if (!folder) {
                note(unlinkHere(level, name.constData(), 0));
                continue;
            }
            Fd sub(::openat(fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() < 0 && errno == EACCES) {
                struct stat st;
                if (::fstatat(fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                    && st.st_uid == ::geteuid()
                    && ::fchmodat(fd.get(), name.constData(), (st.st_mode & 07777) | S_IRWXU, 0) == 0)
                    sub.reset(::openat(fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                else
                    errno = EACCES;
            }
            if (sub.get() < 0) {
                // Replaced by a link or file since it was read: delete that, never follow it.
                note(errno == ELOOP || errno == ENOTDIR ? unlinkHere(level, name.constData(), 0) : errno);
                continue;
            }
            Level below;
            below.name = name;
            if (const int e = placementOf(sub.get(), below.place)) {
                note(e);
                continue;
            }
            if (below.place.mountRoot || !onSameMount(root, below.place)) {
                note(EXDEV);
                continue;
            }
            note(readFolder(sub.get(), below.entries));
            fd.reset(sub.release());
            levels.push_back(std::move(below)); // `level` is gone from here on
            continue;
        }
        if (levels.size() == 1)
            break;
        const Placement &parent = levels[levels.size() - 2].place;
        Fd up(::openat(fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (up.get() < 0 || ::fstat(up.get(), &st) != 0) {
            note(errno);
            return first;
        }
        if (st.st_dev != parent.device || st.st_ino != parent.inode) {
            note(ESTALE); // moved away meanwhile: nothing above is ours to go on with
            return first;
        }
        const QByteArray name = level.name;
        levels.pop_back();
        fd.reset(up.release());
        note(unlinkHere(levels.back(), name.constData(), AT_REMOVEDIR));
    }
    return first;
}

} // namespace

LocalFileSystem::Where LocalFileSystem::where(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A relative path and one ending in "/" go as they are.
    if (slash >= 0 && slash + 1 < path.size() && path.startsWith('/')) {
        const QByteArrayView folder = slash == 0 ? QByteArrayView("/") : QByteArrayView(path.constData(), slash);
        int error = 0;
        const int fd = m_folders.handle(folder, error);
        if (fd >= 0 || error != 0)
            return {fd, path.constData() + slash + 1, error};
    }
    return {AT_FDCWD, path.constData()};
}

int LocalFileSystem::makeLevel(const QByteArray &path, bool last)
{
    for (int round = 0; round < 2; ++round) {
        // Inside the parent's handle: below a root never through a link.
        const Where w = where(path);
        int e = w.error;
        if (!e) {
            if (::mkdirat(w.folder, w.name, 0777) == 0)
                return 0;
            e = errno;
        }
        if (e == EEXIST) {
            if (!last)
                return 0; // whatever stands there, the next level down tells (ENOTDIR)
            struct stat st;
            return ::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) ? 0 : EEXIST;
        }
        if (e != ENOENT || round == 1)
            return e;
        const QByteArray parent = FileSystem::parentPath(path);
        if (parent.isEmpty() || parent == path)
            return e;
        if (const int pe = makeLevel(parent, false))
            return pe;
    }
    return 0;
}

bool LocalFileSystem::listFolder(const QByteArray &folder, QList<Entry> &entries)
{
    entries.clear();
    const Where w = where(folder);
    if (w.error)
        return fail(w.error);
    // Below a root a folder is entered only as itself: one swapped for a link since
    // it was listed is not followed.
    const int follow = m_folders.isBelowRoot(folder) ? O_NOFOLLOW : 0;
    const int fd = ::openat(w.folder, w.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow);
    if (fd < 0) {
        const int e = errno;
        struct stat st;
        // The kernel says ENOTDIR for a link there; it is a link, not a file.
        if (e == ENOTDIR && follow && ::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(st.st_mode))
            return fail(ELOOP);
        return fail(e);
    }
    const int error = readFolder(fd, entries);
    // The descriptor stays open, so that the entries can then be looked up inside it
    // (keepFoldersOpen).
    if (!error && !folder.endsWith('/'))
        m_folders.adopt(folder, fd);
    else
        ::close(fd);
    if (error) {
        entries.clear();
        return fail(error);
    }
    // QByteArray compares with memcmp: plain byte order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return succeed();
}

FileSystem::Kind LocalFileSystem::kind(const QByteArray &path)
{
    const Where w = where(path);
    struct stat st;
    if (w.error || ::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        setLastError(w.error ? w.error : errno);
        return Kind::None;
    }
    setLastError(0);
    return kindOfMode(st.st_mode);
}

bool LocalFileSystem::info(const QByteArray &path, Info &info, InfoDetail detail)
{
    info = Info();
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    struct statx sx;
    if (::statx(w.folder, w.name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, InfoMask, &sx) != 0)
        return fail(errno);
    info = infoOfStatx(sx);
    if (detail == WithAttributes) {
        quint32 a = attributesOfMode(info.kind, sx.stx_mode, path);
        if (sx.stx_attributes & STATX_ATTR_COMPRESSED)
            a |= Compressed;
        if (sx.stx_attributes & STATX_ATTR_ENCRYPTED)
            a |= Encrypted;
        if (info.kind == Kind::File || info.kind == Kind::Folder) {
            bool present = false;
            quint32 dos = 0;
            if (readDosAttrib(pathInside(w.folder, w.name, path), present, dos) == 0)
                a |= dos & XattrBits;
        }
        info.attributes = a;
    }
    return succeed();
}

FileSystem::Info LocalFileSystem::infoOfStatx(const struct statx &sx)
{
    Info info;
    info.kind = kindOfMode(sx.stx_mode);
    info.size = qint64(sx.stx_size);
    info.lastWriteTime = fileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info.changeTime = fileTimeFromUnix(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
    info.permissions = sx.stx_mode & 07777;
    info.owner = sx.stx_uid;
    info.group = sx.stx_gid;
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    info.mountId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    info.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return info;
}

std::unique_ptr<FolderScanner> LocalFileSystem::folderScanner()
{
    auto scanner = std::make_unique<FolderScanner>(m_folders.roots());
    scanner->setUnnamedFiles(!m_noUnnamedLink);
    return scanner;
}

bool LocalFileSystem::setAttributes(const QByteArray &path, quint32 attributes)
{
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    // The entry itself, open: what a link (perhaps swapped in just now) points to is
    // never changed.
    Fd entry(::openat(w.folder, w.name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (entry.get() < 0 || ::fstat(entry.get(), &st) != 0)
        return fail(errno);
    if (S_ISLNK(st.st_mode))
        return succeed(); // no write bits and no user xattrs on a link
    const QByteArray at = pathOf(entry.get(), path);
    const mode_t mode = st.st_mode & 07777;
    mode_t wanted = mode;
    if (S_ISREG(st.st_mode))
        wanted = (attributes & ReadOnly) ? mode_t(mode & ~0222) : mode_t(mode | S_IWUSR);
    int error = 0;
    const bool chmodFirst = wanted != mode && (wanted & S_IWUSR);
    // Writable before the xattr is written, read-only only after it.
    if (chmodFirst && ::chmod(at.constData(), wanted) != 0)
        return fail(errno);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        bool present = false;
        quint32 old = 0;
        error = readDosAttrib(at, present, old, procAvailable());
        const quint32 value = (old & ~XattrBits) | (attributes & XattrBits);
        if (!error && (present ? value != old : value != 0)) {
            // /proc's link to the entry is followed; a plain path is not.
            const bool follow = procAvailable();
            int r;
            if (value == 0) {
                r = (follow ? ::removexattr : ::lremovexattr)(at.constData(), DosAttribXattr);
            } else {
                const QByteArray text = dosAttribText(value);
                r = (follow ? ::setxattr : ::lsetxattr)(at.constData(), DosAttribXattr, text.constData(),
                                                        size_t(text.size()), 0);
            }
            if (r != 0 && errno != ENOTSUP && errno != ENODATA)
                error = errno;
        }
    }
    if (wanted != mode && !chmodFirst && ::chmod(at.constData(), wanted) != 0 && !error)
        error = errno;
    return error ? fail(error) : succeed();
}

bool LocalFileSystem::setLastWriteTime(const QByteArray &path, qint64 fileTime)
{
    qint64 seconds = 0, nanoseconds = 0;
    fileTimeToUnix(fileTime, seconds, nanoseconds);
    return setModificationTime(path, seconds, nanoseconds);
}

bool LocalFileSystem::setModificationTime(const QByteArray &path, qint64 seconds, qint64 nanoseconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = nanoseconds;
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    if (::utimensat(w.folder, w.name, times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    return succeed();
}

bool LocalFileSystem::modificationTime(const QByteArray &path, qint64 &seconds, qint64 &nanoseconds)
{
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    struct statx sx;
    if (::statx(w.folder, w.name, AT_SYMLINK_NOFOLLOW, STATX_MTIME, &sx) != 0)
        return fail(errno);
    seconds = sx.stx_mtime.tv_sec;
    nanoseconds = sx.stx_mtime.tv_nsec;
    return succeed();
}

bool LocalFileSystem::setPermissions(const QByteArray &path, quint32 permissions)
{
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    Fd entry(::openat(w.folder, w.name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (entry.get() < 0 || ::fstat(entry.get(), &st) != 0)
        return fail(errno);
    if (S_ISLNK(st.st_mode))
        return succeed();
    if (::chmod(pathOf(entry.get(), path).constData(), mode_t(permissions & 07777)) != 0)
        return fail(errno);
    return succeed();
}

bool LocalFileSystem::createFolders(const QByteArray &path)
{
    if (path.isEmpty())
        return fail(ENOENT);
    const int e = makeLevel(path, true);
    return e ? fail(e) : succeed();
}

bool LocalFileSystem::createFolder(const QByteArray &path)
{
    if (path.isEmpty())
        return fail(ENOENT);
    return ::mkdir(path.constData(), 0777) == 0 ? succeed() : fail(errno);
}

bool LocalFileSystem::renameEntry(const QByteArray &from, const QByteArray &to)
{
    // Handles of the old place would name the wrong folder afterwards.
    m_folders.clear();
    if (from.isEmpty() || to.isEmpty())
        return fail(ENOENT);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return succeed();
    return fail(errno);
}

bool LocalFileSystem::linkEntry(const QByteArray &from, const QByteArray &to)
{
    if (from.isEmpty() || to.isEmpty())
        return fail(ENOENT);
    // Flags 0: a link at `from` gets the second name itself, it is not followed.
    return ::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0 ? succeed() : fail(errno);
}

bool LocalFileSystem::copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                               const qint32 *cancel, const CopyDetails &details)
{
    if (isCancelled(cancel))
        return fail(ECANCELED);
    const Where w = where(source);
    if (w.error)
        return fail(w.error);
    if (details.sourceSeen)
        *details.sourceSeen = Info();
    // Looked at before it is opened: a fifo or device is never opened.
    struct stat st;
    if (::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    int error;
    if (S_ISLNK(st.st_mode)) {
        const Info seen = infoOfStat(st, source);
        CopyDetails own;
        own.lastWriteTime = details.lastWriteTime;
        if (details.fromSource)
            details.fromSource(seen, own);
        if (details.sourceSeen)
            *details.sourceSeen = seen;
        const struct timespec time = own.lastWriteTime ? timespecOf(*own.lastWriteTime) : st.st_mtim;
        error = copyLink(source, target, time, progress, cancel, details.noReplace);
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EOPNOTSUPP; // a fifo would block, a device never ends
    } else {
        error = copyRegular(source, target, details, progress, cancel);
    }
    return error ? fail(error) : succeed();
}

namespace {

// Opens the source of a copy (O_NONBLOCK: should the entry have turned into a fifo
// meanwhile, open must not hang) and works out from what the open file tells the
// details the copy gets (`own`) and its mode; `seen` is handed to the caller.
int openSourceForCopy(int folder, const char *name, const QByteArray &path, const FileSystem::CopyDetails &details,
                      Fd &in, struct stat &st, FileSystem::CopyDetails &own, mode_t &mode)
{
    in.reset(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        return errno;
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EOPNOTSUPP;
    // What the open source tells, handed to the caller, which may take the copy's
    // attributes and time from it.
    FileSystem::Info seen = infoOfStat(st, path);
    if (details.withSourceAttributes) {
        bool present = false;
        quint32 dos = 0;
        if (readDosAttribOf(in.get(), present, dos) == 0)
            seen.attributes |= dos & XattrBits;
    }
    own.attributes = details.attributes;
    own.lastWriteTime = details.lastWriteTime;
    own.verify = details.verify;
    own.readBackSeam = details.readBackSeam;
    if (details.fromSource)
        details.fromSource(seen, own);
    if (details.sourceSeen)
        *details.sourceSeen = seen;
    // The target's mode follows the source's rwx bits; set-id bits are never copied.
    // R of the attributes takes the write bits away or gives the owner's back.
    mode = st.st_mode & 0777;
    if (own.attributes)
        mode = (*own.attributes & FileSystem::ReadOnly) ? mode_t(mode & ~0222) : mode_t(mode | S_IWUSR);
    return 0;
}

} // namespace

UnnamedCopy LocalFileSystem::copyUnnamed(int sourceFolder, const QByteArray &source, int targetFolder,
                                         const CopyDetails &details, const CopyProgress &progress,
                                         const qint32 *cancel, QSet<QPair<quint64, quint64>> &noReflink, int &error,
                                         bool unnamed)
{
    Fd in;
    struct stat st;
    CopyDetails own;
    mode_t mode = 0;
    Info seen;
    CopyDetails withSeen = details;
    withSeen.sourceSeen = &seen;
    error = openSourceForCopy(sourceFolder, FileSystem::fileNameOf(source).data(), source, withSeen, in, st, own,
                              mode);
    if (error)
        return {};
    // Read back when verified: opened for reading too.
    const int access = own.verify ? O_RDWR : O_WRONLY;
    Fd out(unnamed ? ::openat(targetFolder, ".", O_TMPFILE | access | O_CLOEXEC, mode | S_IWUSR) : -1);
    if (out.get() >= 0) {
        error = fillCopy(in.get(), out.get(), st, mode, own, progress, cancel, noReflink);
        if (error)
            return {};
        return UnnamedCopy(out.release(), seen);
    }
    if (unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = errno;
        return {};
    }
    // No unnamed files (a share): a temporary name, locked until the walk renames it.
    Fd folder(::dup(targetFolder));
    if (folder.get() < 0) {
        error = errno;
        return {};
    }
    QByteArray temp;
    out.reset(createLockedTemporary(targetFolder, tempName, access, mode | S_IWUSR, temp, error));
    if (out.get() < 0)
        return {};
    UnnamedCopy copy(out.release(), seen, folder.release(), temp);
    error = fillCopy(in.get(), copy.fd(), st, mode, own, progress, cancel, noReflink);
    if (error)
        return {}; // removed with the copy
    return copy;
}

bool LocalFileSystem::linkUnnamedCopy(UnnamedCopy &copy, const QByteArray &target)
{
    if (!copy.isValid())
        return fail(EBADF);
    const Where to = where(target);
    if (to.error)
        return fail(to.error);
    if (copy.isNamed()) {
        // Closed first: a share reports a full disk only then. The lock stays with the
        // duplicate until the file has its name.
        const Fd lock(::dup(copy.fd()));
        if (const int error = Fd(copy.release()).close())
            return fail(error);
        // A share answers each call over the network: what it cannot do is asked once.
        const int error =
            renameTemporary(copy.folder(), copy.temporaryName(), to.name, true, to.folder, &m_noReplaceFails);
        if (error)
            return fail(error); // the temporary file goes with the copy
        copy.releaseName();
        return succeed();
    }
    if (const int error = linkUnnamed(copy.fd(), to.folder, to.name))
        return fail(error);
    const int error = closeLinked(copy.release(), to.folder, to.name);
    return error ? fail(error) : succeed();
}

int LocalFileSystem::copyRegular(const QByteArray &source, const QByteArray &target, const CopyDetails &details,
                                 const CopyProgress &progress, const qint32 *cancel)
{
    const Where from = where(source);
    if (from.error)
        return from.error;
    Fd in;
    struct stat st;
    CopyDetails own;
    mode_t mode = 0;
    if (const int error = openSourceForCopy(from.folder, from.name, source, details, in, st, own, mode))
        return error;

    const Where to = where(target);
    if (to.error)
        return to.error;
    const bool inFolderHandle = to.folder != AT_FDCWD;
    // Owner-writable until the end: A and S can only be written then (Linux refuses a
    // non-root owner user xattrs on a file without write permission).
    const mode_t createMode = mode | S_IWUSR;
    // A verified copy is read back through its own descriptor.
    const int writeAccess = own.verify ? O_RDWR : O_WRONLY;

    // First an unnamed file in the target's folder (O_TMPFILE), linked under the
    // target's name once it is complete: no name ever shows a half-written file, and
    // a new file needs no rename (two changes of the folder, and on ext4 the data
    // forced out at once). Linking never replaces: where the name is taken (an
    // update, or a file that appeared meanwhile) the file gets a temporary name and
    // replaces the target by rename, as a named temporary file does. File systems
    // without unnamed files (FAT, network) take the named temporary file throughout.
    if (!m_noUnnamedLink) {
        const QByteArray folder = inFolderHandle ? QByteArray(".") : FileSystem::parentPath(target);
        Fd out(::openat(to.folder, folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | writeAccess | O_CLOEXEC,
                        createMode));
        if (out.get() >= 0) {
            if (const int error = fillCopy(in.get(), out.get(), st, mode, own, progress, cancel, m_noReflink))
                return error; // the unnamed file goes with its descriptor
            int error = linkUnnamed(out.get(), to.folder, to.name);
            if (!error)
                return closeLinked(out.release(), to.folder, to.name);
            if (error == EEXIST && details.noReplace)
                return EEXIST; // the unnamed file goes with its descriptor
            if (error == EEXIST) {
                // Locked before it has a name: a run cleaning up after a crash
                // (removeStaleTemporary) leaves it alone.
                ::flock(out.get(), LOCK_EX | LOCK_NB);
                QByteArray temp;
                for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                    temp = tempBeside(inFolderHandle, target);
                    error = linkUnnamed(out.get(), to.folder, temp.constData());
                }
                return error ? error : closeAndRename(out.release(), to.folder, temp, to.name, false);
            }
            if (error != ENOLINK)
                return error;
            // Neither way of linking is open to this process: named files from now on.
            m_noUnnamedLink = true;
        }
    }

    QByteArray temp;
    int created = 0;
    Fd out(createLockedTemporary(to.folder, [&] { return tempBeside(inFolderHandle, target); }, writeAccess,
                                 createMode, temp, created));
    if (out.get() < 0)
        return created;
    if (const int error = fillCopy(in.get(), out.get(), st, mode, own, progress, cancel, m_noReflink)) {
        ::unlinkat(to.folder, temp.constData(), 0);
        return error;
    }
    // A folder at the target is found by the rename (EISDIR).
    return closeAndRename(out.release(), to.folder, temp, to.name, details.noReplace);
}

int LocalFileSystem::fillCopy(int in, int out, const struct stat &st, unsigned mode, const CopyDetails &details,
                              const CopyProgress &progress, const qint32 *cancel,
                              QSet<QPair<quint64, quint64>> &noReflink)
{
    struct stat ost;
    int error = ::fstat(out, &ost) == 0 ? 0 : errno;
    // Fewer blocks than the size needs: holes, which the copy keeps.
    const bool sparse = st.st_size > 0 && qint64(st.st_blocks) * 512 < qint64(st.st_size);
    if (!error) {
        const QPair<quint64, quint64> devices(st.st_dev, ost.st_dev);
        bool cloned = false;
        if (!details.verify && !noReflink.contains(devices)) {
            if (::ioctl(out, FICLONE, in) == 0) {
                cloned = true;
                if (progress)
                    progress(st.st_size, st.st_size);
                if (isCancelled(cancel))
                    error = ECANCELED;
            } else if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL
                       || errno == ENOSYS) {
                noReflink.insert(devices);
            }
        }
        // Room for a large file in one go: the file system lays it out at once (about
        // a tenth faster on ext4), and a full disk shows before any data is written.
        // KEEP_SIZE: nothing is zero-filled where a file system would (FAT).
        if (!cloned && !sparse && st.st_size >= CopyChunk
            && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && isDiskFull(errno))
            error = errno;
        if (!cloned && !error && !details.verify)
            error = copyData(in, out, st.st_size, sparse, progress, cancel);
        if (details.verify && !error) {
            XXH3_state_t *hash = XXH3_createState();
            if (!hash)
                return ENOMEM;
            XXH3_64bits_reset(hash);
            error = copyData(in, out, st.st_size, sparse, progress, cancel, hash);
            const quint64 expected = XXH3_64bits_digest(hash);
            XXH3_freeState(hash);
            if (!error)
                error = verifyCopy(out, st.st_size, expected, details, cancel);
        }
    }
    // Mode, attributes and time on the open file, before it has the target's name:
    // set by path afterwards, a target swapped for a link meanwhile would pass them
    // on to whatever it points to. Attributes that cannot be set fail no copy.
    if (!error && details.attributes && (*details.attributes & XattrBits)) {
        const QByteArray text = dosAttribText(*details.attributes & XattrBits);
        ::fsetxattr(out, DosAttribXattr, text.constData(), size_t(text.size()), 0);
    }
    // Created with the mode already, unless it was made writable for the moment, or
    // the umask or a default ACL took some away.
    if (!error && (ost.st_mode & 07777) != mode)
        ::fchmod(out, mode_t(mode));
    if (!error) {
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          details.lastWriteTime ? timespecOf(*details.lastWriteTime) : st.st_mtim};
        if (::futimens(out, times) != 0)
            error = errno;
    }
    return error;
}

int LocalFileSystem::linkUnnamed(int fd, int folder, const char *name)
{
    // By the descriptor itself where the kernel allows it (always with
    // CAP_DAC_READ_SEARCH, for the opener since Linux 6.10), else through /proc.
    if (!m_noEmptyPathLink) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW) == 0) {
        // The first way was refused, not the folder missing: the second worked.
        m_noEmptyPathLink = true;
        return 0;
    }
    const int error = errno;
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        return ENOLINK; // no /proc: no way at all
    return error;
}

int LocalFileSystem::closeLinked(int fd, int folder, const char *name)
{
    // Network file systems report a full disk only at the close: the file just
    // linked is then incomplete and goes again.
    Fd out(fd);
    const int error = out.close();
    if (error)
        ::unlinkat(folder, name, 0);
    return error;
}

int LocalFileSystem::closeAndRename(int fd, int folder, const QByteArray &temp, const char *name, bool noReplace)
{
    Fd out(fd);
    // The lock belongs to the open file: a second descriptor keeps it past the close.
    const Fd lock(::dup(out.get()));
    int error = out.close();
    if (!error)
        error = renameTemporary(folder, temp, name, noReplace);
    if (error)
        ::unlinkat(folder, temp.constData(), 0);
    return error;
}

int LocalFileSystem::renameTemporary(int folder, const QByteArray &temp, const char *name, bool noReplace,
                                      int toFolder, bool *noReplaceFails)
{
    if (toFolder == -1)
        toFolder = folder;
    if (!noReplace)
        return ::renameat(folder, temp.constData(), toFolder, name) == 0 ? 0 : errno;
    if (!noReplaceFails || !*noReplaceFails) {
        if (::renameat2(folder, temp.constData(), toFolder, name, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        if (noReplaceFails)
            *noReplaceFails = true;
    }
    // A file system that cannot rename without replacing: a look just before.
    struct stat st;
    if (::fstatat(toFolder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, temp.constData(), toFolder, name) == 0 ? 0 : errno;
}

int LocalFileSystem::verifyCopy(int out, qint64 size, quint64 expected, const CopyDetails &details,
                                const qint32 *cancel)
{
    // On the device, not in the cache: what is read back then comes from the medium
    // (a stick that lies about its size, failing blocks).
    if (::fdatasync(out) != 0)
        return errno;
    ::posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED);
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> hash(XXH3_createState(), &XXH3_freeState);
    if (!hash)
        return ENOMEM;
    XXH3_64bits_reset(hash.get());
    std::vector<char> buffer(static_cast<size_t>(CopyChunk));
    qint64 offset = 0;
    for (;;) {
        const ssize_t n = ::pread(out, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        if (details.readBackSeam)
            details.readBackSeam(buffer.data(), n);
        XXH3_64bits_update(hash.get(), buffer.data(), size_t(n));
        offset += n;
        if (isCancelled(cancel))
            return ECANCELED;
    }
    return offset == size && XXH3_64bits_digest(hash.get()) == expected ? 0 : VerifyFailed;
}

int LocalFileSystem::copyData(int in, int out, qint64 total, bool sparse, const CopyProgress &progress,
                              const qint32 *cancel, void *hashState)
{
    auto *hash = static_cast<XXH3_state_t *>(hashState);
    // The checksum needs the bytes themselves: read and written here, not by the kernel.
    bool useRange = !hash;
    // Holes read back as zeros, so they are summed as such.
    const auto hashZeros = [hash](qint64 length) {
        static const char zeros[65536] = {};
        while (hash && length > 0) {
            const qint64 n = std::min<qint64>(length, qint64(sizeof zeros));
            XXH3_64bits_update(hash, zeros, size_t(n));
            length -= n;
        }
    };
    std::vector<char> buffer;
    qint64 chunk = CopyChunk; // grows and shrinks with the speed (copy_file_range only)
    qint64 reported = -1;     // the position last reported to progress
    // Copies [from, to) (to < 0: up to the end), reporting the position reached.
    const auto copyRange = [&](loff_t from, loff_t to) -> int {
        loff_t inOffset = from, outOffset = from;
        for (;;) {
            const qint64 want = to < 0 ? chunk : std::min<qint64>(chunk, to - inOffset);
            if (want <= 0)
                return 0;
            ssize_t n;
            if (useRange) {
                const auto started = std::chrono::steady_clock::now();
                n = ::copy_file_range(in, &inOffset, out, &outOffset, size_t(want), 0);
                const auto took = std::chrono::steady_clock::now() - started;
                if (took < std::chrono::milliseconds(20))
                    chunk = std::min(chunk * 2, MaxCopyChunk);
                else if (took > std::chrono::milliseconds(80))
                    chunk = std::max(chunk / 2, CopyChunk);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                        return errno;
                    useRange = false;
                    continue;
                }
                // Some file systems answer 0 instead of an error; read them the plain way
                // (which ends the range should the file really have become shorter).
                if (n == 0 && inOffset < (to < 0 ? total : to)) {
                    useRange = false;
                    continue;
                }
            } else {
                if (buffer.empty())
                    buffer.resize(size_t(CopyChunk));
                n = ::pread(in, buffer.data(), size_t(std::min<qint64>(want, qint64(buffer.size()))), inOffset);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    return errno;
                }
                if (const int e = writeAllAt(out, buffer.data(), n, outOffset))
                    return e;
                if (hash)
                    XXH3_64bits_update(hash, buffer.data(), size_t(n));
                inOffset += n;
                outOffset += n;
            }
            if (n == 0)
                return 0;
            reported = inOffset;
            if (progress)
                progress(total, inOffset);
            if (isCancelled(cancel))
                return ECANCELED;
            // The size it had when opened is what is copied (its time is that of then,
            // too); asking for more would cost one more call for every file.
            if (total > 0 && inOffset >= total)
                return 0;
        }
    };

    if (!sparse) {
        if (const int e = copyRange(0, -1))
            return e;
    } else {
        // Only the data: the holes between stay holes in the copy.
        loff_t position = 0;
        while (position < total) {
            const off_t data = ::lseek(in, position, SEEK_DATA);
            if (data < 0) {
                if (errno == ENXIO) {
                    hashZeros(total - position);
                    break; // a hole up to the end
                }
                // No SEEK_DATA here: everything, the plain way.
                if (const int e = copyRange(position, total))
                    return e;
                break;
            }
            off_t hole = ::lseek(in, data, SEEK_HOLE);
            if (hole < 0 || hole > total)
                hole = total;
            hashZeros(qint64(data) - position);
            if (const int e = copyRange(data, hole))
                return e;
            position = hole;
        }
        // The size, also when the file ends in a hole.
        if (::ftruncate(out, total) != 0)
            return errno;
        if (reported != total) {
            reported = total;
            if (progress)
                progress(total, total);
            if (isCancelled(cancel))
                return ECANCELED;
        }
    }
    if (reported <= 0 && !sparse) {
        if (progress)
            progress(total, 0);
        if (isCancelled(cancel))
            return ECANCELED;
    }
    return 0;
}

int LocalFileSystem::copyLink(const QByteArray &source, const QByteArray &target, struct timespec time,
                              const CopyProgress &progress, const qint32 *cancel, bool noReplace)
{
    const Where from = where(source);
    if (from.error)
        return from.error;
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlinkat(from.folder, from.name, text.data(), size_t(text.size()));
        if (n < 0)
            return errno;
        if (n < text.size()) {
            text.truncate(n);
            break;
        }
        text.resize(text.size() * 2);
    }
    const Where to = where(target);
    if (to.error)
        return to.error;
    QByteArray temp;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temp = tempBeside(to.folder != AT_FDCWD, target);
        error = ::symlinkat(text.constData(), to.folder, temp.constData()) == 0 ? 0 : errno;
    }
    if (error)
        return error;
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    if (::utimensat(to.folder, temp.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    if (!error) {
        if (progress)
            progress(0, 0);
        if (isCancelled(cancel))
            error = ECANCELED;
    }
    if (!error)
        error = renameTemporary(to.folder, temp, to.name, noReplace);
    if (error)
        ::unlinkat(to.folder, temp.constData(), 0);
    return error;
}

bool LocalFileSystem::moveToTrash(const QByteArray &path)
{
    m_folders.clear(); // a folder kept open may be the one that goes
    QByteArray absolute = path;
    if (!absolute.startsWith('/')) {
        char *cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return fail(errno);
        absolute = joinPath(QByteArray(cwd), path);
        std::free(cwd);
    }
    while (absolute.size() > 1 && absolute.endsWith('/'))
        absolute.chop(1);
    // Renamed out of its folder's handle: below a root, a folder on the way swapped
    // for a link never lets something outside go to the trash.
    const Where w = where(absolute);
    if (w.error)
        return fail(w.error);
    // A rename would take a mount inside the folder along into the trash.
    struct stat st;
    if (::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    if (S_ISDIR(st.st_mode) && !mountPointsWithin(absolute).isEmpty())
        return fail(EBUSY);
    const int e = Trash::moveAt(w.folder, QByteArray(w.name), absolute);
    return e ? fail(e) : succeed();
}

bool LocalFileSystem::removePermanently(const QByteArray &path)
{
    m_folders.clear();
    // Inside its folder's handle: below a root, a folder on the way swapped for a
    // link never lets something outside be deleted.
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    struct stat st;
    if (::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(w.folder, w.name, 0) == 0 ? succeed() : fail(errno);
    int fd = ::openat(w.folder, w.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && st.st_uid == ::geteuid()
        && ::fchmodat(w.folder, w.name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
        fd = ::openat(w.folder, w.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // A mount point itself: emptying it would empty the mounted volume.
    if (Placement place; placementOf(fd, place) == 0 && place.mountRoot) {
        ::close(fd);
        return fail(EBUSY);
    }
    const int e = removeContent(fd);
    if (::unlinkat(w.folder, w.name, AT_REMOVEDIR) != 0)
        return fail(e ? e : errno);
    return succeed();
}

bool LocalFileSystem::removeEmptyFolder(const QByteArray &path)
{
    m_folders.clear();
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    struct stat st;
    if (::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    if (!S_ISDIR(st.st_mode))
        return fail(ENOTDIR);
    return ::unlinkat(w.folder, w.name, AT_REMOVEDIR) == 0 ? succeed() : fail(errno);
}

QList<QByteArray> LocalFileSystem::mountPointsWithin(const QByteArray &path)
{
    const QByteArray resolved = canonicalPath(path);
    if (resolved.isEmpty())
        return {};
    const QList<MountTable::Mount> mounts = MountTable::current();
    if (mounts.isEmpty()) {
        setLastError(ENOENT); // no /proc
        return {};
    }
    const QByteArray below = resolved.endsWith('/') ? resolved : resolved + '/';
    QList<QByteArray> found;
    for (const MountTable::Mount &m : mounts) {
        if (m.mountPoint == resolved)
            found.append(path);
        else if (m.mountPoint.startsWith(below))
            found.append(joinPath(path, m.mountPoint.mid(below.size())));
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    setLastError(0);
    return found;
}

bool LocalFileSystem::isOwnTemporary(const QByteArray &name) const
{
    const qsizetype prefix = qstrlen(TempPrefix);
    if (name.size() != prefix + TempSuffixLength || !name.startsWith(TempPrefix))
        return false;
    return std::all_of(name.cbegin() + prefix, name.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool LocalFileSystem::removeStaleTemporary(const QByteArray &path, qint64 before)
{
    if (!isOwnTemporary(fileName(path)))
        return fail(EINVAL);
    const Where w = where(path);
    if (w.error)
        return fail(w.error);
    struct statx sx;
    if (::statx(w.folder, w.name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_CTIME, &sx) != 0)
        return fail(errno);
    // The change time, which a copy cannot set back: the data time is the source's.
    if (fileTimeFromUnix(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec) >= before)
        return fail(EBUSY);
    if (S_ISLNK(sx.stx_mode))
        return ::unlinkat(w.folder, w.name, 0) == 0 ? succeed() : fail(errno);
    if (!S_ISREG(sx.stx_mode))
        return fail(EINVAL);
    const Fd fd(::openat(w.folder, w.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return fail(errno);
    if (st.st_ino != sx.stx_ino)
        return fail(EBUSY); // replaced meanwhile
    // A copy in progress holds it locked.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    return ::unlinkat(w.folder, w.name, 0) == 0 ? succeed() : fail(errno);
}

bool LocalFileSystem::isFat(const QByteArray &path)
{
    struct statfs fs;
    if (::statfs(path.constData(), &fs) != 0)
        return fail(errno);
    succeed();
    return fs.f_type == MSDOS_SUPER_MAGIC;
}

bool LocalFileSystem::liesOnAbsentVolume(const QByteArray &path)
{
    const QByteArray wanted = collapseSeparators(path);
    if (!wanted.startsWith('/'))
        return false;
    // The nearest ancestor that is there, resolved, with the rest of the path below it.
    QByteArray existing = wanted;
    QByteArray resolved;
    while (resolved.isEmpty()) {
        resolved = canonicalPath(existing);
        if (resolved.isEmpty()) {
            if (existing == "/")
                return false;
            existing = parentPath(existing);
        }
    }
    const QByteArray rest = wanted.mid(existing == "/" ? 1 : existing.size() + 1);
    const QByteArray full = rest.isEmpty() ? resolved : joinPath(resolved, rest);
    const auto atOrBelow = [](const QByteArray &p, const QByteArray &folder) {
        return p == folder || (p.startsWith(folder) && (folder.endsWith('/') || p.at(folder.size()) == '/'));
    };

    const QList<MountTable::Mount> mounts = MountTable::current();
    const auto mounted = [&mounts](const QByteArray &point) {
        return std::any_of(mounts.begin(), mounts.end(), [&point](const MountTable::Mount &m) {
            return m.mountPoint == point;
        });
    };
    if (!mounted(resolved)) {
        for (const QByteArray &media : {QByteArray("/media"), QByteArray("/run/media"), QByteArray("/mnt")}) {
            if (atOrBelow(resolved, media) || atOrBelow(existing, media))
                return true;
        }
    }
    for (const QByteArray &point : MountTable::parseFstab(fstabText())) {
        const QByteArray p = collapseSeparators(point);
        if (p != "/" && !mounted(p) && (atOrBelow(full, p) || atOrBelow(wanted, p)))
            return true;
    }
    return false;
}

QByteArray LocalFileSystem::fstabText()
{
    QFile file(QStringLiteral("/etc/fstab"));
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

bool LocalFileSystem::volumeSpace(const QByteArray &path, qint64 &free, qint64 &total)
{
    struct statvfs st;
    if (::statvfs(path.constData(), &st) != 0)
        return fail(errno);
    free = qint64(st.f_bavail) * qint64(st.f_frsize);
    total = qint64(st.f_blocks) * qint64(st.f_frsize);
    return succeed();
}

QByteArray LocalFileSystem::canonicalPath(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) {
        setLastError(errno);
        return {};
    }
    QByteArray result(resolved);
    std::free(resolved);
    setLastError(0);
    return result;
}

QByteArray LocalFileSystem::mountPoint(const QByteArray &path)
{
    const QByteArray resolved = canonicalPath(path);
    if (resolved.isEmpty())
        return {};
    const QByteArray mp = MountTable::mountPointOf(MountTable::current(), resolved);
    setLastError(mp.isEmpty() ? ENOENT : 0);
    return mp;
}

QByteArray LocalFileSystem::volumeKey(const QByteArray &folder)
{
    const QByteArray resolved = canonicalPath(folder);
    if (resolved.isEmpty())
        return {};
    const QByteArray mount = MountTable::mountPointOf(MountTable::current(), resolved);
    struct stat st;
    if (mount.isEmpty() || ::stat(mount.constData(), &st) != 0)
        return "path:" + resolved;
    // The volume's UUID: the link in /dev/disk/by-uuid whose device is the mount's.
    QByteArray uuid;
    if (DIR *dir = ::opendir("/dev/disk/by-uuid")) {
        while (const dirent *e = ::readdir(dir)) {
            struct stat dev;
            if (e->d_name[0] == '.' || ::fstatat(::dirfd(dir), e->d_name, &dev, 0) != 0)
                continue;
            if (S_ISBLK(dev.st_mode) && dev.st_rdev == st.st_dev) {
                uuid = e->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    succeed();
    if (uuid.isEmpty())
        return "path:" + resolved;
    QByteArray below = resolved.mid(mount == "/" ? 0 : mount.size());
    if (below.isEmpty())
        below = "/";
    return "uuid:" + uuid + ':' + below;
}

bool LocalFileSystem::sameFolder(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return succeed();
    if (a.isEmpty() || b.isEmpty()) {
        succeed();
        return false;
    }
    struct stat sa, sb;
    if (::stat(a.constData(), &sa) != 0 || ::stat(b.constData(), &sb) != 0)
        return fail(errno);
    succeed();
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
