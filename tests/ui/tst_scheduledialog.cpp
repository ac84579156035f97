// "Zeitplan…" clicked through: a weekly schedule created, listed and removed with
// "Entfernen", the run on attaching the disk switched on and off, and the crontab line
// offered where no systemd user manager answers. systemctl is a stand-in on PATH that
// records its calls.

#include "scheduledialog.h"
#include "scheduleunits.h"
#include "testmain.h"
#include "treefixture.h"
#include "watchedjobs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Drives ScheduleDialog against a systemctl script placed first on PATH; m_bin holds that script
// and its log, and m_tree holds the job file whose schedule every test sets.
class TestScheduleDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void createListAndRemove();
    void runOnAttach();
    void noUserManager();

private:
    // Reads the log and then deletes it, so each call returns only the systemctl calls made since
    // the previous call.
    QStringList calls();
    QTemporaryDir m_bin;
    TreeFixture m_tree;
    QByteArray m_job;
};

void TestScheduleDialog::initTestCase()
{
    QFile script(m_bin.filePath(u"systemctl"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script appends its whole argument line to $SYSTEMCTL_LOG, exits 1 before anything else
    // when SYSTEMCTL_NO_MANAGER is set, and answers any NextElapse query with one fixed line that
    // the list's third column is later compared with.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$SYSTEMCTL_LOG\"\n"
                 "[ -n \"$SYSTEMCTL_NO_MANAGER\" ] && exit 1\n"
                 "case \"$*\" in *NextElapse*) echo 'NextElapseUSecRealtime=Thu 2026-12-17 03:00:00 UTC';; esac\n"
                 "exit 0\n");
    script.close();
    // Without the owner execute bit the shell would not run the script when it is found on PATH.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Prepending the temporary folder makes this script win over any systemctl installed on the
    // machine for the rest of the process.
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + qgetenv("PATH"));
    qputenv("SYSTEMCTL_LOG", QFile::encodeName(m_bin.filePath(u"log"_s)));
    QVERIFY(m_tree.file("Aufträge/Wöchentlich sichern.syn", "<Ordovix/>"));
    m_job = m_tree.path("Aufträge/Wöchentlich sichern.syn");
}

void TestScheduleDialog::init()
{
    // noUserManager sets this variable, so clearing it keeps later tests from inheriting the
    // failing script; calls() then starts each test with an empty log.
    qunsetenv("SYSTEMCTL_NO_MANAGER");
    calls();
}

QStringList TestScheduleDialog::calls()
{
    QFile log(m_bin.filePath(u"log"_s));
    QStringList lines;
    if (log.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    log.remove();
    return lines;
}

void TestScheduleDialog::createListAndRemove()
{
    SystemctlRunner runner;
    ScheduleDialog dialog(m_job, runner, nullptr, "/bin/true");
    dialog.show();
    QVERIFY(!dialog.findChild<QLabel *>(u"lblNoUserManager"_s)->isVisible());
    auto *kind = dialog.findChild<QComboBox *>(u"cbScheduleKind"_s);
    QCOMPARE(kind->currentIndex(), 0);
    auto *protocol = dialog.findChild<QLineEdit *>(u"ebScheduleProtocol"_s);
    // The protocol path defaults to the job's path with .syn replaced by .rtf.
    QCOMPARE(protocol->text(), QFile::decodeName(m_tree.path("Aufträge/Wöchentlich sichern.rtf")));

    // After switching to index 3 the day boxes must be enabled; cbDay0 and cbDay3 then come out as
    // "Mo, Do" in the list.
    kind->setCurrentIndex(3);
    auto *monday = dialog.findChild<QCheckBox *>(u"cbDay0"_s);
    auto *thursday = dialog.findChild<QCheckBox *>(u"cbDay3"_s);
    QVERIFY(monday->isEnabled());
    QTest::mouseClick(monday, Qt::LeftButton);
    QTest::mouseClick(thursday, Qt::LeftButton);
    dialog.findChild<QTimeEdit *>(u"teScheduleTime"_s)->setTime(QTime(4, 30));
    // Empties the log so that the enable check below sees only the calls made by the apply click.
    calls();
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnApplySchedule"_s), Qt::LeftButton);
    QCOMPARE(dialog.errorText(), QString());

    const QString unit = ScheduleUnits::unitName(m_job);
    const QString timer = ScheduleStore::timerPath(unit);
    QVERIFY(QFile::exists(timer));
    // calls() empties the log again here, so the disable check after removal sees only the calls
    // made by the remove click.
    QVERIFY(calls().contains(u"--user enable --now "_s + unit + u".timer"_s));
    auto *list = dialog.findChild<QTreeWidget *>(u"lvSchedules"_s);
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QFile::decodeName(m_job));
    QCOMPARE(list->topLevelItem(0)->text(1), u"Mo, Do 04:30"_s);
    // The third column shows the script's NextElapseUSecRealtime value, the text after the "=".
    QCOMPARE(list->topLevelItem(0)->text(2), u"Thu 2026-12-17 03:00:00 UTC"_s);

    // A new dialog shows the schedule as it was set.
    {
        // A second dialog on the same job must read back the same spec, so the schedule is taken
        // from what was stored and not from the first dialog's widgets.
        ScheduleDialog again(m_job, runner, nullptr, "/bin/true");
        QCOMPARE(again.spec(), dialog.spec());
    }

    list->setCurrentItem(list->topLevelItem(0));
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnRemoveSchedule"_s), Qt::LeftButton);
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!QFile::exists(timer));
    QVERIFY(!QFile::exists(ScheduleStore::servicePath(unit)));
    QVERIFY(calls().contains(u"--user disable --now "_s + unit + u".timer"_s));
    // Removing the only schedule puts the kind box back at index 0, the state a job without a
    // schedule starts in.
    QCOMPARE(kind->currentIndex(), 0);
}

