#include "localfilesystem.h"

#include "mounttable.h"
#include "trash.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

// Reads the value of user.DOSATTRIB. Returns 0 (with `present` false when there is
// none or the file system has no user xattrs) or an errno.
int readDosAttrib(const QByteArray &path, bool &present, quint32 &value)
{
    present = false;
    value = 0;
    char buffer[256];
    ssize_t n = ::lgetxattr(path.constData(), DosAttribXattr, buffer, sizeof buffer - 1);
    QByteArray big;
    if (n < 0 && errno == ERANGE) {
        const ssize_t size = ::lgetxattr(path.constData(), DosAttribXattr, nullptr, 0);
        if (size >= 0) {
            big.resize(size + 1);
            n = ::lgetxattr(path.constData(), DosAttribXattr, big.data(), size_t(size));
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

QByteArray tempName()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(LocalFileSystem::TempPrefix);
    for (int i = 0; i < 6; ++i)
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

// Empties the folder open as `fd` (taken over and closed), never leaving it through a
// link nor into another file system mounted below it (EXDEV: that mount stays whole).
// Returns the first error; goes on after one.
int removeContent(int fd, dev_t device)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    // Read the whole level first: removing while reading is not reliable everywhere.
    struct Item
    {
        QByteArray name;
        bool folder;
    };
    std::vector<Item> items;
    int first = 0;
    for (;;) {
        errno = 0;
        const dirent *d = ::readdir(dir);
        if (!d) {
            if (errno)
                first = errno;
            break;
        }
        if ((d->d_name[0] == '.' && d->d_name[1] == 0)
            || (d->d_name[0] == '.' && d->d_name[1] == '.' && d->d_name[2] == 0))
            continue;
        bool folder = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        items.push_back({QByteArray(d->d_name), folder});
    }
    const int dfd = ::dirfd(dir);
    bool openedUp = false;
    // Unlinks, and when this folder refuses it, gives ourselves write permission on the
    // folder (it is being deleted anyway) and tries once more.
    const auto unlinkHere = [&](const char *name, int flags) {
        if (::unlinkat(dfd, name, flags) == 0)
            return 0;
        const int e = errno;
        struct stat st;
        if (e != EACCES || openedUp || ::fstat(dfd, &st) != 0 || st.st_uid != ::geteuid())
            return e;
        openedUp = true;
        if (::fchmod(dfd, (st.st_mode & 07777) | S_IRWXU) != 0)
            return e;
        return ::unlinkat(dfd, name, flags) == 0 ? 0 : errno;
    };
    for (const Item &item : items) {
        const char *name = item.name.constData();
        int e = 0;
        if (item.folder) {
            int sub = ::openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 && errno == EACCES) {
                struct stat st;
                if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                    && st.st_uid == ::geteuid() && ::fchmodat(dfd, name, (st.st_mode & 07777) | S_IRWXU, 0) == 0)
                    sub = ::openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                else
                    errno = EACCES;
            }
            struct stat subStat;
            if (sub >= 0 && (::fstat(sub, &subStat) != 0 || subStat.st_dev != device)) {
                ::close(sub);
                sub = -1;
                errno = EXDEV;
            }
            if (sub >= 0) {
                e = removeContent(sub, device);
                if (const int r = unlinkHere(name, AT_REMOVEDIR); r && !e)
                    e = r;
            } else if (errno == ELOOP || errno == ENOTDIR) {
                // Replaced by a link or file since it was read: delete that, never follow it.
                e = unlinkHere(name, 0);
            } else {
                e = errno;
            }
        } else {
            e = unlinkHere(name, 0);
        }
        if (e && e != ENOENT && !first) // ENOENT: gone already, which is what we wanted
            first = e;
    }
    ::closedir(dir);
    return first;
}

