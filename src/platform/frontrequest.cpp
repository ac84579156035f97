#include "frontrequest.h"

#include "messagetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr QByteArrayView Request = "front\n";
constexpr QByteArrayView Answer = "ok\n";
constexpr int TimeoutMs = 2000;
}

QString FrontRequest::serverName()
{
    const QString name = MessageTable::text(1013) + u'-' + QString::number(::getuid());
    // The runtime folder belongs to the user alone, so no one else can take the name.
    // A start from cron has no XDG_RUNTIME_DIR but must meet the desktop's copy there.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = u"/run/user/"_s + QString::number(::getuid());
    const QFileInfo folder(runtime);
    if (folder.isDir() && folder.ownerId() == ::getuid())
        return QDir(runtime).filePath(name);
    return name;
}

bool FrontRequest::send()
{
    // A plain socket, not QLocalSocket: every start asks, and a batch start must not
    // load the network library for it. QLocalServer listens on the same path (a
    // name without a folder lies in the temporary folder).
    QString name = serverName();
    if (!QDir::isAbsolutePath(name))
        name = QDir(QDir::tempPath()).filePath(name);
    const QByteArray path = QFile::encodeName(name);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const auto ready = [fd](short events) {
        struct pollfd p = {fd, events, 0};
        int n;
        do {
            n = ::poll(&p, 1, TimeoutMs);
        } while (n < 0 && errno == EINTR);
        return n == 1 && (p.revents & events);
    };
    bool ok = ::connect(fd, reinterpret_cast<const struct sockaddr *>(&address), sizeof address) == 0;
    if (!ok && (errno == EINPROGRESS || errno == EAGAIN) && ready(POLLOUT)) {
        int error = 0;
        socklen_t length = sizeof error;
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    qsizetype written = 0;
    while (ok && written < Request.size()) {
        const ssize_t n = ::send(fd, Request.data() + written, size_t(Request.size() - written), MSG_NOSIGNAL);
        if (n > 0)
            written += n;
        else if (n < 0 && errno != EINTR && !((errno == EAGAIN || errno == EWOULDBLOCK) && ready(POLLOUT)))
            ok = false;
    }
    // Only the copy's answer counts: a copy that is closing or hangs still has the
    // socket, and the kernel takes the request for it; this start must then go on.
    QByteArray answer;
    while (ok && answer.size() < Answer.size() && !answer.endsWith('\n')) {
        char buffer[8];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || (errno != EINTR && !((errno == EAGAIN || errno == EWOULDBLOCK) && ready(POLLIN))))
            ok = false;
    }
    ::close(fd);
    return ok && answer == Answer;
}
