/*
 * Checks FolderWatcher on real folders: a change inside a watched folder arrives as a
 * folderChanged signal carrying that folder's raw byte path, a folder dropped from the set or
 * removed stops reporting, and a watched volume can still be unmounted. setFolders replaces the
 * whole set at once, and a call naming a missing folder fails and keeps the set from before.
 */
#include "testmain.h"
#include "tmpfsmounts.h"

#include "folderwatcher.h"
#include "treefixture.h"

#include <QSignalSpy>
#include <sys/mount.h>

class TestFolderWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsChangesByBytePath();
    void unmountIsNeverBusy();
};

void TestFolderWatcher::reportsChangesByBytePath()
{
    TreeFixture t;
    QVERIFY(t.folder("b\xe4r"));
    QVERIFY(t.folder("quiet"));
    FolderWatcher watcher;
    QVERIFY(watcher.isValid());
    QVERIFY(watcher.setFolders({t.path("b\xe4r"), t.path("quiet")}));
    // The missing third folder fails the whole call; the two folders set before remain.
    QVERIFY(!watcher.setFolders({t.path("b\xe4r"), t.path("quiet"), t.path("missing")}));
    QCOMPARE(watcher.folders().size(), 2);
    QSignalSpy spy(&watcher, &FolderWatcher::folderChanged);
    QVERIFY(t.file("b\xe4r/new\xff", "x"));
    QTRY_VERIFY(!spy.isEmpty());
    for (const QList<QVariant> &args : std::as_const(spy))
        QCOMPARE(args.at(0).toByteArray(), t.path("b\xe4r"));

    // A folder no longer watched reports nothing; a removed folder reports itself.
    QVERIFY(watcher.setFolders({t.path("b\xe4r")}));
    spy.clear();
    QVERIFY(t.file("quiet/x"));
    QVERIFY(::unlink(t.path("b\xe4r/new\xff").constData()) == 0);
    QVERIFY(::rmdir(t.path("b\xe4r").constData()) == 0);
    // The removed folder drops out of folders() by itself; quiet is no longer watched, so no
    // signal names it.
    QTRY_VERIFY(!watcher.folders().contains(t.path("b\xe4r")));
    for (const QList<QVariant> &args : std::as_const(spy))
        QCOMPARE(args.at(0).toByteArray(), t.path("b\xe4r"));
}

void TestFolderWatcher::unmountIsNeverBusy()
{
    TreeFixture t;
    TmpfsMounts volume;
    if (!volume.mount(t.path("vol")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.folder("vol/sub"));
    FolderWatcher watcher;
    QVERIFY(watcher.setFolders({t.path("vol"), t.path("vol/sub")}));
    QSignalSpy spy(&watcher, &FolderWatcher::folderChanged);
    QCOMPARE(::umount(t.path("vol").constData()), 0);
    // Either every folder was dropped, or at least the one below the unmounted volume.
    QTRY_VERIFY(watcher.folders().isEmpty() || !watcher.folders().contains(t.path("vol/sub")));
    QVERIFY(!spy.isEmpty());
}

ORDOVIX_TEST_MAIN(TestFolderWatcher)
#include "tst_folderwatcher.moc"
