#include "tmpfsmounts.h"

#include <QFile>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>

TmpfsMounts::~TmpfsMounts()
{
    for (auto it = m_points.crbegin(); it != m_points.crend(); ++it)
        ::umount2(it->constData(), MNT_DETACH);
}

bool TmpfsMounts::mount(const QByteArray &folder, const QByteArray &size)
{
    if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST) {
        m_error = errno;
        return false;
    }
    const QByteArray options = "size=" + size;
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData()) != 0) {
        m_error = errno;
        return false;
    }
    m_points.append(folder);
    return true;
}

bool TmpfsMounts::bind(const QByteArray &from, const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST) {
        m_error = errno;
        return false;
    }
    if (::mount(from.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = errno;
        return false;
    }
    m_points.append(folder);
    return true;
}

bool TmpfsMounts::fill(const QByteArray &folder)
{
    QFile filler(QFile::decodeName(folder + "/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    // Flushed block by block: a buffered write would not notice the full disk.
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    return true;
}
