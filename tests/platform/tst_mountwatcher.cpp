/*
 * Exercises MountWatcher both on the live mount table and on a plain file given by path. The live
 * test mounts and unmounts a tmpfs and waits for the changed signal, which the kernel's
 * notification drives. It then reads mounts() to see the point appear and go. The file tests call
 * recheck() themselves and count signals. hasPoint searches a parsed table by mount point.
 */
#include "mountwatcher.h"
#include "testmain.h"
#include "tmpfsmounts.h"

#include <QSignalSpy>
#include <QTemporaryDir>

class TestMountWatcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mountAndUnmountSignal();
    void plainFileRecheck();
    void missingFile();

private:
    // Returns on the first match; id is written only when a match is found and id is not null.
    static bool hasPoint(const QList<MountTable::Mount> &mounts, const QByteArray &point, int *id = nullptr)
    {
        for (const MountTable::Mount &m : mounts) {
            if (m.mountPoint == point) {
                if (id)
                    *id = m.mountId;
                return true;
            }
        }
        return false;
    }
};

void TestMountWatcher::mountAndUnmountSignal()
{
    QTemporaryDir dir;
    const QByteArray point = QFile::encodeName(dir.path()) + "/vol";
    // The default constructor watches the live system table.
    MountWatcher watcher;
    QVERIFY(watcher.isWatching());
    QVERIFY(!hasPoint(watcher.mounts(), point));
    QSignalSpy spy(&watcher, &MountWatcher::changed);

    int firstId = -1;
    {
        // Scoped so that leaving the block destroys the mounts and unmounts the point, which the
        // wait further down expects to see.
        TmpfsMounts mounts;
        if (!mounts.mount(point))
            QSKIP("mounting a tmpfs is refused here");
        // The notifier wakes the event loop; nothing but the kernel's mark calls recheck().
        QVERIFY(spy.wait());
        QVERIFY(hasPoint(watcher.mounts(), point, &firstId));
        QVERIFY(firstId > 0);
        // Cleared so that the next wait needs a fresh signal for the unmount.
        spy.clear();
    }
    QVERIFY(spy.wait());
    QVERIFY(!hasPoint(watcher.mounts(), point));

    // Mounting on the same point again is seen again (the kernel may reuse the id).
    TmpfsMounts again;
    // A plain QVERIFY here, as mounting already worked once in this run.
    QVERIFY(again.mount(point));
    spy.clear();
    QVERIFY(spy.wait());
    QVERIFY(hasPoint(watcher.mounts(), point));
}

void TestMountWatcher::plainFileRecheck()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mountinfo"));
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("27 1 254:0 / / rw - ext4 /dev/vda rw\n");
    MountWatcher watcher(path);
    QCOMPARE(watcher.mounts().size(), 1);
    QSignalSpy spy(&watcher, &MountWatcher::changed);

    // Rereads unchanged text.
    watcher.recheck();
    QCOMPARE(spy.count(), 0); // same text: no signal

    write("27 1 254:0 / / rw - ext4 /dev/vda rw\n"
          "88 27 0:60 / /mnt/share rw - nfs4 server:/export rw\n");
    watcher.recheck();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(watcher.mounts().size(), 2);
    // Mounts keep file order: the added line is index 1, its ID taken from the first field.
    QCOMPARE(watcher.mounts().at(1).mountId, 88);
    QCOMPARE(watcher.mounts().at(1).fsType, QByteArray("nfs4"));
}

void TestMountWatcher::missingFile()
{
    // A missing file gives no watching, an empty table and no signal from recheck().
    MountWatcher watcher(QStringLiteral("/nonexistent/mountinfo"));
    QVERIFY(!watcher.isWatching());
    QVERIFY(watcher.mounts().isEmpty());
    QSignalSpy spy(&watcher, &MountWatcher::changed);
    watcher.recheck();
    QCOMPARE(spy.count(), 0);
}

ORDOVIX_TEST_MAIN(TestMountWatcher)
#include "tst_mountwatcher.moc"
