// The disk watcher against real mounts: a job starts once when a volume holding its
// folder is attached and both folders are there, not when one of them is missing, and
// not again for the same attach.

#include "localfilesystem.h"
#include "memorysettingstarget.h"
#include "mountjobwatcher.h"
#include "mountwatcher.h"
#include "settingsfile.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "treefixture.h"
#include "watchedjobs.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

class TestMountJobWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsOncePerAttach();
    void watchedJobsKeepTheAutostartEntry();
};

namespace {

bool writeJob(const QByteArray &fileName, const QByteArray &left, const QByteArray &right)
{
    MemorySettingsTarget target;
    target.setLeftFolder(left);
    target.setRightFolder(right);
    LocalFileSystem fs;
    return SettingsFile(target, fs).SaveSettingsFile(QFile::decodeName(fileName));
}

} // namespace

void TestMountJobWatcher::startsOncePerAttach()
{
    TreeFixture tree;
    // The jobs' locks live in the runtime folder: the test's own.
    QVERIFY(tree.folder("runtime"));
    QFile::setPermissions(QFile::decodeName(tree.path("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", tree.path("runtime"));
    QVERIFY(tree.folder("left"));
    // "both": left here, right on the disk; "one": its left folder is on no disk at all.
    QVERIFY(writeJob(tree.path("both.syn"), tree.path("left"), tree.path("disk/backup")));
    QVERIFY(writeJob(tree.path("one.syn"), tree.path("gone"), tree.path("disk/backup")));
    for (const QByteArray name : {"both.syn", "one.syn"})
        QVERIFY(WatchedJobs::setWatched(tree.path(name), tree.path(name) + ".rtf", true, "/usr/bin/ordovix"));

    TmpfsMounts mounts;
    if (!mounts.mount(tree.path("store")))
        QSKIP("mounting needs root");
    QVERIFY(tree.folder("store/backup"));
    QVERIFY(tree.folder("disk"));

    MountWatcher watcher;
    QVERIFY(watcher.isWatching());
    MountJobWatcher jobs(watcher, "/usr/bin/ordovix");
    jobs.setSettleMs(20);
    QList<WatchedJobs::Job> launched;
    jobs.setLauncher([&](const WatchedJobs::Job &job) {
        launched << job;
        return true;
    });
    QStringList notices;
    jobs.setNotifier([&](const QString &text) { notices << text; });
    QSignalSpy checked(&jobs, &MountJobWatcher::checked);

    // The disk arrives with the backup folder on it.
    QVERIFY(mounts.bind(tree.path("store"), tree.path("disk")));
    QTRY_COMPARE(checked.size(), 2);
    QCOMPARE(launched.size(), 1);
    QCOMPARE(launched.first().job, tree.path("both.syn"));
    QCOMPARE(launched.first().protocol, tree.path("both.syn.rtf"));
    QVERIFY(notices.isEmpty());

    // Another volume comes: no second start for the same attach.
    QSignalSpy changed(&watcher, &MountWatcher::changed);
    QVERIFY(mounts.mount(tree.path("elsewhere")));
    QTRY_VERIFY(!changed.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(checked.size(), 2);
    QCOMPARE(launched.size(), 1);

    // The same disk at a second place is a new attach of the job's folder only when it
    // holds the folder: it does not.
    QVERIFY(mounts.bind(tree.path("store"), tree.path("copy")));
    QTRY_VERIFY(changed.size() >= 2);
    QCoreApplication::processEvents();
    QCOMPARE(launched.size(), 1);
}

void TestMountJobWatcher::watchedJobsKeepTheAutostartEntry()
{
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart/ordovix-watch.desktop"_s;
    for (const WatchedJobs::Job &job : WatchedJobs::load())
        QVERIFY(WatchedJobs::setWatched(job.job, {}, false, "/usr/bin/ordovix"));
    QVERIFY(!QFile::exists(entry));

    // Byte paths that are not UTF-8 are kept as they are.
    QVERIFY(WatchedJobs::setWatched("/j/caf\xe9.syn", "/j/p.rtf", true, "/opt/my apps/ordovix$1"));
    QVERIFY(WatchedJobs::setWatched("/j/b.syn", "/j/b.rtf", true, "/opt/my apps/ordovix$1"));
    QCOMPARE(WatchedJobs::find("/j/caf\xe9.syn")->protocol, QByteArray("/j/p.rtf"));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Exec=\"/opt/my apps/ordovix\\\\$1\" --watch\n"));
    file.close();
    if (!QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(u"desktop-file-validate"_s, {entry});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }

    QVERIFY(WatchedJobs::setWatched("/j/caf\xe9.syn", {}, false, "/opt/my apps/ordovix$1"));
    QVERIFY(QFile::exists(entry));
    QVERIFY(WatchedJobs::setWatched("/j/b.syn", {}, false, "/opt/my apps/ordovix$1"));
    QVERIFY(!QFile::exists(entry));
    QVERIFY(WatchedJobs::load().isEmpty());
}

ORDOVIX_TEST_MAIN(TestMountJobWatcher)
#include "tst_mountjobwatcher.moc"
