#pragma once

#include "schedulespec.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The systemd user timer and service of one scheduled job, as text. The unit name is
// "ordovix-<job name>-<short hash of the job's path>": readable, and two jobs of the
// same name in different folders never share units. Every path is written in double
// quotes with systemd's escapes ("\\", "\"", "%%", "$$"); a path that is not UTF-8 or
// holds a control character cannot be written into a unit and is refused.
class ScheduleUnits
{
public:
    struct Units
    {
        QString name;       // without ".timer" / ".service"
        QByteArray service;
        QByteArray timer;
    };
    // What the service of a job runs, read back from its unit.
    struct Command
    {
        QByteArray program;
        QByteArray job;
        QByteArray protocol;
    };

    static constexpr int NiceLevel = 10;
    // The environment variable the service sets, so that the run knows who started it.
    static constexpr const char *StartedByVariable = "ORDOVIX_STARTED_BY";

    static QString unitName(const QByteArray &jobPath);
    // The protocol file next to the job: "job.syn" gives "job.rtf".
    static QByteArray defaultProtocol(const QByteArray &jobPath);

    // Both units; nothing, with the reason in `error`, for a path that cannot be written.
    static std::optional<Units> make(const QByteArray &program, const QByteArray &job, const QByteArray &protocol,
                                     const ScheduleSpec &spec, QString *error = nullptr);
    // The same run as a crontab(5) line, quoted for the shell cron hands it to.
    static std::optional<QString> cronLine(const QByteArray &program, const QByteArray &job,
                                           const QByteArray &protocol, const ScheduleSpec &spec,
                                           QString *error = nullptr);

    // One argument of ExecStart=, quoted; nothing for a path systemd cannot take.
    static std::optional<QString> quoteArgument(const QByteArray &argument);
    // The command of a service written by make(); nothing for anything else.
    static std::optional<Command> parseService(const QByteArray &serviceText);
    // A key's value in a unit file ("OnCalendar", "Persistent"); empty when absent.
    static QString value(const QByteArray &unitText, const QString &key);
    // The job's display name: its file name without ".syn".
    static QString jobName(const QByteArray &jobPath);
};
