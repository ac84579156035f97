#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cerrno>
#include <climits>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class FolderScanner;
class UnnamedCopy;

// Everything the engine asks of the file system, behind virtual calls so that tests
// can put a subclass in between (a FAT volume, a full disk, a failing call).
//
// Paths and names are raw bytes as the kernel takes them: "/" separators, no trailing
// "/" except for "/" itself, any byte sequence the kernel accepts (names that are not
// valid UTF-8 included). Only display converts them to QString.
//
// Errors: every virtual operation sets lastError() - 0 when it succeeded, otherwise
// the errno of the first step that failed (ECANCELED for a cancelled copy). Read it
// at once, before the next call, like the system's last-error code. An object is
// meant for one thread.
//
// Links are never followed unless a method says so: a link is an entry of its own
// (kind Link), reported, copied, timed and deleted as the link itself, and never
// descended into. For "is there a file of this name" a link counts as a file.
class FileSystem
{
public:
    enum class Kind : quint8 {
        None,   // nothing there, or it could not be examined (see lastError())
        File,   // regular file
        Folder, // directory (never a link to one)
        Link,   // symbolic link, whatever it points to
        Other,  // fifo, socket, device: never opened
    };

    // The attribute word. Read: D folder, R owner may not write, H name starts with
    // ".", A/S from the xattr user.DOSATTRIB, C/E from the file system's flags.
    // Written: R (write bits) and A/S (the xattr); the rest is ignored.
    enum Attribute : quint32 {
        ReadOnly = 0x1,
        Hidden = 0x2,
        System = 0x4,
        Directory = 0x10,
        Archive = 0x20,
        Temporary = 0x100,
        Compressed = 0x800,
        Offline = 0x1000,
        Encrypted = 0x4000,
    };

    struct Entry
    {
        QByteArray name;
        Kind kind = Kind::None;
    };

    // What one statx of an entry tells (the entry itself, links not followed).
    struct Info
    {
        Kind kind = Kind::None;
        qint64 size = 0;          // bytes; a link's size is the length of its text
        qint64 lastWriteTime = 0; // FILETIME units (100 ns since 1601-01-01 UTC)
        qint64 changeTime = 0;    // the inode's change time, FILETIME units; nobody can set it
        quint32 attributes = 0;   // filled only when asked for (WithAttributes)
        quint32 permissions = 0;  // mode bits 07777
        quint32 owner = 0;        // user id
        quint32 group = 0;        // group id
        quint64 device = 0;
        quint64 inode = 0;
        quint64 mountId = 0;    // the mount the entry is seen through; 0 when unknown
        bool mountRoot = false; // the entry is the root of a mount: a mount point
    };

    enum InfoDetail { WithoutAttributes, WithAttributes };

    // Called after each copied chunk with the file's size and the bytes copied so far;
    // a file without data and a link get one call (0, 0).
    using CopyProgress = std::function<void(qint64 total, qint64 copied)>;

    virtual ~FileSystem() = default;

    int lastError() const { return m_lastError; }
    QString lastErrorText() const { return errorText(m_lastError); }

    // The entries of one folder without "." and "..", sorted by the bytes of their
    // names. Entries are never followed; the folder itself is opened as named, so a
    // root given as a link to a folder can be listed. On failure `entries` is empty.
    virtual bool listFolder(const QByteArray &folder, QList<Entry> &entries) = 0;

    // The kind of the entry itself. None when it is missing (lastError() ENOENT or
    // ENOTDIR) or cannot be examined.
    virtual Kind kind(const QByteArray &path) = 0;
    // A non-folder entry of this name exists: file, link or other.
    bool fileExists(const QByteArray &path) { const Kind k = kind(path); return k != Kind::None && k != Kind::Folder; }
    // A real folder of this name exists (a link to a folder is not one).
    bool folderExists(const QByteArray &path) { return kind(path) == Kind::Folder; }

    // Kind, size, time, mode and identity in one call; with WithAttributes also the
    // attribute word. False (info.kind None) when the entry is missing or unreadable.
    // The word is readable when the entry is: a failing xattr read leaves A and S 0.
    virtual bool info(const QByteArray &path, Info &info, InfoDetail detail) = 0;
    // Size in bytes; 0 when the entry cannot be found and for a folder. A link's size
    // is the length of its text.
    qint64 fileSize(const QByteArray &path);
    // The entry's last-write time in FILETIME units.
    bool lastWriteTime(const QByteArray &path, qint64 &fileTime);
    // The attribute word; false when the entry cannot be examined (callers take 0).
    bool attributes(const QByteArray &path, quint32 &attributes);

