#pragma once

#include <QByteArray>
#include <QList>

// The mounts of this process as /proc/self/mountinfo lists them, names decoded.
class MountTable
{
public:
    struct Mount
    {
        QByteArray mountPoint; // raw bytes, escapes (\040 etc.) decoded
        QByteArray fsType;     // e.g. "ext4", "vfat", "nfs4", "fuse.sshfs"
        QByteArray source;     // e.g. "/dev/sdb1", "server:/export"
        int mountId = -1;      // the kernel's id: a new mount on the same point gets a new one
    };

    // Parses mountinfo text; lines that do not have the expected shape are skipped.
    static QList<Mount> parse(const QByteArray &mountinfo);
    // The current mounts; empty when /proc/self/mountinfo cannot be read.
    static QList<Mount> current();
    // The longest mount point that contains `resolvedPath` (absolute, links already
    // resolved); for equal mount points the later, covering one. Empty if none.
    static QByteArray mountPointOf(const QList<Mount> &mounts, const QByteArray &resolvedPath);
    // The mount points an fstab text lists (absolute ones only: not swap, not "none"),
    // escapes decoded.
    static QList<QByteArray> parseFstab(const QByteArray &fstab);
    // Undoes the octal escapes of mountinfo ("\040" for a blank).
    static QByteArray decode(const QByteArray &field);
};
