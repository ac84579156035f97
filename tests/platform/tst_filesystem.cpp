// The parts of the platform layer that need no disk: time units, path pieces,
// mountinfo parsing, error texts.
#include "testmain.h"

#include "filesystem.h"
#include "mounttable.h"

#include <cerrno>

class TestFileSystem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileTimeConversion_data();
    void fileTimeConversion();
    void fileTimeToDateTime();
    void fileTimeClamped_data();
    void fileTimeClamped();
    void pathPieces_data();
    void pathPieces();
    void atOrBelow_data();
    void atOrBelow();
    void mountInfoParsing();
    void mountPointOf_data();
    void mountPointOf();
    void errors();
};

// Rows of a Unix time, as seconds plus nanoseconds, and the FILETIME it must give in 100 ns units;
// the "1601" row and the QDateTime check below put FILETIME zero at 1601-01-01.
void TestFileSystem::fileTimeConversion_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("nanoseconds");
    QTest::addColumn<qint64>("fileTime");

    // The "1601" row puts FILETIME zero 11644473600 seconds before the Unix epoch, so
    // UnixEpochInFileTime is that many seconds in 100 ns units.
    QTest::newRow("unix epoch") << qint64(0) << qint64(0) << FileSystem::UnixEpochInFileTime;
    QTest::newRow("1601") << qint64(-11644473600) << qint64(0) << qint64(0);
    // 123456700 ns is 1234567 units of 100 ns; they are added to the seconds times 10000000 and to
    // the epoch offset.
    QTest::newRow("100 ns steps") << qint64(1700000000) << qint64(123456700)
                                  << qint64(1700000000) * 10000000 + 1234567 + FileSystem::UnixEpochInFileTime;
    // Minus one second plus 999999900 ns is 100 ns before the epoch, one unit below
    // UnixEpochInFileTime: the nanoseconds stay in 0..999999999 and the seconds carry the sign.
    QTest::newRow("before 1970") << qint64(-1) << qint64(999999900) << FileSystem::UnixEpochInFileTime - 1;
}

void TestFileSystem::fileTimeConversion()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, nanoseconds);
    QFETCH(qint64, fileTime);
    // Each row is checked in both directions, so fileTimeToUnix must split a time before 1970 into
    // negative seconds and nonnegative nanoseconds, exactly as the row gives them.
    QCOMPARE(FileSystem::fileTimeFromUnix(seconds, nanoseconds), fileTime);
    qint64 s = 0, ns = 0;
    FileSystem::fileTimeToUnix(fileTime, s, ns);
    QCOMPARE(s, seconds);
    QCOMPARE(ns, nanoseconds);
    // Below 100 ns is cut, never rounded up.
    QCOMPARE(FileSystem::fileTimeFromUnix(seconds, nanoseconds + 99), fileTime);
}

// A FILETIME holds 100 ns steps but QDateTime only milliseconds, so the way back drops everything
// below a millisecond.
void TestFileSystem::fileTimeToDateTime()
{
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 58, 250), Qt::UTC);
    const qint64 ft = FileSystem::fileTimeFromDateTime(t);
    QCOMPARE(FileSystem::fileTimeToDateTime(ft), t);
    // 9999 units is 999.9 microseconds, one unit short of a millisecond, so it is cut and the
    // result is still t.
    QCOMPARE(FileSystem::fileTimeToDateTime(ft + 9999), t); // below a millisecond
    QCOMPARE(FileSystem::fileTimeFromDateTime(QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC)), qint64(0));
}

// Unix times whose FILETIME would not fit in qint64 are clamped to the last or first whole second
// that does fit.
void TestFileSystem::fileTimeClamped_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("fileTime");

    const qint64 latest = FileSystem::MaxFileTimeSeconds * FileSystem::FileTimeUnitsPerSecond;
    const qint64 earliest = FileSystem::MinFileTimeSeconds * FileSystem::FileTimeUnitsPerSecond;
    // tmpfs and ext4 keep such times; multiplied into 100 ns units they would wrap.
    QTest::newRow("2^40 s") << (qint64(1) << 40) << latest;
    QTest::newRow("largest Unix time") << std::numeric_limits<qint64>::max() << latest;
    QTest::newRow("-2^40 s") << -(qint64(1) << 40) << earliest;
    QTest::newRow("smallest Unix time") << std::numeric_limits<qint64>::min() << earliest;
}

