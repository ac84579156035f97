// `ordovix --schedule` and `--schedules` as a script uses them, without a display,
// against a stand-in systemctl on PATH that records its calls (no systemd user manager
// runs here). The unit files written are checked with systemd-analyze.

#include "messagetable.h"
#include "programrunner.h"
#include "scheduleunits.h"
#include "testmain.h"
#include "treefixture.h"

using namespace Qt::StringLiterals;

class TestScheduleCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void scheduleListAndRemove();
    void noUserManagerOffersCronLine();
    void badArguments_data();
    void badArguments();

private:
    std::unique_ptr<ProgramRunner> m_runner;
    QStringList calls();
    // The folder where the tests look for the written .timer and .service files.
    QString unitFolder() const { return m_runner->path(u"config/systemd/user"_s); }
};

namespace {

// Appends its whole argument string as one line to SYSTEMCTL_LOG. With SYSTEMCTL_NO_MANAGER set,
// every call fails with exit 1, as without a user manager. Otherwise it answers the two show
// queries that --schedules sends with fixed values and exits 0 silently for everything else.
const char StandIn[] = R"(#!/bin/sh
printf '%s\n' "$*" >> "$SYSTEMCTL_LOG"
if [ -n "$SYSTEMCTL_NO_MANAGER" ]; then
  echo "Failed to connect to bus: No medium found" >&2
  exit 1
fi
case "$*" in
  *NextElapseUSecRealtime*)
    echo "NextElapseUSecRealtime=Tue 2026-12-15 03:00:00 UTC"
    echo "LastTriggerUSec=Mon 2026-12-14 03:00:00 UTC" ;;
  *ExecMainStatus*)
    echo "Result=exit-code"
    echo "ExecMainStatus=1"
    echo "ExecMainExitTimestamp=Mon 2026-12-14 03:00:09 UTC" ;;
esac
exit 0
)";

} // namespace

