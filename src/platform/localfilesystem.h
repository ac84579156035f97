#pragma once

#include "filesystem.h"
#include "folderhandles.h"
#include "unnamedcopy.h"

#include <QPair>
#include <QSet>
#include <ctime>
#include <sys/stat.h>

// The file system of this Linux machine: statx, openat, copy_file_range, FICLONE,
// utimensat and xattrs. See FileSystem for the contract.
class LocalFileSystem : public FileSystem
{
public:
    bool listFolder(const QByteArray &folder, QList<Entry> &entries) override;
    Kind kind(const QByteArray &path) override;
    bool info(const QByteArray &path, Info &info, InfoDetail detail) override;
    bool setAttributes(const QByteArray &path, quint32 attributes) override;
    bool setLastWriteTime(const QByteArray &path, qint64 fileTime) override;
    bool setPermissions(const QByteArray &path, quint32 permissions) override;
    bool createFolders(const QByteArray &path) override;
    bool createFolder(const QByteArray &path) override;
    bool renameEntry(const QByteArray &from, const QByteArray &to) override;
    bool linkEntry(const QByteArray &from, const QByteArray &to) override;
    // New files are written unnamed (O_TMPFILE) and linked under their name when
    // complete (default); off, every copy writes a named temporary file, as on file
    // systems without unnamed files.
    void setUnnamedFiles(bool on) { m_noUnnamedLink = !on; }
    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details = {}) override;
    bool moveToTrash(const QByteArray &path) override;
    bool removePermanently(const QByteArray &path) override;
    bool removeEmptyFolder(const QByteArray &path) override;
    QList<QByteArray> mountPointsWithin(const QByteArray &path) override;
    bool isOwnTemporary(const QByteArray &name) const override;
    bool removeStaleTemporary(const QByteArray &path, qint64 before) override;
    bool isFat(const QByteArray &path) override;
    QByteArray mountPoint(const QByteArray &path) override;
    QByteArray volumeKey(const QByteArray &folder) override;
    bool liesOnAbsentVolume(const QByteArray &path) override;
    QByteArray canonicalPath(const QByteArray &path) override;
    bool volumeSpace(const QByteArray &path, qint64 &free, qint64 &total) override;
    bool sameFolder(const QByteArray &a, const QByteArray &b) override;
    void keepFoldersOpen(bool on) override { m_folders.setEnabled(on); }
    // Folders the kept handles opened so far (see FolderHandles::opens).
    quint64 folderOpens() const { return m_folders.opens(); }
    void setRoots(const QByteArrayList &roots) override { m_folders.setRoots(roots); }
    QByteArrayList roots() const override { return m_folders.roots(); }

    std::unique_ptr<FolderScanner> folderScanner() override;
    bool linkUnnamedCopy(UnnamedCopy &copy, const QByteArray &target) override;

    // Copies the regular file `source` (its name looked up in the open folder
    // `sourceFolder`) into an unnamed file in the open folder `targetFolder`, as
    // copyFile would before linking it: data, mode, attributes and time, with
    // `details` applied. Safe on any thread: it touches nothing of this object.
    // `noReflink` as for fillCopy. Where the file system has no unnamed files, under a
    // temporary name instead. Invalid, with `error` set, on failure.
    // `unnamed` false: a temporary name at once (as setUnnamedFiles(false)).
    static UnnamedCopy copyUnnamed(int sourceFolder, const QByteArray &source, int targetFolder,
                                   const CopyDetails &details, const CopyProgress &progress, const qint32 *cancel,
                                   QSet<QPair<quint64, quint64>> &noReflink, int &error, bool unnamed = true);

    // What info() asks statx for.
    static constexpr unsigned InfoMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_UID
                                         | STATX_GID | STATX_MNT_ID;
    // What a statx of an entry tells, without the attribute word.
    static Info infoOfStatx(const struct statx &sx);
    // The entries of the folder open as `fd` (getdents), without "." and "..", in the
    // order the file system gives them; 0 or the errno.
    static int readEntries(int fd, QList<Entry> &entries);

    // The entry's own modification time with full nanoseconds (for tests and tools;
    // the engine works in FILETIME units).
    bool setModificationTime(const QByteArray &path, qint64 seconds, qint64 nanoseconds);
    bool modificationTime(const QByteArray &path, qint64 &seconds, qint64 &nanoseconds);

    // Copy chunk: small enough that progress and cancel react quickly on slow sticks.
    // It is the first chunk of every copy; while chunks go fast (a local disk) they
    // grow up to MaxCopyChunk, so that progress still comes every few tens of
    // milliseconds but a large file needs few calls.
    static constexpr qint64 CopyChunk = 1 << 20;
    static constexpr qint64 MaxCopyChunk = qint64(1) << 27;
    // Name of the temporary file a copy writes before renaming it over the target: the
    // prefix and six letters or digits. The copy holds an flock on it until the rename.
    static constexpr const char *TempPrefix = ".~ordovix-";
    static constexpr int TempSuffixLength = 6;

