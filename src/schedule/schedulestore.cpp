/*
 * Keeps scheduled runs as pairs of systemd user unit files and drives the user manager through the
 * injected SystemctlRunner. install() builds both files with ScheduleUnits::make(), writes them,
 * reloads the manager and enables the timer. remove() disables the timer, deletes the files and
 * reloads. read() parses the files back and, on request, asks the manager for run times and the
 * last result. Every path comes from unitFolder(), so writing, reading and listing use the same
 * location.
 */
#include "schedulestore.h"

#include "messagetable.h"
#include "scheduleunits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr int SystemctlFailedMessage = 1215; // "systemctl --user %s: %s"
constexpr int UnitNotWrittenMessage = 1216;  // "Die Unit-Datei %s kann nicht geschrieben werden: %s"

// Reads at most 1 MiB. A missing or unreadable file gives an empty array, which read() treats as
// no schedule.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(1024 * 1024) : QByteArray();
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed or
// short write leaves an earlier unit as it was.
bool writeFile(const QString &path, const QByteArray &text, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    if (error)
        *error = MessageTable::format(UnitNotWrittenMessage, {path, file.errorString()});
    return false;
}

// "Key=Value" lines of `systemctl show`.
QString property(const QString &output, const QString &key)
{
    return ScheduleUnits::value(output.toUtf8(), key);
}

// systemctl show reports an unset time as "n/a" or "0"; both become empty, so the Entry field
// stays empty when the manager knows nothing.
QString timestamp(const QString &value)
{
    return value == u"n/a" || value == u"0" ? QString() : value;
}

} // namespace

// An empty program means the running executable, turned into file name bytes by QFile::encodeName.
ScheduleStore::ScheduleStore(SystemctlRunner &runner, const QByteArray &program)
    : m_runner(runner),
      m_program(program.isEmpty() ? QFile::encodeName(QCoreApplication::applicationFilePath()) : program)
{
}

QString ScheduleStore::unitFolder()
{
    // Honours XDG_CONFIG_HOME, as the user manager does.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/systemd/user"_s;
}

QString ScheduleStore::timerPath(const QString &unit)
{
    return unitFolder() + u'/' + unit + u".timer"_s;
}

QString ScheduleStore::servicePath(const QString &unit)
{
    return unitFolder() + u'/' + unit + u".service"_s;
}

bool ScheduleStore::userManagerAvailable()
{
    // The query only probes for the manager: just the exit status counts, and the output is
    // discarded.
    return m_runner.run({u"show"_s, u"--property=Version"_s}).ok;
}

QString ScheduleStore::systemctlFailure(const SystemctlRunner::Result &result) const
{
    // stderr can be empty on a non-zero exit; "?" keeps the formatted message from ending in a
    // blank.
    return result.error.isEmpty() ? u"?"_s : result.error;
}

bool ScheduleStore::install(const QByteArray &job, const QByteArray &protocol, const ScheduleSpec &spec,
                            QString *error)
{
    // An Off schedule means removing the job's units, found by the name unitName() derives from
    // the job path.
    if (spec.kind == ScheduleSpec::Kind::Off)
        return remove(ScheduleUnits::unitName(job), error);
    const auto units = ScheduleUnits::make(m_program, job, protocol, spec, error);
    if (!units)
        return false;
    // The unit folder may not exist yet; mkpath creates every missing level and also succeeds when
    // the folder already exists.
    if (!QDir().mkpath(unitFolder())) {
        if (error)
            *error = MessageTable::format(UnitNotWrittenMessage, {unitFolder(), QString()});
        return false;
    }
    // The service is written before the timer. A write failure stops here, before systemctl is
    // called, and keeps the error writeFile() set.
    if (!writeFile(servicePath(units->name), units->service, error)
        || !writeFile(timerPath(units->name), units->timer, error))
        return false;
    // daemon-reload must come before enable, or the manager would act on the old or unknown unit
    // files; enable --now also starts the timer at once. The loop stops at the first command that
    // fails.
    for (const QStringList &arguments : {QStringList{u"daemon-reload"_s},
                                         QStringList{u"enable"_s, u"--now"_s, units->name + u".timer"_s}}) {
        const SystemctlRunner::Result result = m_runner.run(arguments);
        if (!result.ok) {
            if (error)
                *error = MessageTable::format(SystemctlFailedMessage, {arguments.join(u' '), systemctlFailure(result)});
            return false;
        }
    }
    return true;
}