void TestScheduleDialog::runOnAttach()
{
    SystemctlRunner runner;
    ScheduleDialog dialog(m_job, runner, nullptr, "/bin/true");
    dialog.show();
    auto *onAttach = dialog.findChild<QCheckBox *>(u"cbOnAttach"_s);
    QTest::mouseClick(onAttach, Qt::LeftButton);
    QVERIFY(dialog.apply());
    QVERIFY(WatchedJobs::find(m_job));
    QVERIFY(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          + u"/autostart/ordovix-watch.desktop"_s));
    // No schedule for it: the timer stays off.
    QVERIFY(!QFile::exists(ScheduleStore::timerPath(ScheduleUnits::unitName(m_job))));

    // A second click unchecks the box; applying again must unregister the job and delete the
    // autostart entry.
    QTest::mouseClick(onAttach, Qt::LeftButton);
    QVERIFY(dialog.apply());
    QVERIFY(!WatchedJobs::find(m_job));
    QVERIFY(!QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + u"/autostart/ordovix-watch.desktop"_s));
}

void TestScheduleDialog::noUserManager()
{
    qputenv("SYSTEMCTL_NO_MANAGER", "1");
    SystemctlRunner runner;
    // A program path other than /bin/true lets the cron line be checked for the quoted executable.
    ScheduleDialog dialog(m_job, runner, nullptr, "/usr/bin/ordovix");
    dialog.show();
    // With the script exiting 1 on every call, the dialog shows the label for a missing user
    // manager.
    QVERIFY(dialog.findChild<QLabel *>(u"lblNoUserManager"_s)->isVisible());
    dialog.findChild<QComboBox *>(u"cbScheduleKind"_s)->setCurrentIndex(2);
    auto *cron = dialog.findChild<QLineEdit *>(u"ebCronLine"_s);
    QVERIFY(cron->isReadOnly());
    // Only the prefix is compared: minute 0, hour 3, every day, run under nice and the idle I/O
    // class with an environment marker, then the quoted program.
    QVERIFY(cron->text().startsWith(u"0 3 * * * nice -n 10 ionice -c 3 env ORDOVIX_STARTED_BY=schedule '/usr/bin/ordovix' '/S"_s));
    // Nothing is written where no manager would read it.
    QVERIFY(dialog.apply());
    QVERIFY(!QFile::exists(ScheduleStore::timerPath(ScheduleUnits::unitName(m_job))));
}

ORDOVIX_WIDGET_TEST_MAIN(TestScheduleDialog)
#include "tst_scheduledialog.moc"
