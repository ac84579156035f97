/*
 * Implements the non-virtual parts of FileSystem: queries built on one info() call, trash
 * detection, byte-level path pieces, FILETIME conversion and base defaults for optional
 * operations. fileSize, lastWriteTime and attributes each make a single info() call, so
 * lastError() is whatever that call set. Trash checks combine the name rules of isVolumeTrashName
 * with Info::mountRoot and canonicalPath. The static helpers touch no object state.
 */
#include "filesystem.h"

#include "folderscanner.h"
#include "trash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>

qint64 FileSystem::fileSize(const QByteArray &path)
{
    Info i;
    // A failed info() and a folder both give 0, so a caller cannot tell them apart without
    // lastError().
    return info(path, i, WithoutAttributes) && i.kind != Kind::Folder ? i.size : 0;
}

bool FileSystem::lastWriteTime(const QByteArray &path, qint64 &fileTime)
{
    Info i;
    if (!info(path, i, WithoutAttributes))
        return false;
    fileTime = i.lastWriteTime;
    return true;
}

bool FileSystem::attributes(const QByteArray &path, quint32 &attributes)
{
    Info i;
    if (!info(path, i, WithAttributes))
        return false;
    attributes = i.attributes;
    return true;
}

bool FileSystem::isVolumeTrashName(const QByteArray &name)
{
    if (name == ".Trash")
        return true;
    static const QByteArray prefix(".Trash-");
    // ".Trash-" alone is refused; ".Trash-1000" passes because every byte after the prefix is a
    // digit.
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

bool FileSystem::isVolumeTrash(const QByteArray &folder, const QByteArray &name)
{
    if (!isVolumeTrashName(name))
        return false;
    // Resolved: a root given as a link to a mount point is still that mount's root.
    const QByteArray resolved = canonicalPath(folder);
    Info i;
    // canonicalPath returns empty on failure, which makes the answer false without another lookup.
    return !resolved.isEmpty() && info(resolved, i, WithoutAttributes) && i.mountRoot;
}

QByteArray FileSystem::trashHolding(const QByteArray &path)
{
    // Resolved as far as it exists; the missing rest as named.
    const auto resolve = [this](const QByteArray &p) {
        QByteArray existing = collapseSeparators(p);
        QByteArray rest;
        while (!existing.isEmpty()) {
            const QByteArray resolved = canonicalPath(existing);
            if (!resolved.isEmpty())
                return rest.isEmpty() ? resolved : joinPath(resolved, rest);
            if (existing == "/")
                break;
            rest = rest.isEmpty() ? fileName(existing) : fileName(existing) + '/' + rest;
            existing = parentPath(existing);
        }
        return QByteArray();
    };
    if (!path.startsWith('/'))
        return {};
    const QByteArray full = resolve(path);
    if (full.isEmpty())
        return {};
    // The home trash is checked first, so a home trash lying inside a volume trash is never
    // reported as the volume trash.
    const QByteArray home = resolve(Trash::homeTrash());
    if (!home.isEmpty() && isAtOrBelow(full, home))
        return home;
    // Walks from the full path up to, but not including, "/". "/mnt/.Trash/1000/files/x" yields
    // "/mnt/.Trash" when "/mnt" is a mount root.
    for (QByteArray at = full; at.size() > 1; at = parentPath(at)) {
        Info parent;
        if (isVolumeTrashName(fileName(at)) && info(parentPath(at), parent, WithoutAttributes) && parent.mountRoot)
            return at;
    }
    return {};
}

QString FileSystem::errorText(int error)
{
    char buffer[512];
    // GNU strerror_r: returns the text, which may or may not live in `buffer`.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

bool FileSystem::isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

QByteArray FileSystem::joinPath(QByteArrayView folder, QByteArrayView name)
{
    // One allocation and two copies: this runs for every entry of a walk.
    const qsizetype slash = folder.endsWith('/') ? 0 : 1;
    QByteArray path(folder.size() + slash + name.size(), Qt::Uninitialized);
    char *out = path.data();
    if (!folder.isEmpty())
        std::memcpy(out, folder.data(), size_t(folder.size()));
    if (slash)
        out[folder.size()] = '/';
    if (!name.isEmpty())
        std::memcpy(out + folder.size() + slash, name.data(), size_t(name.size()));
    return path;
}

QByteArray FileSystem::fileName(const QByteArray &path)
{
    return fileNameOf(path).toByteArray();
}

QByteArrayView FileSystem::fileNameOf(const QByteArray &path)
{
    // memrchr looks at many bytes at a time; this runs several times per file copied.
    const void *slash = path.isEmpty() ? nullptr : ::memrchr(path.constData(), '/', size_t(path.size()));
    // Start is one past the last "/"; with no "/" the whole path is the name.
    const qsizetype start = slash ? static_cast<const char *>(slash) - path.constData() + 1 : 0;
    // From constData(), never null: an empty path still names a C string.
    return QByteArrayView(path.constData() + start, path.size() - start);
}

QByteArray FileSystem::parentPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    // "/a/b" gives "/a", "/a" gives "/", and "a" gives empty.
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

bool FileSystem::isAtOrBelow(const QByteArray &path, const QByteArray &folder)
{
    if (folder == "/")
        return path.startsWith('/');
    // at() is in range because the path starts with the folder and differs from it, so it is
    // longer.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

QByteArray FileSystem::collapseSeparators(const QByteArray &path)
{
    QByteArray out;
    out.reserve(path.size());
    // "//a//b/" becomes "/a/b" and "///" becomes "/".
    for (const char c : path) {
        if (c == '/' && out.endsWith('/'))
            continue;
        out.append(c);
    }
    if (out.size() > 1 && out.endsWith('/'))
        out.chop(1);
    return out;
}

qint64 FileSystem::fileTimeFromUnix(qint64 seconds, qint64 nanoseconds)
{
    // Clamped before multiplying: a time the units cannot hold is the latest or the
    // earliest one, never a wrapped (and so inverted) one.
    constexpr qint64 EpochSeconds = UnixEpochInFileTime / FileTimeUnitsPerSecond;
    // The limits are compared in seconds, before the multiplication by FileTimeUnitsPerSecond that
    // could overflow.
    if (seconds > MaxFileTimeSeconds - EpochSeconds)
        return MaxFileTimeSeconds * FileTimeUnitsPerSecond;
    if (seconds < MinFileTimeSeconds - EpochSeconds)
        return MinFileTimeSeconds * FileTimeUnitsPerSecond;
    // Integer division drops any part below 100 ns.
    return UnixEpochInFileTime + seconds * FileTimeUnitsPerSecond + nanoseconds / 100;
}

void FileSystem::fileTimeToUnix(qint64 fileTime, qint64 &seconds, qint64 &nanoseconds)
{
    const qint64 units = fileTime - UnixEpochInFileTime;
    // Floor division, so times before 1970 keep a non-negative nanosecond part.
    seconds = units / FileTimeUnitsPerSecond;
    // Example: units -1 gives seconds 0 and rest -1, corrected to seconds -1 and rest 9999999, so
    // nanoseconds 999999900.
    qint64 rest = units % FileTimeUnitsPerSecond;
    if (rest < 0) {
        rest += FileTimeUnitsPerSecond;
        --seconds;
    }
    nanoseconds = rest * 100;
}

QDateTime FileSystem::fileTimeToDateTime(qint64 fileTime)
{
    qint64 seconds = 0, nanoseconds = 0;
    fileTimeToUnix(fileTime, seconds, nanoseconds);
    // Nanoseconds are truncated to whole milliseconds.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

qint64 FileSystem::fileTimeFromDateTime(const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    // Example: ms -1 becomes seconds -1 and millis 999.
    qint64 seconds = ms / 1000, millis = ms % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    return fileTimeFromUnix(seconds, millis * 1000000);
}

QString FileSystem::userName(quint32 uid)
{
    const struct passwd *pw = ::getpwuid(uid);
    // With no passwd entry, the uid is shown as a number.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString FileSystem::groupName(quint32 gid)
{
    const struct group *gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

std::unique_ptr<FolderScanner> FileSystem::folderScanner()
{
    // The base class offers no scanner.
    return nullptr;
}

bool FileSystem::linkUnnamedCopy(UnnamedCopy &copy, const QByteArray &target)
{
    (void)copy;
    (void)target;
    // The failure records EOPNOTSUPP as lastError().
    return fail(EOPNOTSUPP);
}

QByteArray FileSystem::volumeKey(const QByteArray &folder)
{
    const QByteArray resolved = canonicalPath(folder);
    // The base key is the resolved path with a "path:" prefix; a folder that cannot be resolved
    // gets an empty key.
    return resolved.isEmpty() ? QByteArray() : "path:" + resolved;
}