bool ScheduleStore::remove(const QString &unit, QString *error)
{
    // With neither file on disk there is nothing to undo, and the call succeeds without running
    // systemctl.
    if (!QFile::exists(timerPath(unit)) && !QFile::exists(servicePath(unit)))
        return true;
    // A manager that is gone must not keep the files: they are removed all the same.
    const SystemctlRunner::Result disabled = m_runner.run({u"disable"_s, u"--now"_s, unit + u".timer"_s});
    // Every existing file is tried even after one fails; `error` then names the last path that
    // could not be deleted.
    bool ok = true;
    for (const QString &path : {timerPath(unit), servicePath(unit)}) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            ok = false;
            if (error)
                *error = MessageTable::format(UnitNotWrittenMessage, {path, QString()});
        }
    }
    // The reload makes the manager drop the units whose files were just deleted.
    m_runner.run({u"daemon-reload"_s});
    // A failed disable is reported only when every file was removed; the call then still returns
    // true with `error` set. A file error takes precedence.
    if (ok && !disabled.ok && error)
        *error = MessageTable::format(SystemctlFailedMessage, {u"disable --now "_s + unit + u".timer"_s,
                                                               systemctlFailure(disabled)});
    return ok;
}

// Both files must exist and the service must parse as a command written by make(), otherwise
// nothing is returned. Persistent counts only as the exact word "true". Without `withState` no
// systemctl call is made; with it, a failing show call leaves its fields empty.
std::optional<ScheduleStore::Entry> ScheduleStore::read(const QString &unit, bool withState)
{
    const QByteArray timer = readFile(timerPath(unit));
    const auto command = ScheduleUnits::parseService(readFile(servicePath(unit)));
    if (timer.isEmpty() || !command)
        return std::nullopt;
    Entry entry;
    entry.unit = unit;
    entry.job = command->job;
    entry.protocol = command->protocol;
    entry.calendar = ScheduleUnits::value(timer, u"OnCalendar"_s);
    entry.persistent = ScheduleUnits::value(timer, u"Persistent"_s) == u"true";
    if (!withState)
        return entry;
    const SystemctlRunner::Result timerState = m_runner.run(
        {u"show"_s, u"--property=NextElapseUSecRealtime,LastTriggerUSec"_s, unit + u".timer"_s});
    if (timerState.ok) {
        entry.nextRun = timestamp(property(timerState.output, u"NextElapseUSecRealtime"_s));
        entry.lastRun = timestamp(property(timerState.output, u"LastTriggerUSec"_s));
    }
    const SystemctlRunner::Result serviceState = m_runner.run(
        {u"show"_s, u"--property=Result,ExecMainStatus,ExecMainExitTimestamp"_s, unit + u".service"_s});
    // Without an exit timestamp the manager knows of no finished run, so lastResult stays empty.
    // Example: Result=exit-code with ExecMainStatus=2 gives "Fehler (exit-code, Status 2)".
    if (serviceState.ok && !timestamp(property(serviceState.output, u"ExecMainExitTimestamp"_s)).isEmpty()) {
        const QString result = property(serviceState.output, u"Result"_s);
        const QString status = property(serviceState.output, u"ExecMainStatus"_s);
        entry.lastResult = result == u"success" && (status.isEmpty() || status == u"0")
            ? u"Erfolg"_s
            : u"Fehler (%1, Status %2)"_s.arg(result, status);
    }
    return entry;
}

std::optional<ScheduleStore::Entry> ScheduleStore::find(const QByteArray &job)
{
    return read(ScheduleUnits::unitName(job), true);
}

QList<ScheduleStore::Entry> ScheduleStore::list(bool withState)
{
    QList<Entry> entries;
    // The pattern matches the prefix unitName() writes, and QDir::Name sorts the entries by name.
    // chopped(6) strips ".timer"; a timer whose pair cannot be read is skipped.
    const QStringList timers = QDir(unitFolder()).entryList({u"ordovix-*.timer"_s}, QDir::Files, QDir::Name);
    for (const QString &timer : timers) {
        if (const auto entry = read(timer.chopped(6), withState))
            entries << *entry;
    }
    return entries;
}
