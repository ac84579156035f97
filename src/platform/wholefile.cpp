#include "wholefile.h"

#include "filesystem.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hands the pieces of `produce` to the descriptor.
int produceInto(int fd, const WholeFile::Produce &produce)
{
    return produce([fd](const QByteArray &piece) { return WholeFile::writeAll(fd, piece); });
}

int writeInPlace(const QByteArray &path, const WholeFile::Produce &produce)
{
    // No O_CREAT, no O_TRUNC: the node stays what it is. O_NONBLOCK only for the
    // open, so that a fifo nobody reads fails instead of hanging the program.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int flags = ::fcntl(fd, F_GETFL);
    int error = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? errno : 0;
    if (!error)
        error = produceInto(fd, produce);
    if (::close(fd) != 0 && !error)
        error = errno;
    return error;
}

// The file a link points to, so that the link stays and its file gets the content.
QByteArray resolved(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char *real = ::realpath(path.constData(), nullptr);
    if (!real)
        return path; // a dangling link is replaced like a missing file
    QByteArray result(real);
    std::free(real);
    return result;
}

} // namespace

int WholeFile::read(const QByteArray &path, qint64 maxSize, QByteArray &data)
{
    data.clear();
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fstat(fd, &st) == 0 ? (S_ISREG(st.st_mode) ? 0 : EINVAL) : errno;
    // Up to one byte more than allowed, which tells a file that is too large.
    while (!error && data.size() <= maxSize) {
        const qsizetype chunk = qsizetype(std::min<qint64>(maxSize + 1 - data.size(), 1 << 16));
        const qsizetype at = data.size();
        data.resize(at + chunk);
        const ssize_t n = ::read(fd, data.data() + at, size_t(chunk));
        if (n < 0 && errno == EINTR) {
            data.resize(at);
            continue;
        }
        data.resize(at + std::max<ssize_t>(n, 0));
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
    }
    ::close(fd);
    if (!error && data.size() > maxSize)
        error = EFBIG;
    if (error)
        data.clear();
    return error;
}

int WholeFile::write(const QByteArray &path, const QByteArray &data)
{
    return write(path, [&data](const Put &put) { return put(data); });
}

int WholeFile::write(const QByteArray &path, const Produce &produce)
{
    if (path.isEmpty())
        return ENOENT;
    const QByteArray target = resolved(path);
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return writeInPlace(target, produce);

    const QByteArray folder = FileSystem::parentPath(target);
    const QByteArray prefix = FileSystem::joinPath(folder.isEmpty() ? QByteArray(".") : folder, ".~ordovix-save-");
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = prefix + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = 0;
    // The old file's permissions live on in the new one.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = produceInto(fd, produce);
    if (!error)
        error = writeOut(fd);
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temp.constData());
    return error;
}

int WholeFile::writeOut(int fd)
{
    // On the disk before the name changes hands: a crash leaves the old file or the
    // complete new one, since the journal flushes the disk's cache before it commits
    // the rename. Not fdatasync: that waits for the journal and the disk's cache,
    // which after a long copy hold seconds of copied data, themselves not forced out.
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
        == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Where that is not offered, the whole way.
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

int WholeFile::writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

bool WholeFile::sameFile(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    struct stat sa, sb;
    return ::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}
