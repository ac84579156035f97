#include "trash.h"

#include "filesystem.h"
#include "mounttable.h"
#include "wholefile.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Location
{
    QByteArray dir;    // the trash folder holding files/ and info/
    QByteArray topdir; // empty for the home trash, whose Path= entries are absolute
};

// A folder of ours that is really a folder (not a link to one someone planted).
int ensureOwnFolder(const QByteArray &dir)
{
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat st;
    if (::lstat(dir.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return EACCES;
    return 0;
}

int ensureTrashFolders(const QByteArray &dir)
{
    for (const QByteArray &d : {dir, dir + "/files", dir + "/info"}) {
        if (const int e = ensureOwnFolder(d))
            return e;
    }
    return 0;
}

// mkdir -p for the data home, which may not exist yet in a fresh account.
int makePath(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT)
        return errno;
    const QByteArray parent = FileSystem::parentPath(path);
    if (parent.isEmpty() || parent == path)
        return ENOENT;
    if (const int e = makePath(parent))
        return e;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

QByteArray homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd *pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    }
    return home;
}

// The trash at the top of a mount: the shared .Trash/$uid when the administrator
// provided a proper sticky .Trash, otherwise our own .Trash-$uid.
int topdirTrash(const QByteArray &topdir, QByteArray &dir)
{
    const QByteArray base = topdir == "/" ? QByteArray() : topdir;
    const QByteArray uid = QByteArray::number(::getuid());
    struct stat st;
    const QByteArray shared = base + "/.Trash";
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        dir = shared + '/' + uid;
        if (ensureTrashFolders(dir) == 0)
            return 0;
    }
    dir = base + "/.Trash-" + uid;
    return ensureTrashFolders(dir);
}

// The item to move: `name` inside the folder handle `folder` (AT_FDCWD: `name` is
// the whole path).
struct Item
{
    int folder;
    const char *name;
};

int renameNoReplace(const Item &from, const QByteArray &to)
{
    if (::renameat2(from.folder, from.name, AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // File systems without RENAME_NOREPLACE: check, then rename (small race, same as
    // every other trash implementation).
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::renameat(from.folder, from.name, AT_FDCWD, to.constData()) == 0 ? 0 : errno;
}

// One attempt in one trash. EXDEV tells the caller to try the next trash.
int moveInto(const Location &loc, const Item &path, const QByteArray &original, QByteArray *trashedAs)
{
    if (const int e = ensureTrashFolders(loc.dir))
        return e;
    struct stat item, files;
    if (::fstatat(path.folder, path.name, &item, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (::stat((loc.dir + "/files").constData(), &files) != 0)
        return errno;
    if (item.st_dev != files.st_dev)
        return EXDEV;

    QByteArray pathField = original;
    if (!loc.topdir.isEmpty())
        pathField = original.mid(loc.topdir == "/" ? 1 : loc.topdir.size() + 1);
    const QByteArray content = "[Trash Info]\nPath=" + pathField.toPercentEncoding("/")
        + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';

    // Room for ".trashinfo" within NAME_MAX; Path= keeps the full name anyway.
    QByteArray base = FileSystem::fileName(original);
    if (base.size() > 200)
        base.truncate(200);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        QByteArray name = base;
        if (attempt > 1 && attempt <= 20)
            name += '.' + QByteArray::number(attempt);
        else if (attempt > 20)
            name += '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        const QByteArray info = loc.dir + "/info/" + name + ".trashinfo";
        // The info file is created first and exclusively: it reserves the name.
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        int e = WholeFile::writeAll(fd, content);
        if (::close(fd) != 0 && e == 0)
            e = errno;
        if (e == 0) {
            const QByteArray target = loc.dir + "/files/" + name;
            e = renameNoReplace(path, target);
            if (e == 0) {
                if (trashedAs)
                    *trashedAs = target;
                return 0;
            }
        }
        ::unlink(info.constData());
        if (e != EEXIST) // EEXIST: a stray entry in files/ without info; try another name
            return e;
    }
    return EEXIST;
}

} // namespace

QByteArray Trash::homeTrash()
{
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/'))
        data = homeFolder() + "/.local/share";
    return FileSystem::joinPath(data, "Trash");
}

int Trash::move(const QByteArray &path, QByteArray *trashedAs)
{
    QByteArray abs = path;
    while (abs.size() > 1 && abs.endsWith('/'))
        abs.chop(1);
    return moveAt(AT_FDCWD, abs, abs, trashedAs);
}

int Trash::moveAt(int folder, const QByteArray &name, const QByteArray &path, QByteArray *trashedAs)
{
    const QByteArray abs = path;
    const Item item{folder, name.constData()};
    const QByteArray base = FileSystem::fileName(abs);
    if (!abs.startsWith('/') || base.isEmpty() || base == "." || base == ".." || name.isEmpty())
        return EINVAL;
    struct stat st;
    if (::fstatat(folder, item.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;

    // The parent resolved, the item itself not: a link is trashed as the link.
    char *resolved = ::realpath(FileSystem::parentPath(abs).constData(), nullptr);
    if (!resolved)
        return errno;
    // Only for the Path= line: the item itself is moved through `folder`.
    const QByteArray original = FileSystem::joinPath(QByteArray(resolved), base);
    std::free(resolved);

    // The home trash serves its own file system; anything else goes to the trash at
    // the top of the item's mount, which is only set up when it is needed.
    int error = EXDEV;
    const QByteArray home = homeTrash();
    const QByteArray dataHome = FileSystem::parentPath(home);
    struct stat homeStat;
    if (makePath(dataHome) == 0 && ::stat(dataHome.constData(), &homeStat) == 0 && homeStat.st_dev == st.st_dev) {
        error = moveInto({home, {}}, item, original, trashedAs);
        if (error != EXDEV)
            return error;
    }
    const QByteArray topdir = MountTable::mountPointOf(MountTable::current(), FileSystem::parentPath(original));
    if (topdir.isEmpty())
        return error;
    QByteArray dir;
    if (const int e = topdirTrash(topdir, dir))
        return e;
    return moveInto({dir, topdir}, item, original, trashedAs);
}
