#include "mountwatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

MountWatcher::MountWatcher(const QString &mountInfoPath, QObject *parent)
    : QObject(parent)
{
    m_fd = ::open(QFile::encodeName(mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_text = readAll();
    m_mounts = MountTable::parse(m_text);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatcher::recheck);
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray MountWatcher::readAll() const
{
    // /proc files report size 0: read from the start until the end. Reading from the
    // start also lets the kernel hand out the whole new table at once.
    QByteArray text;
    char buffer[16384];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
        offset += n;
    }
    return text;
}

void MountWatcher::recheck()
{
    if (m_fd < 0)
        return;
    const QByteArray text = readAll();
    if (text == m_text)
        return;
    m_text = text;
    m_mounts = MountTable::parse(text);
    Q_EMIT changed();
}
