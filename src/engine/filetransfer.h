#pragma once

#include "fileoperationfailure.h"
#include "filesystem.h"

#include <QByteArray>
#include <QList>
#include <QSet>

class TransferPrompts;

// Copies or moves entries into a folder for the panes (paste and drop). Replacing
// asks first (through TransferPrompts); folders merge; a file never replaces a folder
// or the reverse; links stay links; fifos, sockets and devices are passed over; a
// folder never goes into itself. Copied into the folder it is in, an item gets the
// name "Name (Kopie).ext", "Name (Kopie 2).ext", ...; moved there, it is reported.
//
// A move on one file system is a rename. Across file systems it goes item by item:
// each file is copied, looked at again and removed only when it is still as it was
// when its copy began (else it stays, and so does its copy); a folder is removed only
// when empty, so whatever appeared in it meanwhile stays and is reported. A folder
// holding a mount point is not moved across file systems at all. Every item that was
// not carried out is in failures() with its reason.
class FileTransfer
{
public:
    enum class Mode { Copy, Move };

    FileTransfer(FileSystem &fs, TransferPrompts &prompts);

    // False when the user cancelled.
    bool run(const QList<QByteArray> &sources, const QByteArray &targetFolder, Mode mode);
    const FileOperationFailures &failures() const { return m_failures; }

    // Both on one file system: a drop then moves by default.
    static bool sameFileSystem(FileSystem &fs, const QByteArray &a, const QByteArray &b);
    // The first free name of a copy of `name` in `folder`: "Name (Kopie).ext", then
    // "Name (Kopie 2).ext", ... (a folder's name, and a name starting with its only
    // dot, has no extension).
    static QByteArray copyName(FileSystem &fs, const QByteArray &folder, const QByteArray &name, bool isFolder);

private:
    enum class Outcome { Done, Incomplete, Cancelled };
    Outcome copyItem(const QByteArray &source, const QByteArray &target);
    Outcome moveItem(const QByteArray &source, const QByteArray &target);
    // An item of a kind that cannot go there, reported.
    bool refusedKinds(const QByteArray &source, FileSystem::Kind kind, FileSystem::Kind existing);
    // A folder that is or holds a mount point, reported.
    bool holdsMount(const QByteArray &folder);
    Outcome moveAcross(const QByteArray &source, const QByteArray &target);
    Outcome moveFileAcross(const QByteArray &source, const QByteArray &target, bool replacing);
    // Moves a folder's listed entries one by one with `operation`, then removes the
    // folder when it is empty; what is left that was not listed is reported.
    using ItemOperation = Outcome (FileTransfer::*)(const QByteArray &, const QByteArray &);
    Outcome moveEntries(const QByteArray &source, const QByteArray &target, ItemOperation operation);
    Outcome confirmReplace(const QByteArray &source, const QByteArray &target);
    bool cancelled();
    void fail(const QByteArray &path, const QString &reason);

    FileSystem &m_fs;
    TransferPrompts &m_prompts;
    FileOperationFailures m_failures;
    bool m_yesAll = false;
    qint32 m_cancel = 0;
};
