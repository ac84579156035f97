/*
 * Runs the tools that need no display: it installs or removes a systemd user timer for one
 * settings file, lists the installed timers, or watches mounts to start jobs. run dispatches on
 * CommandLine::tool. schedule and list work through a ScheduleStore driving a SystemctlRunner, and
 * watch uses a MountWatcher feeding a MountJobWatcher until the event loop ends. The return value
 * is the exit code, and 2 means unusable arguments.
 */
#include "schedulecommand.h"

#include "commandline.h"
#include "joblock.h"
#include "messagetable.h"
#include "mountjobwatcher.h"
#include "mountwatcher.h"
#include "schedulestore.h"
#include "scheduleunits.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr int BadScheduleMessage = 1214;
constexpr int NoUserManagerMessage = 1213;
constexpr int SettingsFileMissingMessage = 1211;
constexpr int NoSchedulesMessage = 1217;
constexpr int ScheduledMessage = 1222;
constexpr int UnscheduledMessage = 1223;

// Empty fields become "-" so each list line keeps six tab-separated columns that a script can
// split.
QString shown(const QString &text)
{
    return text.isEmpty() ? u"-"_s : text;
}

} // namespace

int ScheduleCommand::run(const CommandLine &commandLine, QTextStream &out, QTextStream &err)
{
    switch (commandLine.tool) {
    case CommandLine::Tool::Schedule:
        return schedule(commandLine, out, err);
    case CommandLine::Tool::Schedules:
        return list(out);
    case CommandLine::Tool::Watch:
        return watch(err);
    case CommandLine::Tool::None:
        break;
    }
    // Not reached from main, which calls run only for another tool; 2 is the code for unusable
    // arguments.
    return 2;
}

int ScheduleCommand::schedule(const CommandLine &commandLine, QTextStream &out, QTextStream &err)
{
    QString why;
    const auto spec = ScheduleSpec::fromArguments(commandLine.scheduleArguments, &why);
    // A missing job takes precedence: its message gets an empty reason, because why only describes
    // a failed time specification.
    if (commandLine.scheduleJob.isEmpty() || !spec) {
        err << MessageTable::format(BadScheduleMessage, {commandLine.scheduleJob.isEmpty() ? QString() : why}) << '\n';
        return 2;
    }
    const QByteArray &job = commandLine.scheduleJob;
    SystemctlRunner runner;
    ScheduleStore store(runner);
    const QString unit = ScheduleUnits::unitName(job);
    QString error;
    // Off needs no settings file on disk, so a schedule whose file is gone can still be removed; a
    // successful remove may still leave a note in error.
    if (spec->kind == ScheduleSpec::Kind::Off) {
        if (!store.remove(unit, &error)) {
            err << error << '\n';
            return 1;
        }
        if (!error.isEmpty())
            err << error << '\n';
        out << MessageTable::format(UnscheduledMessage, {QFile::decodeName(job)}) << '\n';
        return 0;
    }
    if (!QFileInfo(QFile::decodeName(job)).isFile()) {
        err << MessageTable::format(SettingsFileMissingMessage, {QFile::decodeName(job)}) << '\n';
        return 1;
    }
    // A schedule that exists keeps its protocol file.
    const auto existing = store.find(job);
    // An existing schedule keeps its protocol and its persistent flag, so rescheduling changes
    // only the time; a new one gets the default protocol derived from the job.
    const QByteArray protocol = existing ? existing->protocol : ScheduleUnits::defaultProtocol(job);
    ScheduleSpec wanted = *spec;
    if (existing)
        wanted.persistent = existing->persistent;
    // Without a systemd user manager nothing is installed: the equivalent cron line, or the reason
    // it could not be built, follows the explanation, and the exit code is 1.
    if (!store.userManagerAvailable()) {
        err << MessageTable::text(NoUserManagerMessage) << '\n';
        const auto line = ScheduleUnits::cronLine(store.program(), job, protocol, wanted, &error);
        err << (line ? *line : error) << '\n';
        return 1;
    }
    if (!store.install(job, protocol, wanted, &error)) {
        err << error << '\n';
        return 1;
    }
    out << MessageTable::format(ScheduledMessage, {QFile::decodeName(job), wanted.description()}) << '\n'
        << ScheduleStore::timerPath(unit) << '\n'
        << ScheduleStore::servicePath(unit) << '\n';
    return 0;
}

int ScheduleCommand::list(QTextStream &out)
{
    SystemctlRunner runner;
    ScheduleStore store(runner);
    const QList<ScheduleStore::Entry> entries = store.list();
    if (entries.isEmpty()) {
        out << MessageTable::text(NoSchedulesMessage) << '\n';
        return 0;
    }
    // One line per schedule, tab separated for scripts.
    for (const ScheduleStore::Entry &entry : entries) {
        out << QFile::decodeName(entry.job) << '\t' << entry.calendar << '\t' << shown(entry.nextRun) << '\t'
            << shown(entry.lastResult) << '\t' << ScheduleStore::timerPath(entry.unit) << '\t'
            << ScheduleStore::servicePath(entry.unit) << '\n';
    }
    return 0;
}

int ScheduleCommand::watch(QTextStream &err)
{
    // One watcher per user: a second start (autostart and the dialog) ends at once.
    JobLock single("ordovix --watch");
    // The fixed name, not a settings file, makes all --watch starts compete for one lock; the
    // loser exits with 0.
    if (!single.tryLock())
        return 0;
    MountWatcher watcher;
    if (!watcher.isWatching()) {
        err << "ordovix: /proc/self/mountinfo\n";
        return 1;
    }
    MountJobWatcher jobs(watcher, QFile::encodeName(QCoreApplication::applicationFilePath()));
    bool ok = false;
    // A non-negative ORDOVIX_WATCH_SETTLE_MS overrides the settle time; anything else keeps the
    // default.
    const int settle = qEnvironmentVariableIntValue("ORDOVIX_WATCH_SETTLE_MS", &ok);
    if (ok && settle >= 0)
        jobs.setSettleMs(settle);
    return QCoreApplication::exec();
}
