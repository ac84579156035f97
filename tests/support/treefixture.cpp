#include "treefixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TreeFixture::TreeFixture()
    : m_temp(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ordovix-tree-XXXXXX")))
{
    m_temp->setAutoRemove(false);
    if (m_temp->isValid())
        m_root = QFile::encodeName(m_temp->path());
}

TreeFixture::~TreeFixture()
{
    if (m_temp && !m_root.isEmpty())
        m_fs.removePermanently(m_root);
}

TreeFixture::TreeFixture(const QByteArray &root) : m_root(root) {}

QByteArray TreeFixture::path(const QByteArray &relative) const
{
    return relative.isEmpty() ? m_root : FileSystem::joinPath(m_root, relative);
}

bool TreeFixture::makeParent(const QByteArray &relative)
{
    const QByteArray parent = FileSystem::parentPath(path(relative));
    return parent.isEmpty() || m_fs.createFolders(parent);
}

bool TreeFixture::file(const QByteArray &relative, const QByteArray &content)
{
    if (!makeParent(relative))
        return false;
    const int fd = ::open(path(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    return ::close(fd) == 0;
}

bool TreeFixture::folder(const QByteArray &relative)
{
    return m_fs.createFolders(path(relative));
}

bool TreeFixture::chain(const QByteArray &relative, int levels)
{
    if (!folder(relative))
        return false;
    int fd = ::open(path(relative).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < levels; ++i) {
        const int f = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const QByteArray text = QByteArray::number(i);
        const bool ok = f >= 0 && ::write(f, text.constData(), size_t(text.size())) == text.size();
        if (f >= 0)
            ::close(f);
        const int next = ok && ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                                              : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QByteArray TreeFixture::chainLevel(const QByteArray &folder, int level)
{
    QByteArray p = folder;
    p.reserve(folder.size() + 2 * level);
    for (int i = 0; i < level; ++i)
        p += "/d";
    return p;
}

bool TreeFixture::isChain(const QByteArray &folder, int levels)
{
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < levels; ++i) {
        char buffer[32];
        const int f = ::openat(fd, "f", O_RDONLY | O_CLOEXEC);
        const ssize_t n = f >= 0 ? ::read(f, buffer, sizeof buffer) : -1;
        if (f >= 0)
            ::close(f);
        const int next = n >= 0 && QByteArray(buffer, n) == QByteArray::number(i)
                             ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    // The last level holds no file; its folder "d" may be there, empty.
    struct stat st;
    const bool end = ::fstatat(fd, "f", &st, AT_SYMLINK_NOFOLLOW) != 0;
    ::close(fd);
    return end;
}

bool TreeFixture::link(const QByteArray &relative, const QByteArray &linkText)
{
    return makeParent(relative) && ::symlink(linkText.constData(), path(relative).constData()) == 0;
}

bool TreeFixture::fifo(const QByteArray &relative)
{
    return makeParent(relative) && ::mkfifo(path(relative).constData(), 0644) == 0;
}

bool TreeFixture::setTime(const QByteArray &relative, qint64 seconds, qint64 nanoseconds)
{
    return m_fs.setModificationTime(path(relative), seconds, nanoseconds);
}

bool TreeFixture::setAttributes(const QByteArray &relative, quint32 attributes)
{
    return m_fs.setAttributes(path(relative), attributes);
}

QByteArray TreeFixture::read(const QByteArray &relative) const
{
    const int fd = ::open(path(relative).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

namespace {

void collect(LocalFileSystem &fs, const QByteArray &folder, const QByteArray &prefix, QByteArrayList &out)
{
    QList<FileSystem::Entry> entries;
    if (!fs.listFolder(folder, entries))
        return;
    for (const FileSystem::Entry &e : entries) {
        const QByteArray rel = prefix + e.name;
        const QByteArray full = FileSystem::joinPath(folder, e.name);
        switch (e.kind) {
        case FileSystem::Kind::Folder:
            out.append(rel + '/');
            collect(fs, full, rel + '/', out);
            break;
        case FileSystem::Kind::Link: {
            char text[4096];
            const ssize_t n = ::readlink(full.constData(), text, sizeof text);
            out.append(rel + " -> " + QByteArray(text, n > 0 ? n : 0));
            break;
        }
        case FileSystem::Kind::Other:
            out.append(rel + '|');
            break;
        default:
            out.append(rel);
        }
    }
}

} // namespace

QByteArrayList TreeFixture::list() const
{
    return listTree(m_root);
}

QByteArrayList TreeFixture::listTree(const QByteArray &folder)
{
    LocalFileSystem fs;
    QByteArrayList out;
    collect(fs, folder, {}, out);
    std::sort(out.begin(), out.end());
    return out;
}

int TreeFixture::openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}
