#pragma once

#include "schedulespec.h"
#include "systemctlrunner.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The schedules of the user: the timer and service pairs Ordovix wrote into the
// systemd user unit folder ($XDG_CONFIG_HOME/systemd/user), switched on and off with
// `systemctl --user`. Every change reloads the user manager.
class ScheduleStore
{
public:
    struct Entry
    {
        QString unit;          // unit name without suffix
        QByteArray job;
        QByteArray protocol;
        QString calendar;      // OnCalendar=
        bool persistent = false;
        // From the user manager; empty when it does not know them.
        QString nextRun;
        QString lastRun;
        QString lastResult;    // "Erfolg", "Fehler (...)", empty before the first run
    };

    // `program`: the executable the service starts (the running one by default).
    explicit ScheduleStore(SystemctlRunner &runner, const QByteArray &program = {});

    static QString unitFolder();
    // Whether a systemd user manager answers; without one nothing can be scheduled.
    bool userManagerAvailable();

    // Writes both units, reloads and starts the timer; `spec` Off removes them.
    bool install(const QByteArray &job, const QByteArray &protocol, const ScheduleSpec &spec, QString *error);
    // Stops the timer and deletes both units of the job's schedule.
    bool remove(const QString &unit, QString *error);
    // The schedule of one job, if it has one.
    std::optional<Entry> find(const QByteArray &job);
    // Every Ordovix schedule in the unit folder, sorted by unit name.
    QList<Entry> list(bool withState = true);

    // The paths of a unit's files.
    static QString timerPath(const QString &unit);
    static QString servicePath(const QString &unit);

    const QByteArray &program() const { return m_program; }

private:
    std::optional<Entry> read(const QString &unit, bool withState);
    QString systemctlFailure(const SystemctlRunner::Result &result) const;

    SystemctlRunner &m_runner;
    QByteArray m_program;
};
