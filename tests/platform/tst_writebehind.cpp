// WriteBehind on real files: what lies behind leaves the cache, its data stays, and
// nothing is held open after the walk.
#include "testmain.h"

#include "localfilesystem.h"
#include "tmpfsmounts.h"
#include "writebehind.h"

#include <QDir>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr qint64 MiB = qint64(1) << 20;

QByteArray contentOf(int seed, qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 131 + seed * 7 + i / 4096) & 0xff);
    return data;
}

// Pages of `path` in the page cache (mincore), -1 when it cannot be told.
qint64 cachedPages(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    void *map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> in((size + page - 1) / page);
    qint64 count = -1;
    if (::mincore(map, size_t(size), in.data()) == 0) {
        count = 0;
        for (unsigned char c : in)
            count += c & 1;
    }
    ::munmap(map, size_t(size));
    return count;
}

// Descriptors of this process open on a file below `folder`.
int openBelow(const QByteArray &folder)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::Files | QDir::System)) {
        if (QFile::encodeName(QFile::symLinkTarget(fds.filePath(name))).startsWith(folder + '/'))
            ++count;
    }
    return count;
}

// Writes a complete copy as the file system does, handing it to `behind`.
void writeCopy(WriteBehind &behind, const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    const int second = behind.take(fd, data.size());
    QCOMPARE(::close(fd), 0);
    behind.keep(second, data.size());
}

} // namespace

class TestWriteBehind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropsWhatLiesBehindAndKeepsItsData();
    void holdsNoMoreThanItMay();
    void nothingHeldAfterAWalk();
};

void TestWriteBehind::dropsWhatLiesBehindAndKeepsItsData()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    struct statfs fs;
    QVERIFY(::statfs(folder.constData(), &fs) == 0);
    if (fs.f_type == TMPFS_MAGIC)
        QSKIP("the temporary folder is a tmpfs: its pages are its data and never leave");

    WriteBehind behind(3 * MiB, 8);
    behind.setActive(true);
    const QByteArray first = folder + "/first.bin", second = folder + "/second.bin";
    writeCopy(behind, first, contentOf(1, 2 * MiB));
    // Written out, so that its pages are clean once it lies behind.
    const int sync = ::open(first.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(sync >= 0);
    QCOMPARE(::fdatasync(sync), 0);
    ::close(sync);
    QCOMPARE(cachedPages(first), 2 * MiB / ::sysconf(_SC_PAGESIZE));

    writeCopy(behind, second, contentOf(2, 2 * MiB)); // 4 MiB: the first lies behind
    QCOMPARE(behind.held(), 1);
    QCOMPARE(behind.heldBytes(), 2 * MiB);
    QCOMPARE(cachedPages(first), 0);
    QVERIFY(cachedPages(second) > 0);
    QCOMPARE(openBelow(folder), 1);

    // Read back from the disk: every byte there.
    QFile back(dir.filePath(QStringLiteral("first.bin")));
    QVERIFY(back.open(QIODevice::ReadOnly));
    QVERIFY(back.readAll() == contentOf(1, 2 * MiB));
    back.close();

    // A copy too small, or made outside a walk, is left to the kernel.
    const int fd = ::open(first.constData(), O_RDONLY | O_CLOEXEC);
    QCOMPARE(behind.take(fd, WriteBehind::MinSize - 1), -1);
    behind.setActive(false);
    QCOMPARE(openBelow(folder), 1); // only the test's own
    QCOMPARE(behind.take(fd, 4 * MiB), -1);
    ::close(fd);
}

void TestWriteBehind::holdsNoMoreThanItMay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    WriteBehind behind(100 * MiB, 3);
    behind.setActive(true);
    for (int i = 0; i < 6; ++i) {
        writeCopy(behind, folder + "/f" + QByteArray::number(i), contentOf(i, MiB));
        QCOMPARE(behind.held(), std::min(i + 1, 3));
        QCOMPARE(openBelow(folder), std::min(i + 1, 3));
    }
    for (int i = 0; i < 6; ++i) {
        QFile back(dir.filePath(QStringLiteral("f%1").arg(i)));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.readAll() == contentOf(i, MiB));
    }
}

void TestWriteBehind::nothingHeldAfterAWalk()
{
    // Copies into a volume during a walk: afterwards nothing keeps the volume busy,
    // and a copy that failed to get its name lives on in no descriptor.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray source = QFile::encodeName(dir.path()) + "/source";
    const QByteArray volume = QFile::encodeName(dir.path()) + "/volume";
    QVERIFY(QDir().mkpath(QFile::decodeName(source)));
    TmpfsMounts mounts;
    if (!mounts.mount(volume, "32m"))
        QSKIP("cannot mount a tmpfs (not root?)");
    for (int i = 0; i < 3; ++i) {
        QFile file(QFile::decodeName(source + "/big" + QByteArray::number(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(contentOf(i, 2 * MiB)) == 2 * MiB);
    }
    QFile taken(QFile::decodeName(volume + "/big2"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();

    LocalFileSystem fs;
    fs.keepFoldersOpen(true);
    FileSystem::CopyDetails details;
    QVERIFY(fs.copyFile(source + "/big0", volume + "/big0", {}, nullptr, details));
    QVERIFY(fs.copyFile(source + "/big1", volume + "/big1", {}, nullptr, details));
    details.noReplace = true;
    QVERIFY(!fs.copyFile(source + "/big2", volume + "/big2", {}, nullptr, details));
    QCOMPARE(fs.lastError(), EEXIST);
    QCOMPARE(openBelow(volume), 2);
    fs.keepFoldersOpen(false);
    QCOMPARE(openBelow(volume), 0);
    QCOMPARE(QFileInfo(QFile::decodeName(volume + "/big2")).size(), 0);
    QVERIFY(::umount2(volume.constData(), 0) == 0);
}

ORDOVIX_TEST_MAIN(TestWriteBehind)
#include "tst_writebehind.moc"