protected:
    // The text of /etc/fstab (a seam for tests).
    virtual QByteArray fstabText();

private:
    // Where the last component of a path is looked up: the handle of its folder and
    // the name, or (no handle) the whole path from the current folder. Below a root
    // the folder may be unreachable (`error`, e.g. ELOOP for a link on the way); the
    // look-up then fails with it and never falls back to the path.
    struct Where
    {
        int folder;
        const char *name; // points into the path, which must outlive this
        int error = 0;
    };
    Where where(const QByteArray &path);
    // ForceDirectories: one level, missing parents first.
    int makeLevel(const QByteArray &path, bool last);

    int copyRegular(const QByteArray &source, const QByteArray &target, const CopyDetails &details,
                    const CopyProgress &progress, const qint32 *cancel);
    int copyLink(const QByteArray &source, const QByteArray &target, struct timespec time,
                 const CopyProgress &progress, const qint32 *cancel, bool noReplace);
    // `hash` (may be null): an XXH3 state that gets every byte copied, holes as zeros.
    static int copyData(int in, int out, qint64 total, bool sparse, const CopyProgress &progress,
                        const qint32 *cancel, void *hash = nullptr);
    // Writes `out` to its device, drops it from the cache, reads it back and compares
    // with `expected` (XXH3 of the source's bytes); VerifyFailed when they differ.
    static int verifyCopy(int out, qint64 size, quint64 expected, const CopyDetails &details, const qint32 *cancel);
    // Data, attributes, mode and time of the copy into the open file `out`.
    // `noReflink`: device pairs where a reflink failed for want of support (grows).
    static int fillCopy(int in, int out, const struct stat &st, unsigned mode, const CopyDetails &details,
                        const CopyProgress &progress, const qint32 *cancel, QSet<QPair<quint64, quint64>> &noReflink);
    // Gives the unnamed file `fd` the name; never replaces (EEXIST). ENOLINK: this
    // process cannot link unnamed files at all.
    int linkUnnamed(int fd, int folder, const char *name);
    // Closes a copy just linked as `name`; when the close fails, the name goes again.
    static int closeLinked(int fd, int folder, const char *name);
    // Closes the written temporary file and renames it over `name`; on failure it goes.
    // noReplace: never over an entry standing at `name` (EEXIST).
    static int closeAndRename(int fd, int folder, const QByteArray &temp, const char *name, bool noReplace);
    // Renames `temp` to `name` in `folder` (or in `toFolder`); noReplace: never over an
    // entry there (EEXIST). `noReplaceFails`, when given, remembers a file system that
    // cannot rename without replacing, so that it is not asked again.
    static int renameTemporary(int folder, const QByteArray &temp, const char *name, bool noReplace,
                               int toFolder = -1, bool *noReplaceFails = nullptr);

    // (source device, target device) pairs where a reflink failed for want of support.
    QSet<QPair<quint64, quint64>> m_noReflink;
    bool m_noEmptyPathLink = false; // linkat(AT_EMPTY_PATH) refused to this process
    bool m_noUnnamedLink = false;   // no way to link an O_TMPFILE file: named ones only
    bool m_noReplaceFails = false;  // copies made ahead under a name: no RENAME_NOREPLACE
    FolderHandles m_folders;
};