    // Applies R, A and S of `attributes`; other bits are ignored. R on a folder is
    // ignored too: a folder without write permission would refuse new entries, which
    // a read-only folder on Windows does not. A link is left as it is (success).
    // A file system without user xattrs silently keeps no A/S.
    virtual bool setAttributes(const QByteArray &path, quint32 attributes) = 0;
    // Sets the last-write time exactly (100 ns units convert without loss). A link
    // gets its own time.
    virtual bool setLastWriteTime(const QByteArray &path, qint64 fileTime) = 0;
    // chmod with the bits 07777 of `permissions`; a link is left as it is (success).
    virtual bool setPermissions(const QByteArray &path, quint32 permissions) = 0;

    // Creates the folder with every missing parent, top down; stops at the first
    // level that fails, keeping its errno. True when the folder exists afterwards
    // (also when it already did). A file or link standing at `path` fails with EEXIST,
    // a file standing at a parent level with ENOTDIR. Links above `path` are followed
    // as in any path. New folders get the default mode (umask).
    virtual bool createFolders(const QByteArray &path) = 0;
    // Creates this one folder; fails with EEXIST when anything stands at `path`.
    virtual bool createFolder(const QByteArray &path) = 0;
    // Renames or moves an entry within one file system, never replacing what stands
    // at `to` (EEXIST); across file systems EXDEV. A folder keeps its content.
    virtual bool renameEntry(const QByteArray &from, const QByteArray &to) = 0;
    // A second name `to` for the file or link at `from` (a hard link, the link itself
    // when `from` is one), never replacing (EEXIST); across file systems EXDEV, where
    // the file system has no hard links EPERM or EOPNOTSUPP.
    virtual bool linkEntry(const QByteArray &from, const QByteArray &to) { (void)from; (void)to; return fail(EOPNOTSUPP); }

    // What a copy gets besides its data.
    struct CopyDetails
    {
        CopyDetails(); // out of line: a default argument below needs it before the class is complete
        // R, A and S as setAttributes applies them, set on the new file before it
        // takes the target's name. None: the source's write bits and no A/S.
        std::optional<quint32> attributes;
        // The last-write time in FILETIME units. None: the source's, to the nanosecond.
        std::optional<qint64> lastWriteTime;
        // Called once with what the source tells when the copy has it open (a link:
        // when it has looked at it), before anything is written: kind, size, time,
        // mode, owner, device and inode, and the attribute word when
        // `withSourceAttributes` (A/S read through the open file). It may set the two
        // fields above from it, so that the caller need not look at the source first.
        std::function<void(const Info &source, CopyDetails &details)> fromSource;
        bool withSourceAttributes = false;
        // Only where nothing stands at the target yet: when something does (also
        // something that came meanwhile), the copy fails with EEXIST and leaves it.
        bool noReplace = false;
        // When not null: gets what the source told (as passed to fromSource), kind
        // None when the copy failed before it could look.
        Info *sourceSeen = nullptr;
        // Before the copy takes its name: its data written out to the device, dropped
        // from the page cache, read back and compared with a checksum taken while the
        // source was read; a difference fails the copy with VerifyFailed. No reflink
        // then (it would write nothing to compare).
        bool verify = false;
        // Tests only: sees (and may change) each piece read back before it is summed.
        std::function<void(char *data, qint64 size)> readBackSeam;
    };

    // The error of a verified copy whose read-back differs from the source.
    static constexpr int VerifyFailed = EBADMSG;

    // Copies one file (or recreates one link) to `target`, replacing an existing
    // non-folder entry there. The data go into a hidden temporary file beside the
    // target, which gets its mode, attributes and time while still open and is then
    // renamed over the target, so on failure or cancel no temporary file is left and
    // an old target is unchanged, and nothing is ever set by path afterwards. The
    // target gets the source's rwx bits (0777, never set-id bits), and its last-write
    // time to the nanosecond unless `details` say otherwise. A read-only old target is
    // replaced like any other (what counts is the folder's permission); an old
    // target's hard links keep the old data. Holes of a sparse source stay holes.
    // `cancel` (may be null) is tested before the copy and after every chunk, so the
    // progress callback can set it; a cancelled copy fails with ECANCELED. A folder
    // as source fails with EISDIR, a fifo, socket or device with EOPNOTSUPP (never
    // opened); a folder at the target fails with EISDIR.
    virtual bool copyFile(const QByteArray &source, const QByteArray &target,
                          const CopyProgress &progress, const qint32 *cancel,
                          const CopyDetails &details = {}) = 0;

