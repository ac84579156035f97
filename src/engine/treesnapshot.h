#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

struct RunContext;
class ItemFilter;

// One side of a run in both directions as it is now: every item below the root that
// the filters admit, by its path below the root. What could not be looked at is kept
// apart (`uncertain`), so that nothing below it is ever taken as deleted; what the
// filters leave out is kept apart too (`excluded`), so that it is neither recorded
// nor deleted.
class TreeSnapshot
{
public:
    struct Item
    {
        FileSystem::Kind kind = FileSystem::Kind::None;
        qint64 size = 0;
        qint64 lastWriteTime = 0;
        quint64 inode = 0;
        qint64 changeTime = 0;
    };
    struct Failure
    {
        QByteArray path; // full path of the folder or item
        int error = 0;
    };

    // Walks `root`. `otherRoot`: the other side's root, passed over should it lie
    // inside this tree, and asked for the volume trash in its root folder.
    void take(RunContext &context, const ItemFilter &filter, const QByteArray &root, const QByteArray &otherRoot);

    QHash<QByteArray, Item> items;
    QSet<QByteArray> excluded;  // items the filters leave out (a folder with its content)
    QSet<QByteArray> uncertain; // folders that could not be listed ("" = the root)
    QList<Failure> failures;

    // Nothing can be said about `path`: it or a folder above it could not be listed.
    bool isUncertain(const QByteArray &path) const { return covered(uncertain, path); }
    bool isExcluded(const QByteArray &path) const { return covered(excluded, path); }
    // Every item at or below `path` (a folder), `path` itself included.
    QList<QByteArray> itemsBelow(const QByteArray &path) const;

    static QByteArray parentOf(const QByteArray &relative);

private:
    static bool covered(const QSet<QByteArray> &set, const QByteArray &path);
    void walk(RunContext &context, const ItemFilter &filter, const QByteArray &root, const QByteArray &otherRoot,
              const QByteArray &relative);

    quint64 m_otherDevice = 0;
    quint64 m_otherInode = 0;
};
