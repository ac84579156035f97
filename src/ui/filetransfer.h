#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class QProgressDialog;
class QWidget;

// Copies or moves entries into a folder for the panes (paste and drop). Replacing
// asks first (Ja, Ja alle, Nein, Abbrechen); folders merge; a file never replaces a
// folder or the reverse; links stay links; fifos, sockets and devices are passed
// over. A move on one file system is a rename; across file systems each item (a
// folder with all its content) is copied completely before its source is deleted,
// so a failed, cancelled or disk-full move leaves that source whole. A folder never
// goes into itself. Failures are told once at the end with the system's reasons.
class FileTransfer
{
public:
    enum class Mode { Copy, Move };

    FileTransfer(FileSystem &fs, QWidget *parent);
    ~FileTransfer();

    // False when the user cancelled.
    bool run(const QList<QByteArray> &sources, const QByteArray &targetFolder, Mode mode);
    QStringList failures() const { return m_failures; }

    // Both on one file system: a drop then moves by default.
    static bool sameFileSystem(FileSystem &fs, const QByteArray &a, const QByteArray &b);

private:
    enum class Outcome { Done, Incomplete, Cancelled };
    Outcome moveItem(const QByteArray &source, const QByteArray &target);
    Outcome copyItem(const QByteArray &source, const QByteArray &target);
    // A folder's entries one by one; stops at a cancel, else Incomplete when one was.
    using ItemOperation = Outcome (FileTransfer::*)(const QByteArray &, const QByteArray &);
    Outcome eachEntry(const QList<FileSystem::Entry> &entries, const QByteArray &source, const QByteArray &target,
                      ItemOperation operation);
    // Asks before `target` is replaced by `source`: true to go ahead.
    Outcome confirmReplace(const QByteArray &source, const QByteArray &target);
    void fail(const QByteArray &path, const QString &reason);
    void pump();

    FileSystem &m_fs;
    QWidget *m_parent;
    QProgressDialog *m_progress = nullptr;
    QStringList m_failures;
    bool m_yesAll = false;
    qint32 m_cancel = 0;
};