void TestFileSystem::fileTimeClamped()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, fileTime);
    // Even with 999999999 ns the result is exactly latest or earliest: a clamped time gets no
    // fraction of a second added.
    QCOMPARE(FileSystem::fileTimeFromUnix(seconds, 999999999), fileTime);
    // Still on the right side of every ordinary time, with room for a day either way.
    const qint64 now = FileSystem::fileTimeFromUnix(1700000000, 0);
    // A clamped time still lies after an ordinary present-day time for positive seconds and before
    // it for negative ones.
    QCOMPARE(fileTime > now, seconds > 0);
    // Dividing before adding or subtracting 86400 keeps the check itself from overflowing; it
    // shows a caller can move a clamped time by a day in seconds without wrapping.
    QVERIFY(fileTime / FileSystem::FileTimeUnitsPerSecond + 86400
            <= std::numeric_limits<qint64>::max() / FileSystem::FileTimeUnitsPerSecond);
    QVERIFY(fileTime / FileSystem::FileTimeUnitsPerSecond - 86400
            >= std::numeric_limits<qint64>::min() / FileSystem::FileTimeUnitsPerSecond);
    // The last second that fits is kept exactly.
    const qint64 lastUnix = FileSystem::MaxFileTimeSeconds
        - FileSystem::UnixEpochInFileTime / FileSystem::FileTimeUnitsPerSecond;
    // MaxFileTimeSeconds counts from 1601, so subtracting the epoch in seconds gives its Unix
    // time; at that second 500 ns still add 5 units instead of being clamped away.
    QCOMPARE(FileSystem::fileTimeFromUnix(lastUnix, 500), FileSystem::MaxFileTimeSeconds * FileSystem::FileTimeUnitsPerSecond + 5);
}

// Paths are raw bytes: a lone name has an empty parent, a trailing slash gives an empty name, and
// bytes that are not UTF-8 are split like any others.
void TestFileSystem::pathPieces_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("parent");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("deep") << QByteArray("/a/b/c.txt") << QByteArray("/a/b") << QByteArray("c.txt");
    QTest::newRow("below root") << QByteArray("/a") << QByteArray("/") << QByteArray("a");
    QTest::newRow("relative") << QByteArray("a") << QByteArray() << QByteArray("a");
    QTest::newRow("raw bytes") << QByteArray("/x\xff/n\xfe") << QByteArray("/x\xff") << QByteArray("n\xfe");
    QTest::newRow("trailing slash") << QByteArray("/a/") << QByteArray("/a") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TestFileSystem::pathPieces()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, parent);
    QFETCH(QByteArray, name);
    // The "below root" row shows that the parent of a top-level entry is "/" itself, not empty.
    QCOMPARE(FileSystem::parentPath(path), parent);
    QCOMPARE(FileSystem::fileName(path), name);
    // Without a copy, and ending where the path does: handed to the system as a C string.
    const QByteArrayView view = FileSystem::fileNameOf(path);
    QCOMPARE(view, QByteArrayView(name));
    // The byte just past the view must be the path's own terminating NUL.
    QCOMPARE(view.data()[view.size()], '\0');
    // Only rows with a parent are joined back: joinPath("/", "a") must give "/a" without a doubled
    // slash, and "/a" with an empty name gives back "/a/".
    if (!parent.isEmpty())
        QCOMPARE(FileSystem::joinPath(parent, name), path);
}

