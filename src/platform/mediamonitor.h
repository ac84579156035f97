#pragma once

#include "mounttable.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>

class MountWatcher;

// Volumes coming and going, from the mount watcher's wake-ups. A mount is known by
// its id and mount point: a new pair is an arrival, a vanished one a removal, a
// remount (same pair, other options) neither. Every kind of mount counts, tmpfs,
// bind and FUSE included, since a folder can appear through any of them.
class MediaMonitor : public QObject
{
    Q_OBJECT
public:
    struct Change
    {
        bool arrival = false;      // at least one new mount
        bool localArrival = false; // at least one new mount that is not a network one
        bool removal = false;      // at least one mount gone
        bool any() const { return arrival || removal; }
        bool operator==(const Change &) const = default;
    };

    explicit MediaMonitor(MountWatcher &watcher, QObject *parent = nullptr);

    // What turned `before` into `after`.
    static Change compare(const QList<MountTable::Mount> &before, const QList<MountTable::Mount> &after);
    // nfs, nfs4, cifs, smb3, smbfs, ncpfs, afs, ceph, 9p, fuse.sshfs, fuse.glusterfs, davfs.
    static bool isNetworkType(const QByteArray &fsType);

Q_SIGNALS:
    // Once per wake-up that added or removed a mount.
    void mediaChanged(MediaMonitor::Change change);

private:
    void tableChanged();

    MountWatcher &m_watcher;
    QList<MountTable::Mount> m_mounts;
};
