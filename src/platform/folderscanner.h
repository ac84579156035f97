#pragma once

#include "filesystem.h"
#include "unnamedcopy.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>
#include <QSet>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Looks into folders from any number of threads at once, so that a walk can have the
// next folders looked at while it works on the current one. It only reads: the
// entries of a folder in byte order, and for each entry that is no folder what statx
// tells of it (as FileSystem::info without attributes) and of the entry of the same
// name in a second folder (the other side). Below the roots it never goes through a
// link, as FileSystem with roots set does: a folder is opened component by component
// from its root, none of them followed.
class FolderScanner
{
public:
    struct Item
    {
        FileSystem::Entry entry;  // name and kind as the listing tells
        FileSystem::Info source;  // not looked at for a folder
        FileSystem::Info target;  // the entry of the same name in the other folder
        int sourceError = 0;      // errno of the look at the entry; 0 when it was seen
        int targetError = 0;      // ENOENT: nothing of that name in the other folder
    };
    struct Look
    {
        int error = 0; // the folder could not be listed (or the look was cancelled)
        // The other folder: 0 when it was open, else why not (ENOENT: not there);
        // -1 where not looked for.
        int otherError = -1;
        QList<Item> items;
    };

    // The roots as absolute paths; each is opened now, as named.
    explicit FolderScanner(const QByteArrayList &roots);
    virtual ~FolderScanner();
    FolderScanner(const FolderScanner &) = delete;
    FolderScanner &operator=(const FolderScanner &) = delete;

    // Lists `folder` and looks at its entries and their namesakes in `otherFolder`.
    // Safe to call from several threads at once. `cancel` (may be null), when set,
    // ends the look early with error ECANCELED. Virtual for tests (a slow disk).
    virtual Look scan(const QByteArray &folder, const QByteArray &otherFolder, const std::atomic<bool> *cancel) const;

    // A source folder and a target folder held open for copies from one into the
    // other; a descriptor is -1 where its folder could not be opened (`error`).
    struct Folders
    {
        int source = -1;
        int target = -1;
        int error = 0;
        Folders() = default;
        ~Folders();
        Folders(const Folders &) = delete;
        Folders &operator=(const Folders &) = delete;
    };
    // Opens both folders as scan does (never through a link below a root).
    std::shared_ptr<const Folders> openFolders(const QByteArray &source, const QByteArray &target) const;
    // Copies the regular file `source` (an entry of folders.source) into an unnamed
    // file in folders.target, or one under a temporary name where the file system has
    // no unnamed files: see LocalFileSystem::copyUnnamed. Safe on any thread.
    virtual UnnamedCopy copy(const Folders &folders, const QByteArray &source, const FileSystem::CopyDetails &details,
                     const FileSystem::CopyProgress &progress, const qint32 *cancel, int &error) const;

    // Copies into named temporary files only (as LocalFileSystem::setUnnamedFiles).
    void setUnnamedFiles(bool on) { m_unnamed = on; }

    // Folders opened so far (each openat of a folder counts): the cost of the looks.
    quint64 opens() const { return m_opens.load(std::memory_order_relaxed); }

private:
    // An open descriptor of the folder (flags for the last step), or -1 with `error`.
    int open(const QByteArray &folder, int flags, int &error) const;

    struct Root
    {
        QByteArray path;
        int fd = -1;
    };
    std::vector<Root> m_roots;
    // Folders opened lately, so that the next folder of a walk is opened inside its
    // parent instead of from the root down (which costs as many steps as the tree is
    // deep). Trusted for as long as FolderHandles trusts a handle; a few only.
    struct Recent
    {
        QByteArray path;
        int fd = -1;
        qint64 openedAt = 0;
        quint64 lastUse = 0;
    };
    static constexpr int RecentFolders = 32;
    // A duplicate of the descriptor of the deepest recent folder at or above `folder`
    // below `root` (-1: none); `at` gets its path's length.
    int recentAbove(const QByteArray &folder, const Root &root, qsizetype &at) const;
    void remember(const QByteArray &folder, int fd) const;
    // Its parent is among the recent folders and still holds it under its name.
    bool stillInParent(const Recent &recent) const;
    mutable std::mutex m_recentMutex;
    mutable std::vector<Recent> m_recent;
    mutable quint64 m_uses = 0;
    mutable std::atomic<quint64> m_opens{0};
    bool m_unnamed = true;
    // Device pairs where a reflink failed for want of support, shared by all threads.
    mutable std::mutex m_reflinkMutex;
    mutable QSet<QPair<quint64, quint64>> m_noReflink;
};