// The folder must match whole path components: "/a/bc" starts with the bytes of "/a/b" but is a
// sibling.
void TestFileSystem::atOrBelow_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("result");

    QTest::newRow("itself") << QByteArray("/a/b") << QByteArray("/a/b") << true;
    QTest::newRow("below") << QByteArray("/a/b/c") << QByteArray("/a/b") << true;
    QTest::newRow("a longer sibling name") << QByteArray("/a/bc") << QByteArray("/a/b") << false;
    QTest::newRow("the parent") << QByteArray("/a") << QByteArray("/a/b") << false;
    QTest::newRow("anything below the root") << QByteArray("/x\xff") << QByteArray("/") << true;
    // The root contains any absolute path but no relative one.
    QTest::newRow("a relative path below the root") << QByteArray("x") << QByteArray("/") << false;
}

void TestFileSystem::atOrBelow()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, folder);
    QFETCH(bool, result);
    QCOMPARE(FileSystem::isAtOrBelow(path, folder), result);
}

// Lines in the mountinfo layout: mount id, parent id, device, root, mount point, options, optional
// fields up to "-", then type, source and super options.
void TestFileSystem::mountInfoParsing()
{
    const QByteArray text =
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 27 8:17 / /media/user/USB\\040STICK rw,nosuid shared:12 - vfat /dev/sdb1 rw\n"
        "41 27 0:50 / /mnt/back\\134slash\\011tab rw - nfs4 server:/export rw\n"
        "broken line\n";
    // The unparseable last line is dropped, so three mounts come out; the "shared:12" optional
    // field shows that type and source are found after the "-", not at fixed columns.
    const QList<MountTable::Mount> mounts = MountTable::parse(text);
    QCOMPARE(mounts.size(), 3);
    QCOMPARE(mounts.at(0).mountPoint, QByteArray("/"));
    // Mount points are unescaped from their octal form: \040 becomes a blank, and below \134 a
    // backslash and \011 a tab, as the expected values show.
    QCOMPARE(mounts.at(1).mountPoint, QByteArray("/media/user/USB STICK"));
    QCOMPARE(mounts.at(1).fsType, QByteArray("vfat"));
    QCOMPARE(mounts.at(1).source, QByteArray("/dev/sdb1"));
    QCOMPARE(mounts.at(2).mountPoint, QByteArray("/mnt/back\\slash\ttab"));
    QCOMPARE(mounts.at(2).fsType, QByteArray("nfs4"));
    // mountId comes from the first field of each line, not from the parent id in the second.
    QCOMPARE(mounts.at(0).mountId, 27);
    QCOMPARE(mounts.at(1).mountId, 40);
    QCOMPARE(mounts.at(2).mountId, 41);
}

// The longest mount point the path is at or below wins; "/media/usb2/a" only starts with the bytes
// of "/media/usb", so it falls back to "/".
void TestFileSystem::mountPointOf_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("mountPoint");

    QTest::newRow("root") << QByteArray("/") << QByteArray("/");
    QTest::newRow("on root") << QByteArray("/home/user") << QByteArray("/");
    QTest::newRow("mount itself") << QByteArray("/media/usb") << QByteArray("/media/usb");
    QTest::newRow("below mount") << QByteArray("/media/usb/a/b") << QByteArray("/media/usb");
    QTest::newRow("name prefix only") << QByteArray("/media/usb2/a") << QByteArray("/");
}

void TestFileSystem::mountPointOf()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, mountPoint);
    const QList<MountTable::Mount> mounts = {
        {"/", "ext4", "/dev/vda"},
        {"/media/usb", "vfat", "/dev/sdb1"},
    };
    QCOMPARE(MountTable::mountPointOf(mounts, path), mountPoint);
}

// EDQUOT, an exceeded quota, counts as disk full like ENOSPC; zero, meaning no error, does not.
void TestFileSystem::errors()
{
    QVERIFY(FileSystem::isDiskFull(ENOSPC));
    QVERIFY(FileSystem::isDiskFull(EDQUOT));
    QVERIFY(!FileSystem::isDiskFull(EIO));
    QVERIFY(!FileSystem::isDiskFull(0));
    QVERIFY(!FileSystem::errorText(ENOSPC).trimmed().isEmpty());
    // Two different codes must give two different texts, so a text that ignores the code fails
    // here.
    QVERIFY(FileSystem::errorText(ENOSPC) != FileSystem::errorText(ENOENT));
}

ORDOVIX_TEST_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
