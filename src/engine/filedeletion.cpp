/*
 * Deletes the given paths in two passes. The first pass looks only at folders and asks mountReason
 * about each; if any folder is refused, nothing is deleted. The second pass trashes or removes
 * each path and records every failure with the system's text. FileTransfer also calls mountReason
 * before it takes a folder apart.
 */
#include "filedeletion.h"

#include "filesystem.h"
#include "messagetable.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int MountPointMessage = 1115;
constexpr int HoldsMountPointMessage = 1116;

} // namespace

FileDeletion::FileDeletion(FileSystem &fs)
    : m_fs(fs)
{
}

QString FileDeletion::mountReason(FileSystem &fs, const QByteArray &folder)
{
    const QList<QByteArray> mounts = fs.mountPointsWithin(folder);
    // A folder that is itself a mount point gets the short message. Only when it is not are the
    // mounts below it joined, comma-separated, into the longer message.
    if (mounts.contains(folder))
        return MessageTable::text(MountPointMessage);
    if (!mounts.isEmpty())
        return MessageTable::text(HoldsMountPointMessage) + u": "_s + QString::fromUtf8(mounts.join(", "));
    return {};
}

bool FileDeletion::run(const QList<QByteArray> &paths, bool permanently)
{
    m_failures.clear();
    for (const QByteArray &path : paths) {
        if (m_fs.kind(path) != FileSystem::Kind::Folder)
            continue; // a link goes as itself, whatever it points to
        const QString reason = mountReason(m_fs, path);
        if (!reason.isEmpty())
            m_failures.append({path, reason});
    }
    if (!m_failures.isEmpty())
        return false;
    // From here a failure is recorded and the loop goes on, so items before or after a failed one
    // may already be gone.
    for (const QByteArray &path : paths) {
        if (!(permanently ? m_fs.removePermanently(path) : m_fs.moveToTrash(path)))
            m_failures.append({path, m_fs.lastErrorText()});
    }
    return m_failures.isEmpty();
}
