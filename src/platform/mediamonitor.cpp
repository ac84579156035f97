/*
 * Turns the watcher's change signals into arrival and removal reports. The constructor takes the
 * watcher's current table as the baseline. Each wake-up compares the new table with it by (mount
 * id, mount point) pairs, then replaces it, and emits only when a pair appeared or vanished.
 */
#include "mediamonitor.h"

#include "mountwatcher.h"

// Starting from the watcher's table, not an empty list, keeps mounts present at start from
// counting as arrivals.
MediaMonitor::MediaMonitor(MountWatcher &watcher, QObject *parent)
    : QObject(parent)
    , m_watcher(watcher)
    , m_mounts(watcher.mounts())
{
    connect(&m_watcher, &MountWatcher::changed, this, &MediaMonitor::tableChanged);
}

bool MediaMonitor::isNetworkType(const QByteArray &fsType)
{
    static const QSet<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
                                             "ceph", "9p", "fuse.sshfs", "fuse.glusterfs", "davfs"};
    return network.contains(fsType);
}

MediaMonitor::Change MediaMonitor::compare(const QList<MountTable::Mount> &before,
                                           const QList<MountTable::Mount> &after)
{
    using Key = QPair<int, QByteArray>;
    QSet<Key> old;
    for (const MountTable::Mount &m : before)
        old.insert({m.mountId, m.mountPoint});
    QSet<Key> now;
    Change change;
    for (const MountTable::Mount &m : after) {
        const Key key{m.mountId, m.mountPoint};
        now.insert(key);
        if (old.contains(key))
            continue;
        change.arrival = true;
        if (!isNetworkType(m.fsType))
            change.localArrival = true;
    }
    // An old pair missing now is a removal; a remount keeps both id and point and so counts as
    // neither.
    for (const Key &key : std::as_const(old)) {
        if (!now.contains(key))
            change.removal = true;
    }
    return change;
}

void MediaMonitor::tableChanged()
{
    const QList<MountTable::Mount> mounts = m_watcher.mounts();
    const Change change = compare(m_mounts, mounts);
    // The baseline advances even when nothing is emitted, so the next comparison starts from the
    // latest table.
    m_mounts = mounts;
    if (change.any())
        Q_EMIT mediaChanged(change);
}