// ForceDirectories: one level; missing parents first.
int makeLevel(const QByteArray &path, bool last)
{
    for (int round = 0; round < 2; ++round) {
        if (::mkdir(path.constData(), 0777) == 0)
            return 0;
        const int e = errno;
        if (e == EEXIST) {
            if (!last)
                return 0; // whatever stands there, the next level down tells (ENOTDIR)
            struct stat st;
            return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : EEXIST;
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

} // namespace

LocalFileSystem::Where LocalFileSystem::where(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "/name", a bare name and a path ending in "/" go as they are.
    if (slash > 0 && slash + 1 < path.size()) {
        const int folder = m_folders.handle(QByteArrayView(path.constData(), slash));
        if (folder >= 0)
            return {folder, path.constData() + slash + 1};
    }
    return {AT_FDCWD, path.constData()};
}

bool LocalFileSystem::listFolder(const QByteArray &folder, QList<Entry> &entries)
{
    m_freshCopy = {};
    entries.clear();
    const Where w = where(folder);
    const int fd = ::openat(w.folder, w.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // getdents64 straight into a buffer: the descriptor stays ours, so that the
    // entries can then be looked up inside it (keepFoldersOpen).
    alignas(8) char buffer[32768];
    int error = 0;
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t offset = 0; offset < n;) {
            const auto *d = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            offset += d->d_reclen;
            const char *name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            Kind k;
            switch (d->d_type) {
            case DT_REG: k = Kind::File; break;
            case DT_DIR: k = Kind::Folder; break;
            case DT_LNK: k = Kind::Link; break;
            case DT_UNKNOWN: {
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone since it was read
                k = kindOfMode(st.st_mode);
                break;
            }
            default: k = Kind::Other; break;
            }
            entries.append(Entry{QByteArray(name), k});
        }
    }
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
    if (::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        setLastError(errno);
        return Kind::None;
    }
    setLastError(0);
    return kindOfMode(st.st_mode);
}

bool LocalFileSystem::info(const QByteArray &path, Info &info, InfoDetail detail)
{
    info = Info();
    const Where w = where(path);
    struct statx sx;
    if (::statx(w.folder, w.name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO, &sx) != 0)
        return fail(errno);
    info.kind = kindOfMode(sx.stx_mode);
    info.size = qint64(sx.stx_size);
    info.lastWriteTime = fileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info.permissions = sx.stx_mode & 07777;
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    if (detail == WithAttributes) {
        quint32 a = 0;
        if (info.kind == Kind::Folder)
            a |= Directory;
        if (info.kind != Kind::Link && !(sx.stx_mode & S_IWUSR))
            a |= ReadOnly;
        if (fileName(path).startsWith('.'))
            a |= Hidden;
        if (sx.stx_attributes & STATX_ATTR_COMPRESSED)
            a |= Compressed;
        if (sx.stx_attributes & STATX_ATTR_ENCRYPTED)
            a |= Encrypted;
        if (info.kind == Kind::File || info.kind == Kind::Folder) {
            bool present = false;
            quint32 dos = 0;
            if (readDosAttrib(path, present, dos) == 0)
                a |= dos & XattrBits;
        }
        info.attributes = a;
    }
    return succeed();
}

bool LocalFileSystem::setAttributes(const QByteArray &path, quint32 attributes)
{
    const Where w = where(path);
    struct stat st;
    const bool known = ::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool fresh = known && S_ISREG(st.st_mode) && st.st_dev == m_freshCopy.device
                       && st.st_ino == m_freshCopy.inode && m_freshCopy.inode != 0;
    m_freshCopy = {};
    if (!known)
        return fail(errno);
    if (S_ISLNK(st.st_mode))
        return succeed(); // no write bits and no user xattrs on a link
    const mode_t mode = st.st_mode & 07777;
    mode_t wanted = mode;
    if (S_ISREG(st.st_mode))
        wanted = (attributes & ReadOnly) ? mode_t(mode & ~0222) : mode_t(mode | S_IWUSR);
    int error = 0;
    const bool chmodFirst = wanted != mode && (wanted & S_IWUSR);
    // Writable before the xattr is written, read-only only after it.
    if (chmodFirst && ::fchmodat(w.folder, w.name, wanted, 0) != 0)
        return fail(errno);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        bool present = false;
        quint32 old = 0;
        // The file the last copy wrote has none: the copy writes no xattrs.
        if (!fresh)
            error = readDosAttrib(path, present, old);
        const quint32 value = (old & ~XattrBits) | (attributes & XattrBits);
        if (!error && (present ? value != old : value != 0)) {
            int r;
            if (value == 0) {
                r = ::lremovexattr(path.constData(), DosAttribXattr);
            } else {
                const QByteArray text = "0x" + QByteArray::number(value, 16);
                r = ::lsetxattr(path.constData(), DosAttribXattr, text.constData(), size_t(text.size()), 0);
            }
            if (r != 0 && errno != ENOTSUP && errno != ENODATA)
                error = errno;
        }
    }
    if (wanted != mode && !chmodFirst && ::fchmodat(w.folder, w.name, wanted, 0) != 0 && !error)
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
    m_freshCopy = {};
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = nanoseconds;
    const Where w = where(path);
    if (::utimensat(w.folder, w.name, times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    return succeed();
}

bool LocalFileSystem::modificationTime(const QByteArray &path, qint64 &seconds, qint64 &nanoseconds)
{
    const Where w = where(path);
    struct statx sx;
    if (::statx(w.folder, w.name, AT_SYMLINK_NOFOLLOW, STATX_MTIME, &sx) != 0)
        return fail(errno);
    seconds = sx.stx_mtime.tv_sec;
    nanoseconds = sx.stx_mtime.tv_nsec;
    return succeed();
}

bool LocalFileSystem::setPermissions(const QByteArray &path, quint32 permissions)
{
    m_freshCopy = {};
    const Where w = where(path);
    struct stat st;
    if (::fstatat(w.folder, w.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    if (S_ISLNK(st.st_mode))
        return succeed();
    if (::fchmodat(w.folder, w.name, mode_t(permissions & 07777), 0) != 0)
        return fail(errno);
    return succeed();
}

bool LocalFileSystem::createFolders(const QByteArray &path)
{
    m_freshCopy = {};
    if (path.isEmpty())
        return fail(ENOENT);
    const int e = makeLevel(path, true);
    return e ? fail(e) : succeed();
}

bool LocalFileSystem::copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                               const qint32 *cancel)
{
    m_freshCopy = {};
    if (isCancelled(cancel))
        return fail(ECANCELED);
    const Where w = where(source);
    struct statx sx;
    if (::statx(w.folder, w.name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME, &sx) != 0)
        return fail(errno);
    int error;
    if (S_ISLNK(sx.stx_mode))
        error = copyLink(source, target, sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec, progress, cancel);
    else if (S_ISDIR(sx.stx_mode))
        error = EISDIR;
    else if (!S_ISREG(sx.stx_mode))
        error = EOPNOTSUPP; // a fifo would block, a device never ends
    else
        error = copyRegular(source, target, progress, cancel);
    return error ? fail(error) : succeed();
}

int LocalFileSystem::copyRegular(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                                 const qint32 *cancel)
{
    // O_NONBLOCK: should the entry have turned into a fifo meanwhile, open must not hang.
    const Where from = where(source);
    Fd in(::openat(from.folder, from.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        return errno;
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EOPNOTSUPP;
    // The target's mode follows the source's rwx bits; set-id bits are never copied.
    const mode_t mode = st.st_mode & 0777;

    // A folder at the target is found by the rename at the end (EISDIR); the
    // temporary file then goes like after any failure.
    const Where to = where(target);
    QByteArray temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temp = tempBeside(to.folder != AT_FDCWD, target);
        out.reset(::openat(to.folder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (out.get() < 0 && errno != EEXIST)
            return errno;
    }
    if (out.get() < 0)
        return EEXIST;

    struct stat ost;
    int error = ::fstat(out.get(), &ost) == 0 ? 0 : errno;
    if (!error) {
        const QPair<quint64, quint64> devices(st.st_dev, ost.st_dev);
        bool cloned = false;
        if (!m_noReflink.contains(devices)) {
            if (::ioctl(out.get(), FICLONE, in.get()) == 0) {
                cloned = true;
                if (progress)
                    progress(st.st_size, st.st_size);
                if (isCancelled(cancel))
                    error = ECANCELED;
            } else if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL
                       || errno == ENOSYS) {
                m_noReflink.insert(devices);
            }
        }
        // Room for a large file in one go: the file system lays it out at once (about
        // a tenth faster on ext4), and a full disk shows before any data is written.
        // KEEP_SIZE: nothing is zero-filled where a file system would (FAT).
        if (!cloned && st.st_size >= CopyChunk
            && ::fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && isDiskFull(errno))
            error = errno;
        if (!cloned && !error)
            error = copyData(in.get(), out.get(), st.st_size, progress, cancel);
    }
    // Created with the mode already, unless the umask or a default ACL took some away.
    if (!error && (ost.st_mode & 07777) != mode)
        ::fchmod(out.get(), mode);
    if (!error) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        if (::futimens(out.get(), times) != 0)
            error = errno;
    }
    if (const int e = out.close(); e && !error)
        error = e;
    if (!error && ::renameat(to.folder, temp.constData(), to.folder, to.name) != 0)
        error = errno;
    if (error) {
        ::unlinkat(to.folder, temp.constData(), 0);
    } else {
        m_freshCopy.device = ost.st_dev;
        m_freshCopy.inode = ost.st_ino;
    }
    return error;
}

int LocalFileSystem::copyData(int in, int out, qint64 total, const CopyProgress &progress, const qint32 *cancel)
{
    loff_t inOffset = 0, outOffset = 0;
    bool useRange = true;
    std::vector<char> buffer;
    qint64 copied = 0;
    qint64 chunk = CopyChunk; // grows and shrinks with the speed (copy_file_range only)
    for (;;) {
        ssize_t n;
        if (useRange) {
            const auto started = std::chrono::steady_clock::now();
            n = ::copy_file_range(in, &inOffset, out, &outOffset, size_t(chunk), 0);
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
            // Some file systems answer 0 instead of an error; read them the plain way.
            if (n == 0 && copied == 0 && total > 0) {
                useRange = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(size_t(CopyChunk));
            n = ::pread(in, buffer.data(), buffer.size(), inOffset);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (const int e = writeAllAt(out, buffer.data(), n, outOffset))
                return e;
            inOffset += n;
            outOffset += n;
        }
        if (n == 0)
            break;
        copied += n;
        if (progress)
            progress(total, copied);
        if (isCancelled(cancel))
            return ECANCELED;
        // The size it had when opened is what is copied (its time is that of then,
        // too); asking for more would cost one more call for every file.
        if (total > 0 && copied >= total)
            break;
    }
    if (copied == 0) {
        if (progress)
            progress(total, 0);
        if (isCancelled(cancel))
            return ECANCELED;
    }
    return 0;
}

int LocalFileSystem::copyLink(const QByteArray &source, const QByteArray &target, qint64 seconds,
                              qint64 nanoseconds, const CopyProgress &progress, const qint32 *cancel)
{
    const Where from = where(source);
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
    QByteArray temp;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temp = tempBeside(to.folder != AT_FDCWD, target);
        error = ::symlinkat(text.constData(), to.folder, temp.constData()) == 0 ? 0 : errno;
    }
    if (error)
        return error;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    if (::utimensat(to.folder, temp.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    if (!error) {
        if (progress)
            progress(0, 0);
        if (isCancelled(cancel))
            error = ECANCELED;
    }
    if (!error && ::renameat(to.folder, temp.constData(), to.folder, to.name) != 0)
        error = errno;
    if (error)
        ::unlinkat(to.folder, temp.constData(), 0);
    return error;
}

bool LocalFileSystem::moveToTrash(const QByteArray &path)
{
    m_folders.clear(); // a folder kept open may be the one that goes
    m_freshCopy = {};
    QByteArray absolute = path;
    if (!absolute.startsWith('/')) {
        char *cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return fail(errno);
        absolute = joinPath(QByteArray(cwd), path);
        std::free(cwd);
    }
    const int e = Trash::move(absolute);
    return e ? fail(e) : succeed();
}

bool LocalFileSystem::removePermanently(const QByteArray &path)
{
    m_folders.clear();
    m_freshCopy = {};
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return fail(errno);
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0 ? succeed() : fail(errno);
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && st.st_uid == ::geteuid()
        && ::chmod(path.constData(), (st.st_mode & 07777) | S_IRWXU) == 0)
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    const int e = removeContent(fd, st.st_dev);
    if (::rmdir(path.constData()) != 0)
        return fail(e ? e : errno);
    return succeed();
}

bool LocalFileSystem::isFat(const QByteArray &path)
{
    struct statfs fs;
    if (::statfs(path.constData(), &fs) != 0)
        return fail(errno);
    succeed();
    return fs.f_type == MSDOS_SUPER_MAGIC;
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