    // Moves the item (file, link or folder with its content) into the
    // freedesktop.org trash by rename: the home trash for items on its file system,
    // otherwise the trash at the top of the item's mount. When it cannot be moved
    // there, nothing happens and the call fails: it never deletes for good instead.
    virtual bool moveToTrash(const QByteArray &path) = 0;
    // Deletes the item for good; a folder with its content, never through a link (a
    // link inside is deleted as a link). Goes on after a failing entry and reports
    // the first error. Never enters another mount, a bind mount of the same file
    // system included: a mount point below stays whole (EXDEV), a mount point as the
    // item itself is refused (EBUSY). moveToTrash refuses a folder holding one (EBUSY).
    virtual bool removePermanently(const QByteArray &path) = 0;
    // Removes the folder only when it is empty (ENOTEMPTY otherwise); never a link.
    virtual bool removeEmptyFolder(const QByteArray &path) = 0;

    // Mount points at `path` or below it, spelt as continuations of `path`, in byte
    // order. Empty when there are none, and when the mounts cannot be read
    // (lastError() then says why).
    virtual QList<QByteArray> mountPointsWithin(const QByteArray &path) = 0;

    // A name the copy gives its temporary files (see copyFile). Such entries are no
    // data of either tree.
    virtual bool isOwnTemporary(const QByteArray &name) const = 0;
    // Removes the temporary file (or link) at `path` when a copy left it behind: its
    // name is ours, it last changed before `before` (FILETIME units) and no copy holds
    // it. False, with lastError() EBUSY, for one still in use or too new.
    virtual bool removeStaleTemporary(const QByteArray &path, qint64 before) = 0;

    // ".Trash" or ".Trash-<uid>" in the root folder of a mount: the volume's trash
    // (freedesktop.org), part of no tree. `folder` may be named through a link.
    bool isVolumeTrash(const QByteArray &folder, const QByteArray &name);
    static bool isVolumeTrashName(const QByteArray &name);
    // The trash folder that `path` is or lies in: the home trash, or a volume's
    // ".Trash" (holding the users' ".Trash/<uid>") or ".Trash-<uid>" in the root folder
    // of a mount. Empty when there is none. A missing path is judged by where it would
    // be made; links are resolved.
    QByteArray trashHolding(const QByteArray &path);

    // A scanner that looks into folders from other threads, below the roots set now
    // (see FolderScanner); null where the file system has none.
    virtual std::unique_ptr<FolderScanner> folderScanner();
    // Gives a copy made ahead (FolderScanner::copy) the name `target`, never replacing
    // what stands there (EEXIST); the copy is used up when it succeeds. Where the
    // file system makes no such copies: EOPNOTSUPP.
    virtual bool linkUnnamedCopy(UnnamedCopy &copy, const QByteArray &target);

    // During a walk (on), an implementation may keep the folders it has just looked
    // into open, to find their entries by name instead of by the whole path; off lets
    // go of all of them, so that no volume stays busy after the walk. Results are the
    // same either way.
    virtual void keepFoldersOpen(bool on) { (void)on; }

    // The two folders a run works in. Below them nothing is reached through a link:
    // not the entry itself and no folder on the way to it, also when one is swapped
    // for a link while the run goes on (such a look-up fails with ELOOP). The roots
    // themselves are taken as named. Empty: paths as usual.
    virtual void setRoots(const QByteArrayList &roots) { (void)roots; }
    virtual QByteArrayList roots() const { return {}; }

    // Sets the roots for as long as it lives, then gives back the ones before.
    class RootsScope
    {
    public:
        RootsScope(FileSystem &fs, const QByteArrayList &roots) : m_fs(fs), m_before(fs.roots())
        {
            m_fs.setRoots(roots);
        }
        ~RootsScope() { m_fs.setRoots(m_before); }
        RootsScope(const RootsScope &) = delete;
        RootsScope &operator=(const RootsScope &) = delete;

