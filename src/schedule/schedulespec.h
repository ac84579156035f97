#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// When a saved job runs by itself: never, every hour, every day at a time, or on some
// weekdays at a time. It turns into a systemd calendar expression and a crontab line.
struct ScheduleSpec
{
    enum class Kind { Off, Hourly, Daily, Weekly };

    Kind kind = Kind::Off;
    QTime time{3, 0};
    // Bit 0 Monday ... bit 6 Sunday; only for Weekly.
    int days = 0;
    // Catch up a run missed while the machine was off (the timer's Persistent=).
    bool persistent = true;

    // "off", "hourly", "daily 03:00", "weekly Mo,Do 03:00" (German or English day
    // abbreviations); an empty kind on failure, with the reason in `error`.
    static std::optional<ScheduleSpec> fromArguments(const QStringList &arguments, QString *error = nullptr);
    // The timer's OnCalendar= value: "hourly", "*-*-* 03:00:00", "Mon,Thu *-*-* 03:00:00".
    QString calendar() const;
    // Reads what calendar() wrote; nothing for any other expression.
    static std::optional<ScheduleSpec> fromCalendar(const QString &calendar);
    // Minute, hour, day of month, month and weekday fields of crontab(5).
    QString cronFields() const;
    // "täglich 03:00", "Mo, Do 03:00", for lists.
    QString description() const;

    static const QStringList &germanDayNames(); // "Mo" ... "So"

    bool operator==(const ScheduleSpec &) const = default;
};
