#pragma once

#include <QByteArray>

#include <functional>

// Whole files read and written by their byte paths (names that are not UTF-8
// included), for settings and protocol files. Links are followed, as a user naming
// a file expects.
class WholeFile
{
public:
    // Reads a regular file of at most `maxSize` bytes into `data`. Returns 0 or an
    // errno: EFBIG when it is larger, EINVAL when it is no regular file (a fifo or
    // device is never opened: reading could block or never end).
    static int read(const QByteArray &path, qint64 maxSize, QByteArray &data);

    // Makes `data` the whole content of `path`. A regular file, or a new one, is
    // replaced only once the new content is complete: it goes into a temporary file
    // beside it, which takes the old file's permissions and is renamed over it, so a
    // failure leaves the old file (or none) as it was. An existing fifo, device or
    // socket is written in place and never replaced (/dev/null stays a device); a
    // fifo without a reader fails at once with ENXIO instead of waiting. Returns 0 or
    // an errno.
    static int write(const QByteArray &path, const QByteArray &data);

    // Takes one piece of the content; returns 0 or an errno.
    using Put = std::function<int(const QByteArray &piece)>;
    // Hands the pieces of a content in order to `put`; returns 0 or an errno (the
    // first error of `put`, or its own).
    using Produce = std::function<int(const Put &put)>;
    // The same for content made piece by piece, so that a large file need not be in
    // memory whole. The file is replaced only when produce succeeded.
    static int write(const QByteArray &path, const Produce &produce);

    // True when both name the same file: the same path, or the same device and inode
    // (links followed, so also a link or a hard link to it).
    static bool sameFile(const QByteArray &a, const QByteArray &b);

    // Writes all of `data` to the open descriptor `fd` (short writes and EINTR
    // retried). Returns 0 or an errno.
    static int writeAll(int fd, const QByteArray &data);

private:
    // The data of the open file `fd` written to its disk (before it is renamed).
    static int writeOut(int fd);
};
