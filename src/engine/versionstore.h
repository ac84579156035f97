#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// The versions folder: what an update replaces and (by choice) what the mirror
// deletion removes is kept there, one folder per run named by the run's start time
// ("2026-12-14 103012"), each item at its path relative to the target folder, with its
// own times, rights, A/S attributes and byte-exact name. On the same volume nothing is
// copied (a second name before an update, a rename instead of a deletion); on another
// one the item is copied as every copy is (never a half-written file), then removed.
// Limits remove whole run folders, oldest first, and nothing else.
class VersionStore
{
public:
    static constexpr const char *DefaultFolderName = ".Ordovix-Versionen";

    // `configured`: the job's folder (empty: DefaultFolderName in each target folder).
    VersionStore(FileSystem &fs, const QString &configured, const QDateTime &runStart);

    // The versions folder of a pass into `targetRoot`; a relative `configured` lies in it.
    static QByteArray versionsFolder(const QString &configured, const QByteArray &targetRoot);
    static QByteArray runFolderName(const QDateTime &start);
    // A run folder's name read back; invalid for any other name.
    static QDateTime runFolderTime(const QByteArray &name);

    QByteArray runFolder(const QByteArray &targetRoot) const;
    // Where `item` (below `targetRoot`) is kept; empty when it is not below it.
    QByteArray keptPath(const QByteArray &targetRoot, const QByteArray &item) const;

    // Before an update replaces the file or link `item`: the old one is kept at its
    // place in the run folder. False (lastError()): nothing kept, the item must not be
    // replaced. True with `kept` empty: there was nothing to keep (it went meanwhile).
    bool keepBeforeReplace(const QByteArray &targetRoot, const QByteArray &item, QByteArray &kept);
    // The replacement failed after all: the version made for it goes again.
    void discard(const QByteArray &kept);
    // Instead of a deletion: the item (a folder with its content) moves into the run
    // folder. False (lastError()): the item stays where it was, nothing is left behind
    // in the versions folder.
    bool moveIn(const QByteArray &targetRoot, const QByteArray &item, QByteArray &kept);

    struct Pruned
    {
        QByteArray runFolder;
        int error = 0; // 0: removed
    };
    // Removes the run folders of `folder` beyond the limits: older than `days` days
    // before `now`, and all but the last `runs` (0 = no limit). Other entries stay.
    QList<Pruned> prune(const QByteArray &folder, int days, int runs, const QDateTime &now);

    // The run folders of `folder`, oldest first, with what they hold.
    struct RunInfo
    {
        QByteArray path;
        QDateTime time;
        qint64 files = 0;
        qint64 bytes = 0;
    };
    QList<RunInfo> runs(const QByteArray &folder);

    // Copies a kept file or link (a folder: its content, merged) back to `destination`.
    // `replace` is asked for each existing file (true: replace it); declined ones stay.
    // False (lastError(), `failed` names the item): the rest of a folder goes on.
    bool restore(const QByteArray &kept, const QByteArray &destination,
                 const std::function<bool(const QByteArray &kept, const QByteArray &existing)> &replace,
                 QList<QPair<QByteArray, QString>> &failed);

    int lastError() const { return m_error; }

private:
    bool copyItem(const QByteArray &from, const QByteArray &to, FileSystem::Kind kind);
    bool copyTree(const QByteArray &from, const QByteArray &to);
    bool makeParent(const QByteArray &path);
    void count(const QByteArray &folder, RunInfo &info);
    bool fail(int error) { m_error = error; return false; }

    FileSystem &m_fs;
    QString m_configured;
    QByteArray m_runName;
    int m_error = 0;
};
