#include "unprivilegedchild.h"

#include "treefixture.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool UnprivilegedChild::available()
{
    return ::geteuid() == 0;
}

bool UnprivilegedChild::handOver(const QByteArray &path)
{
    if (::lchown(path.constData(), Uid, Gid) != 0)
        return false;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return true;
    for (const QByteArray &entry : TreeFixture::listTree(path)) {
        QByteArray relative = entry;
        if (const qsizetype arrow = relative.indexOf(" -> "); arrow >= 0)
            relative.truncate(arrow);
        if (relative.endsWith('/') || relative.endsWith('|'))
            relative.chop(1);
        if (::lchown(FileSystem::joinPath(path, relative).constData(), Uid, Gid) != 0)
            return false;
    }
    return true;
}

bool UnprivilegedChild::run(const std::function<QByteArray()> &body, QByteArray &output)
{
    output.clear();
    int fds[2];
    if (!available() || ::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(Gid) != 0 || ::setuid(Uid) != 0)
            ::_exit(3);
        const QByteArray result = body();
        qsizetype done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.constData() + done, size_t(result.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(4);
            done += n;
        }
        // No exit handlers: they belong to the parent's test.
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
