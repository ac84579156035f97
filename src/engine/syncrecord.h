#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The state both sides of a pair of folders agreed on after the last complete run in
// both directions, kept in an SQLite database (one file for all pairs). A pair is
// found by the two folders' volume keys (FileSystem::volumeKey), so a stick mounted
// elsewhere finds its record again. Items are keyed by their path below the roots in
// bytes; each side keeps its own size, time, inode and change time, since a copy on
// another file system may differ in them (FAT's two seconds).
class SyncRecord
{
public:
    struct Side
    {
        qint64 size = 0;
        qint64 lastWriteTime = 0; // FILETIME units
        quint64 inode = 0;
        qint64 changeTime = 0;
    };
    struct Item
    {
        QByteArray path; // relative to the roots, "/" separated
        FileSystem::Kind kind = FileSystem::Kind::None;
        Side left;
        Side right;
    };
    using Items = QHash<QByteArray, Item>;

    enum class Load { Found, None, Failed };

    // databasePath empty: defaultPath().
    explicit SyncRecord(const QString &databasePath = {});

    // $XDG_STATE_HOME/ordovix/twoway.sqlite ($HOME/.local/state when the variable is
    // not set or not absolute).
    static QString defaultPath();

    // The record of the pair; None when there is none (nothing read).
    Load load(const QByteArray &leftKey, const QByteArray &rightKey, Items &items);
    // Replaces the pair's record in one transaction: either all of it or nothing.
    bool save(const QByteArray &leftKey, const QByteArray &rightKey, const QList<Item> &items);

    // What went wrong in the last failed call.
    const QString &errorText() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};