void TestScheduleCommand::init()
{
    m_runner = std::make_unique<ProgramRunner>();
    QDir(m_runner->path()).mkpath(u"bin"_s);
    QFile script(m_runner->path(u"bin/systemctl"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(StandIn);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment &env = m_runner->environment();
    env.insert(u"PATH"_s, m_runner->path(u"bin"_s) + u':' + env.value(u"PATH"_s));
    env.insert(u"SYSTEMCTL_LOG"_s, m_runner->path(u"systemctl.log"_s));
}

QStringList TestScheduleCommand::calls()
{
    QFile log(m_runner->path(u"systemctl.log"_s));
    QStringList lines;
    if (log.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Deleting the log means each call returns only what ran since the previous call, and an empty
    // list when nothing ran.
    log.remove();
    return lines;
}

void TestScheduleCommand::scheduleListAndRemove()
{
    TreeFixture tree;
    // A job in a folder with blanks, an umlaut and a percent sign.
    QVERIFY(tree.file("Meine Aufträge 100%/USB Sicherung.syn", "<Ordovix/>"));
    const QString job = QFile::decodeName(tree.path("Meine Aufträge 100%/USB Sicherung.syn"));
    const QString unit = ScheduleUnits::unitName(QFile::encodeName(job));

    // The blanks, the umlaut and the percent sign test how the path is quoted. The unit name is
    // derived from the encoded path the same way the program derives it. Output is message 1222
    // with "täglich 03:00", then the timer path, then the service path. systemctl is asked for its
    // version, reloaded, then the timer is enabled.
    ProgramRunner::Result result = m_runner->run({u"--schedule"_s, job, u"daily"_s, u"03:00"_s});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QString timer = unitFolder() + u'/' + unit + u".timer"_s;
    const QString service = unitFolder() + u'/' + unit + u".service"_s;
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{MessageTable::format(1222, {job, u"täglich 03:00"_s}), timer, service}));
    QCOMPARE(calls(), (QStringList{u"--user show --property=Version"_s, u"--user daemon-reload"_s,
                                   u"--user enable --now "_s + unit + u".timer"_s}));

    // systemd takes what was written (the service's program is the real one).
    QProcess verify;
    // Merged channels make a failed verify's whole output the failure message.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(u"systemd-analyze"_s, {u"verify"_s, u"--man=no"_s, service, timer});
    QVERIFY(verify.waitForFinished(60000));
    QVERIFY2(verify.exitCode() == 0, verify.readAll().constData());
    QFile serviceFile(service);
    QVERIFY(serviceFile.open(QIODevice::ReadOnly));
    // The protocol defaults to the job path with ".syn" (4 characters) replaced by ".rtf".
    const auto command = ScheduleUnits::parseService(serviceFile.readAll());
    QVERIFY(command);
    QCOMPARE(QFile::decodeName(command->job), job);
    QCOMPARE(QFile::decodeName(command->protocol), job.chopped(4) + u".rtf"_s);

    // Changing it keeps the unit name; the list shows it with the manager's state.
    result = m_runner->run({u"--schedule"_s, job, u"weekly"_s, u"Mo,Do"_s, u"03:00"_s});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // Discards the calls of the weekly change, so the comparison below sees only the list's two
    // queries.
    calls();
    result = m_runner->run({u"--schedules"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, job + u"\tMon,Thu *-*-* 03:00:00\tTue 2026-12-15 03:00:00 UTC\tFehler (exit-code, Status 1)\t"_s
                             + timer + u'\t' + service + u'\n');
    QCOMPARE(calls(), (QStringList{u"--user show --property=NextElapseUSecRealtime,LastTriggerUSec "_s + unit + u".timer"_s,
                                   u"--user show --property=Result,ExecMainStatus,ExecMainExitTimestamp "_s + unit
                                       + u".service"_s}));

    // Off: stopped, both files gone, the manager reloaded.
    result = m_runner->run({u"--schedule"_s, job, u"off"_s});
    // With no units left, --schedules prints message 1217 alone.
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(calls(), (QStringList{u"--user disable --now "_s + unit + u".timer"_s, u"--user daemon-reload"_s}));
    QVERIFY(!QFile::exists(timer));
    QVERIFY(!QFile::exists(service));
    result = m_runner->run({u"--schedules"_s});
    QCOMPARE(result.out.trimmed(), MessageTable::text(1217));
}

void TestScheduleCommand::noUserManagerOffersCronLine()
{
    TreeFixture tree;
    QVERIFY(tree.file("job.syn", "<Ordovix/>"));
    m_runner->environment().insert(u"SYSTEMCTL_NO_MANAGER"_s, u"1"_s);
    const ProgramRunner::Result result =
        m_runner->run({u"--schedule"_s, QFile::decodeName(tree.path("job.syn")), u"weekly"_s, u"Mo,Do"_s, u"03:00"_s});
    QCOMPARE(result.exitCode, 1);
    const QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), MessageTable::text(1213));
    QVERIFY(lines.value(1).startsWith(u"0 3 * * 1,4 nice -n 10 ionice -c 3 env ORDOVIX_STARTED_BY=schedule '"_s));
    QVERIFY(lines.value(1).endsWith(u" '/S"_s + QFile::decodeName(tree.path("job.syn")) + u"' '/P"_s
                                    + QFile::decodeName(tree.path("job.rtf")) + u"'"_s));
    // Nothing written, the crontab never touched.
    QVERIFY(!QFileInfo::exists(unitFolder()));
    // Only the version probe ran, so no unit folder was made.
    QCOMPARE(calls(), QStringList{u"--user show --property=Version"_s});
}

void TestScheduleCommand::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no job") << QStringList{u"--schedule"_s};
    QTest::newRow("no time") << QStringList{u"--schedule"_s, u"job.syn"_s, u"daily"_s};
    QTest::newRow("bad day") << QStringList{u"--schedule"_s, u"job.syn"_s, u"weekly"_s, u"Mo,Xx"_s, u"03:00"_s};
}

void TestScheduleCommand::badArguments()
{
    QFETCH(QStringList, arguments);
    const ProgramRunner::Result result = m_runner->run(arguments);
    QCOMPARE(result.exitCode, 2);
    // Only the part of message 1214 before its first '%' is compared, since the rest varies per
    // argument. No systemctl call may happen, so arguments are checked before the manager is
    // probed.
    QVERIFY(result.err.startsWith(MessageTable::text(1214).section(u'%', 0, 0)));
    QVERIFY(calls().isEmpty());
}

ORDOVIX_TEST_MAIN(TestScheduleCommand)
#include "tst_schedulecommand.moc"
