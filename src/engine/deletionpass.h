#pragma once

#include "entrylines.h"
#include "filelistentry.h"
#include "filesystem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

struct RunContext;

// The mirror deletion: removes from the target what the source lacks, before the sync
// passes run. A folder the source lacks goes as one item, with its content; filters do
// not apply. In test mode each would-be deletion becomes a line and a row of the
// manual-selection list; a manual run replays the ticked deletion rows.
//
// The target side is the right one in phase 2 and the left one in phase 3; its folder
// and the source folder are read from the window when the pass is made.
//
// Guards, because nested or linked folders must never cost the source its data:
// - links are never followed: a link is an item of its own, deleted as the link;
// - the source root, every folder that contains it, and the target root itself (all
//   by device and inode) are never entered and never deleted;
// - a source folder that is the target root counts as no counterpart (the sync passes
//   never walk into it either);
// - only items below the target root are deleted; a replayed row must still lie there
//   without a link on the way;
// - without a source root to compare with, nothing is deleted;
// - a counterpart is missing only when the source says it does not exist: any other
//   failure of the look-up keeps the item (red line) and ends the pass;
// - a mount point inside the target (a bind mount included) is never deleted nor
//   entered by a deletion, and a folder holding one stays whole;
// - our own temporary files and a volume's trash folders are no items.
class DeletionPass
{
public:
    explicit DeletionPass(RunContext &context);
    DeletionPass(const DeletionPass &) = delete;
    DeletionPass &operator=(const DeletionPass &) = delete;

    // RunMode 1: goes through `targetEntries` (the target side's file list) and deletes
    // what `sourceRoot` lacks; with Selected on, `sourceEntries` (the source side's
    // list) limits it. RunMode 2: replays the ticked deletion rows. RunMode 0: nothing.
    // Does nothing unless deleting is on, and never in batch mode.
    void run(const std::vector<FileListEntry> &targetEntries,
             const std::vector<FileListEntry> &sourceEntries, const QByteArray &sourceRoot);

    // The folder step: walks `folder` when `sourceFolder` holds a folder of its name,
    // otherwise deletes it as one item. manual: a replayed row, deleted without
    // looking for a counterpart (`sourceFolder` is then ignored).
    void PruneFolder(const QByteArray &folder, const QByteArray &sourceFolder, bool manual);
    // The file step: deletes `file` when `sourceFolder` holds no non-folder entry of its
    // name. manual: 0 in a normal pass, else the row's action code (delete without
    // looking). Returns the file's size when it was deleted (test mode: listed), else
    // 0; the caller adds it to BytesDeleted.
    double PruneFile(const QByteArray &file, const QByteArray &sourceFolder, int manual);

private:
    struct Identity
    {
        quint64 device;
        quint64 inode;
        bool operator==(const Identity &) const = default;
    };

    void runNormal(const std::vector<FileListEntry> &targetEntries,
                   const std::vector<FileListEntry> &sourceEntries, const QByteArray &sourceRoot);
    void replay();
    void pruneFolder(const QByteArray &folder, const FileSystem::Info &info, bool known,
                     const QByteArray &sourceFolder, bool manual);
    double pruneFile(const QByteArray &file, const FileSystem::Info &info,
                     const QByteArray &sourceFolder, int manual);
    void walk(const QByteArray &folder, const QByteArray &counterpart);

    void guardSourceRoot(const QByteArray &sourceRoot);
    bool isGuarded(const FileSystem::Info &info) const;
    bool isTargetRoot(const FileSystem::Info &info) const;
    bool isHomeTrash(const FileSystem::Info &info) const;
    bool liesBelowTargetRoot(const QByteArray &path) const;
    // False when the item has to stay; `reason` then says why (empty: no reason shown).
    bool mayDelete(const QByteArray &path, const FileSystem::Info &info, bool known, bool manual,
                   bool folderStep, QString &reason);
    // A folder to delete with mount points at or below it stays: lines for it and for
    // each mount point. False when it holds none.
    bool keepsMountPoints(const QByteArray &folder);
    void sourceUnreadable(const QByteArray &item, bool folder, const QByteArray &counterpart, int error);
    bool going() const;
    // Trash, for good, or (by choice, with KeepVersions) into the run's versions
    // folder; `why` gets the reason of a failure where there is one. `kept` tells
    // where a version went.
    bool remove(const QByteArray &path, QString &why, QByteArray &kept);
    void versionKept(const QByteArray &path, bool folder, const QByteArray &kept);
    void addRow(const QByteArray &path, bool folder);

    RunContext &m_ctx;
    FileSystem &m_fs;
    EntryLines m_lines;
    QByteArray m_targetRoot;          // as the window names it
    QByteArray m_canonicalTargetRoot; // links resolved; empty when it cannot be
    QList<Identity> m_guarded;        // source root and its ancestors
    QList<Identity> m_trashes;        // the home trash first, then its ancestors
    bool m_haveTargetIdentity = false;
    bool m_sourceFailed = false; // a look-up in the source failed: the pass ends
    Identity m_targetIdentity{};
};