    private:
        FileSystem &m_fs;
        QByteArrayList m_before;
    };

    // True when the path lies on a FAT volume (msdos/vfat; exFAT is not FAT). False
    // also when the path cannot be examined; lastError() tells the two apart.
    virtual bool isFat(const QByteArray &path) = 0;
    // The mount point of the file system the path is on (the path resolved first);
    // empty when the path cannot be resolved.
    virtual QByteArray mountPoint(const QByteArray &path) = 0;
    // True when the missing folder `path` lies where a volume that is not mounted
    // would be, so that making it would fill the wrong disk: its nearest existing
    // ancestor is no mount point and lies below /media, /run/media or /mnt, or the
    // path is at or below a mount point of /etc/fstab that is not mounted now.
    virtual bool liesOnAbsentVolume(const QByteArray &path) { (void)path; return false; }
    // Names a folder so that it is found again when its volume is mounted elsewhere:
    // the volume's UUID and the path below its mount point where the volume has one,
    // else the resolved path. Empty when the folder cannot be resolved.
    virtual QByteArray volumeKey(const QByteArray &folder);
    // Free and total bytes of the file system the path is on.
    virtual bool volumeSpace(const QByteArray &path, qint64 &free, qint64 &total) = 0;
    // The name of a user or group id; the number when it has none.
    static QString userName(quint32 uid);
    static QString groupName(quint32 gid);
    // The path with every link resolved (realpath); empty on failure.
    virtual QByteArray canonicalPath(const QByteArray &path) = 0;
    // True when both are empty, byte-identical, or name the same directory (same
    // device and inode, links followed). One empty and one not: false.
    virtual bool sameFolder(const QByteArray &a, const QByteArray &b) = 0;

    // The system's text for an errno, in the user's language.
    static QString errorText(int error);
    // ENOSPC or EDQUOT.
    static bool isDiskFull(int error);

    // Path pieces in bytes. joinPath("/", "a") is "/a"; fileName is the text after the
    // last "/" (fileNameOf: the same without a copy, valid while `path` is, and ending
    // in the path's own terminating zero); parentPath("/a") is "/", parentPath("a") is
    // empty.
    static QByteArray joinPath(QByteArrayView folder, QByteArrayView name);
    static QByteArray fileName(const QByteArray &path);
    static QByteArrayView fileNameOf(const QByteArray &path);
    static QByteArray parentPath(const QByteArray &path);
    // `path` is `folder` or lies below it ("/a/bc" is not below "/a/b").
    static bool isAtOrBelow(const QByteArray &path, const QByteArray &folder);
    // Every run of "/" made one, and no "/" at the end except for the root; one pass,
    // so also a path of millions of slashes takes no time.
    static QByteArray collapseSeparators(const QByteArray &path);

    // The longest path the system takes (PATH_MAX); a longer one names nothing.
    static constexpr qsizetype MaxPathLength = PATH_MAX;

    // FILETIME units from Unix time and back; exact for whole 100 ns.
    static constexpr qint64 FileTimeUnitsPerSecond = 10000000;
    static constexpr qint64 UnixEpochInFileTime = 116444736000000000; // 1970-01-01
    // The whole seconds a FILETIME holds here, with room for a day of arithmetic
    // (FAT rounding, the one-hour rule) on either side. Some file systems keep times
    // far beyond (tmpfs, ext4: 2^40 s and more); those are clamped to these ends, so
    // they compare as the latest or earliest time and never wrap.
    static constexpr qint64 MaxFileTimeSeconds = std::numeric_limits<qint64>::max() / FileTimeUnitsPerSecond - 86400;
    static constexpr qint64 MinFileTimeSeconds = -MaxFileTimeSeconds;
    static qint64 fileTimeFromUnix(qint64 seconds, qint64 nanoseconds);
    static void fileTimeToUnix(qint64 fileTime, qint64 &seconds, qint64 &nanoseconds);
    static QDateTime fileTimeToDateTime(qint64 fileTime); // UTC, milliseconds
    static qint64 fileTimeFromDateTime(const QDateTime &time);

protected:
    bool fail(int error) { m_lastError = error; return false; }
    bool succeed() { m_lastError = 0; return true; }
    void setLastError(int error) { m_lastError = error; }

private:
    int m_lastError = 0;
};

inline FileSystem::CopyDetails::CopyDetails() = default;
