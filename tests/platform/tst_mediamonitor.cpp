/*
 * Checks how MediaMonitor classifies the difference between two mount tables that MountWatcher
 * reads from a plain file. The file first holds a root and a stick mount, and the watcher and
 * monitor are built over it. Each row then rewrites the file and calls recheck() by hand. It
 * states whether one mediaChanged signal follows and which of its arrival, localArrival and
 * removal flags are set. networkTypes checks which file-system type names count as network ones.
 */
#include "mediamonitor.h"
#include "mountwatcher.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using Change = MediaMonitor::Change;
// Lets QSignalSpy store the Change argument in a QVariant so that value<Change>() can take it out
// again further down.
Q_DECLARE_METATYPE(MediaMonitor::Change)

// Wake-ups of the watcher over a plain file standing in for mountinfo.
class TestMediaMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changes_data();
    void changes();
    void networkTypes();
};

namespace {
// Lines in mountinfo format: the first field is the mount ID, the fifth the mount point, and the
// type follows the "-" separator; the stick holds ID 40.
const QByteArray Root = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
const QByteArray Stick = "40 27 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n";
} // namespace

void TestMediaMonitor::changes_data()
{
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("signalled");
    QTest::addColumn<bool>("arrival");
    QTest::addColumn<bool>("localArrival");
    QTest::addColumn<bool>("removal");

    QTest::newRow("stick arrives") << Root + Stick + "41 27 8:33 / /media/u/DISK rw - ext4 /dev/sdc1 rw\n"
                                   << true << true << true << false;
    QTest::newRow("network share") << Root + Stick + "42 27 0:60 / /mnt/share rw - nfs4 srv:/x rw\n"
                                   << true << true << false << false;
    QTest::newRow("sshfs") << Root + Stick + "43 27 0:61 / /mnt/ssh rw - fuse.sshfs u@h: rw\n"
                           << true << true << false << false;
    // Source device 254:0 is the root's own, yet the new mount point still counts as a local
    // arrival.
    QTest::newRow("bind mount counts") << Root + Stick + "44 27 254:0 /home /mnt/bind rw - ext4 /dev/vda rw\n"
                                       << true << true << true << false;
    QTest::newRow("removal") << Root << true << false << false << true;
    // Same ID 40 and same point, only the options change: no signal at all.
    QTest::newRow("remount") << Root + "40 27 8:17 / /media/u/STICK ro - vfat /dev/sdb1 ro\n"
                             << false << false << false << false;
    // A new ID 45 on the point that ID 40 held gives a removal and an arrival in one signal.
    QTest::newRow("same point, new mount") << Root + "45 27 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n"
                                           << true << true << true << true;
}

void TestMediaMonitor::changes()
{
    QFETCH(QByteArray, after);
    QFETCH(bool, signalled);
    QFETCH(bool, arrival);
    QFETCH(bool, localArrival);
    QFETCH(bool, removal);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mountinfo"));
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write(Root + Stick);
    MountWatcher watcher(path);
    // The watcher has already read Root + Stick, so that table is the baseline each row is
    // compared against.
    MediaMonitor monitor(watcher);
    // Created after construction, so nothing emitted while setting up is counted.
    QSignalSpy spy(&monitor, &MediaMonitor::mediaChanged);
    write(after);
    // The rewrite is picked up by calling recheck() directly, not by waiting for a notification.
    watcher.recheck();
    QCOMPARE(spy.count(), signalled ? 1 : 0);
    if (signalled) {
        const auto change = spy.at(0).at(0).value<Change>();
        QCOMPARE(change.arrival, arrival);
        QCOMPARE(change.localArrival, localArrival);
        QCOMPARE(change.removal, removal);
    }
}

void TestMediaMonitor::networkTypes()
{
    for (const char *type : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p", "fuse.sshfs",
                             "fuse.glusterfs", "davfs"})
        QVERIFY2(MediaMonitor::isNetworkType(type), type);
    // Plain "fuse" and "fuseblk" are not network types, while "fuse.sshfs" and "fuse.glusterfs"
    // above are.
    for (const char *type : {"ext4", "vfat", "tmpfs", "fuse", "fuseblk", "iso9660", "exfat", "ntfs3"})
        QVERIFY2(!MediaMonitor::isNetworkType(type), type);
}

ORDOVIX_TEST_MAIN(TestMediaMonitor)
#include "tst_mediamonitor.moc"
