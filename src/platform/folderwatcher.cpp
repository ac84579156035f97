/*
 * Watches folders for entry changes through one non-blocking inotify descriptor, whose readability
 * a socket notifier turns into calls of readEvents. Two hashes, path to watch and watch to path,
 * are kept in step by setFolders, add and readEvents. readEvents drains every pending event,
 * collects each touched folder once, and then signals an overflow before any folder changes. If
 * inotify_init1 fails, no notifier is made and setFolders always returns false.
 */
#include "folderwatcher.h"

#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_ONLYDIR makes a path that is no folder fail to be watched, and IN_DONT_FOLLOW stops a link at
// the path itself from being followed.
constexpr uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB
    | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent)
{
    // Non-blocking, so the read loop in readEvents ends with an error once the queue is empty
    // instead of stalling the event loop.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    }
}

FolderWatcher::~FolderWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWatcher::setFolders(const QList<QByteArray> &folders)
{
    if (m_fd < 0)
        return false;
    const QSet<QByteArray> wanted(folders.begin(), folders.end());
    // Folders no longer wanted lose their watch first, and are removed from both hashes.
    for (auto it = m_byPath.begin(); it != m_byPath.end();) {
        if (!wanted.contains(it.key())) {
            ::inotify_rm_watch(m_fd, it.value());
            m_byWatch.remove(it.value());
            it = m_byPath.erase(it);
        } else {
            ++it;
        }
    }
    bool all = true;
    for (const QByteArray &folder : wanted) {
        // A folder already watched keeps its watch; one failed add does not stop the rest.
        if (!m_byPath.contains(folder) && !add(folder))
            all = false;
    }
    return all;
}

bool FolderWatcher::add(const QByteArray &folder)
{
    const int wd = ::inotify_add_watch(m_fd, folder.constData(), WatchMask);
    if (wd < 0)
        return false;
    // Two paths of one folder (a link) share a watch; the later path wins.
    const QByteArray old = m_byWatch.value(wd);
    // For example, with /a watched and /b a link to the same folder, adding /b returns /a's watch,
    // so /a is dropped from m_byPath.
    if (!old.isEmpty())
        m_byPath.remove(old);
    m_byPath.insert(folder, wd);
    m_byWatch.insert(wd, folder);
    return true;
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    QList<QByteArray> changed;
    bool overflow = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // A record is the header plus `len` name bytes; the offset moves on before any check,
            // so `continue` is safe.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            const QByteArray folder = m_byWatch.value(event->wd);
            // An event for a watch already removed maps to no path and is skipped.
            if (folder.isEmpty())
                continue;
            if (event->mask & IN_IGNORED) {
                // The kernel dropped the watch: the folder went or its volume did.
                m_byWatch.remove(event->wd);
                m_byPath.remove(folder);
            }
            if (!changed.contains(folder))
                changed.append(folder);
        }
    }
    if (overflow)
        Q_EMIT overflowed();
    for (const QByteArray &folder : std::as_const(changed))
        Q_EMIT folderChanged(folder);
}
