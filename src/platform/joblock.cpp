/*
 * A per-key lock: the key's hash names a file in a private folder, tryLock opens it and takes a
 * non-blocking flock, and the held descriptor is the lock; closing it releases it.
 */
#include "joblock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString lockPath(const QByteArray &key)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + u"/ordovix-"_s + QString::number(getuid());
    folder += u"/ordovix-locks"_s;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The first 16 hex digits of the key's SHA-256, so any key gives a file name of one fixed
    // length.
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return folder + u'/' + QString::fromLatin1(hash) + u".lock"_s;
}

} // namespace

JobLock::JobLock(const QByteArray &key) : m_path(lockPath(key)) {}

JobLock::~JobLock()
{
    unlock();
}

bool JobLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    // O_NOFOLLOW: a link put at the lock path makes open fail rather than being followed.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // On a held lock the new descriptor is closed at once, so nothing is left open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void JobLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool JobLock::isHeld(const QByteArray &key)
{
    JobLock probe(key);
    // The probe takes and drops the lock itself; an open failure also reports the lock as held.
    if (!probe.tryLock())
        return true;
    return false;
}
