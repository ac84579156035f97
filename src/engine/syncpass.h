#pragma once

#include "entrylines.h"
#include "filelistentry.h"
#include "filesystem.h"
#include "folderscanner.h"
#include "itemfilter.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Lookahead;
struct RunContext;

// One direction of a run: hands every folder of the source list to the folder step
// and every file to the file step, creating missing target folders and copying
// missing or older files. In a manual run it replays the ticked copy rows of the
// manual-selection list instead of walking.
//
// Links are never followed: a link is copied as a link with its own time, and never
// entered. Fifos, sockets and devices are passed over, with a red line where a
// regular file would have been copied. A source folder that cannot be read gets a red
// line and counts as a failure. The folder that is the target root is never entered
// (nested roots such as /x and /x/backup would otherwise copy without end); our own
// temporary files and a volume's trash folders are no entries.
class SyncPass
{
public:
    explicit SyncPass(RunContext &context);
    ~SyncPass();
    SyncPass(const SyncPass &) = delete;
    SyncPass &operator=(const SyncPass &) = delete;

    // RunMode 1: walks `sourceEntries` (the source side's file list) into
    // `targetRoot`; RunMode 2: replays the ticked sync rows; RunMode 0: nothing.
    void run(const std::vector<FileListEntry> &sourceEntries, const QByteArray &targetRoot);

    // The folder step. createOnly off: `target` is the parent of the target folder,
    // which gets the source folder's name, and the source folder is walked.
    // createOnly on: `target` is the folder to create (a trailing "/" is ignored);
    // nothing is filtered or walked. topLevel: `source` is a direct entry of the root.
    void WalkFolder(const QByteArray &source, const QByteArray &target, bool createOnly,
                    bool topLevel);

    // The file step: copies `file` into `targetFolder` when it is missing there or
    // older. manualAction 0 in a normal pass, else the action code of a replayed row
    // (1024, 1025), which copies without comparing times. True when the file was
    // copied (test mode: listed); the caller then adds FileSizeOf(file) to BytesCopied.
    bool SyncFile(const QByteArray &file, const QByteArray &targetFolder, int manualAction,
                  bool topLevel);

    // Size of the entry in bytes, 0 when it cannot be found.
    double FileSizeOf(const QByteArray &path) const;
    // The system's text for the file system's last error.
    QString LastErrorText() const;

    // Sign of source minus target (-1, 0, 1) after cutting both to whole seconds (in
    // place); with oneHour, times exactly one hour apart count as equal.
    static int CompareFileTimes(qint64 &source, qint64 &target, bool oneHour);
    // Gives a time the two-second steps of FAT: an odd second is cut to the second
    // and moved up by one; an even one stays as it is.
    static void RoundUpToFatTime(qint64 &time);

private:
    void runNormal(const std::vector<FileListEntry> &sourceEntries, const QByteArray &targetRoot);
    void replay();
    // The file step with what the caller already knows of the source: its kind from
    // the enumeration (None: unknown). `bytes` gets the size to add to BytesCopied.
    // `ahead`: the entry as a worker saw it on both sides (may be null). It may only
    // tell that there is nothing to do; whatever is to be done is decided again on a
    // look taken now, as with one thread.
    bool syncFile(const QByteArray &file, const QByteArray &targetFolder, int manualAction,
                  bool topLevel, FileSystem::Kind kind, double &bytes,
                  const FolderScanner::Item *ahead = nullptr);
    // True when the source seen ahead is newer than the target seen ahead.
    bool newerAhead(const FolderScanner::Item &ahead) const;
    // Worker threads for this pass, when the context asks for them and the two trees
    // are apart (one inside the other, or a mount inside the source, and the pass's own
    // writes could change folders not walked yet).
    void startLookahead(const std::vector<FileListEntry> &sourceEntries, const QByteArray &targetRoot);
    // The decision with a look taken now: the action, whether to copy, and in a test
    // run the line that says so.
    void decide(const QByteArray &file, const QByteArray &target, const QByteArray &targetFolder, bool special,
                int &action, bool &toCopy);
    // noReplace: only where nothing stands at the target; `taken` says when something
    // did (nothing written, no line, nothing counted).
    bool copy(const QByteArray &file, const QByteArray &target, const QByteArray &targetFolder, int action,
              double &bytes, bool noReplace, bool &taken);
    bool sourceIsNewer(const QByteArray &file, qint64 targetTime);
    bool isNewer(qint64 sourceTime, qint64 targetTime) const;
    // True when the folder was created (a test run only lists it).
    bool createFolder(const QByteArray &source, const QByteArray &folder, bool ownAttributes);
    void walkEntries(const QByteArray &source, const QByteArray &targetFolder);
    bool isTargetRoot(const QByteArray &folder);
    void folderUnreadable(const QByteArray &folder, int error);
    void stopForFullDisk();
    // The attribute word a copy or a created folder gets from its source's.
    quint32 attributesForCopy(bool known, quint32 sourceAttributes) const;
    static quint32 attributesForCopy(bool known, quint32 sourceAttributes, bool copyAttributes, bool resetArchive);
    // What every copy of this pass gets besides its data (safe to use on any thread).
    FileSystem::CopyDetails copyDetails() const;

    // With KeepVersions: the old target of an update is kept first; false (red line,
    // counted as failed) when it cannot be, and then the target is not replaced.
    bool keepOldVersion(const QByteArray &target, int action, QByteArray &kept);
    void versionKept(const QByteArray &target, const QByteArray &kept);

    RunContext &m_ctx;
    FileSystem &m_fs;
    EntryLines m_lines;
    QByteArray m_targetRoot; // of this pass
    std::optional<ItemFilter> m_filter; // only during a normal pass
    std::unique_ptr<Lookahead> m_lookahead; // only during a normal pass, with workers
    // The source root's look, where its files may be copied ahead; index by path.
    std::shared_ptr<const FolderScanner::Look> m_rootLook;
    QHash<QByteArray, qsizetype> m_rootItems;
    bool m_haveRootIdentity = false;
    quint64 m_rootDevice = 0;
    quint64 m_rootInode = 0;
};
