/*
 * Parses schedule words (English or German) from the command line into a ScheduleSpec. The spec
 * renders as a calendar string, as crontab fields or as a German description, and fromCalendar
 * reads the calendar form back. Days are a bit mask shared by all forms, with bit 0 for Monday
 * through bit 6 for Sunday.
 */
#include "schedulespec.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QStringList EnglishDays = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};

int dayIndex(const QString &name)
{
    // Matching is case-insensitive against the German and English abbreviations. "mo" and "MON"
    // both give 0, and an unknown name gives -1.
    for (int i = 0; i < 7; ++i) {
        if (name.compare(ScheduleSpec::germanDayNames().at(i), Qt::CaseInsensitive) == 0
            || name.compare(EnglishDays.at(i), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QTime> parseTime(const QString &text)
{
    // Accepts H:MM or HH:MM with hours 0–23 and two-digit minutes. "7:05" passes, while "24:00"
    // and "7:5" fail.
    static const QRegularExpression pattern(u"^([01]?\\d|2[0-3]):([0-5]\\d)$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

QString dayList(int days, const QStringList &names, const QString &separator)
{
    QStringList parts;
    for (int i = 0; i < 7; ++i) {
        // Bit i picks names[i], so the parts come out in Monday-to-Sunday order whatever order
        // they were given in.
        if (days & (1 << i))
            parts << names.at(i);
    }
    return parts.join(separator);
}

} // namespace

const QStringList &ScheduleSpec::germanDayNames()
{
    static const QStringList names = {u"Mo"_s, u"Di"_s, u"Mi"_s, u"Do"_s, u"Fr"_s, u"Sa"_s, u"So"_s};
    return names;
}

std::optional<ScheduleSpec> ScheduleSpec::fromArguments(const QStringList &arguments, QString *error)
{
    // On failure the error holds the offending argument, or all arguments joined when the count is
    // wrong.
    auto fail = [&](const QString &why) -> std::optional<ScheduleSpec> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (arguments.isEmpty())
        return fail(u"Zeitangabe fehlt"_s);
    // The kind word is lowercased. "off" and "hourly" take no further argument, and an extra one
    // is reported as the error.
    const QString kind = arguments.first().toLower();
    ScheduleSpec spec;
    if (kind == u"off" || kind == u"aus") {
        if (arguments.size() != 1)
            return fail(arguments.at(1));
        spec.kind = Kind::Off;
        return spec;
    }
    if (kind == u"hourly" || kind == u"stündlich") {
        if (arguments.size() != 1)
            return fail(arguments.at(1));
        spec.kind = Kind::Hourly;
        return spec;
    }
    if (kind == u"daily" || kind == u"täglich") {
        if (arguments.size() != 2)
            return fail(arguments.join(u' '));
        const auto time = parseTime(arguments.at(1));
        if (!time)
            return fail(arguments.at(1));
        spec.kind = Kind::Daily;
        spec.time = *time;
        return spec;
    }
    if (kind == u"weekly" || kind == u"wöchentlich") {
        if (arguments.size() != 3)
            return fail(arguments.join(u' '));
        // Day names are comma-separated and trimmed, and a repeated day just sets the same bit
        // again. Example: "Mo, fri" gives bits 0 and 4, days = 17.
        for (const QString &name : arguments.at(1).split(u',')) {
            const int index = dayIndex(name.trimmed());
            if (index < 0)
                return fail(arguments.at(1));
            spec.days |= 1 << index;
        }
        const auto time = parseTime(arguments.at(2));
        if (!time)
            return fail(arguments.at(2));
        spec.kind = Kind::Weekly;
        spec.time = *time;
        return spec;
    }
    return fail(arguments.first());
}

QString ScheduleSpec::calendar() const
{
    // The seconds are always written as 00.
    const QString at = time.toString(u"HH:mm:00"_s);
    switch (kind) {
    case Kind::Off:
        return {};
    case Kind::Hourly:
        return u"hourly"_s;
    case Kind::Daily:
        return u"*-*-* "_s + at;
    case Kind::Weekly:
        // Example: Weekly with days 17 at 07:30 gives "Mon,Fri *-*-* 07:30:00".
        return dayList(days, EnglishDays, u","_s) + u" *-*-* "_s + at;
    }
    return {};
}

std::optional<ScheduleSpec> ScheduleSpec::fromCalendar(const QString &calendar)
{
    ScheduleSpec spec;
    if (calendar == u"hourly") {
        spec.kind = Kind::Hourly;
        return spec;
    }
    // Day names must be English in exact case, and hour and minute two digits each. An hour like
    // 25 passes the pattern but fails isValid below. Without a day part the spec is Daily.
    static const QRegularExpression pattern(u"^(?:([A-Za-z,]+) )?\\*-\\*-\\* (\\d\\d):(\\d\\d):00$"_s);
    const QRegularExpressionMatch match = pattern.match(calendar);
    if (!match.hasMatch())
        return std::nullopt;
    spec.time = QTime(match.captured(2).toInt(), match.captured(3).toInt());
    if (!spec.time.isValid())
        return std::nullopt;
    spec.kind = Kind::Daily;
    if (match.hasCaptured(1) && !match.captured(1).isEmpty()) {
        spec.kind = Kind::Weekly;
        for (const QString &name : match.captured(1).split(u',')) {
            const int index = EnglishDays.indexOf(name);
            if (index < 0)
                return std::nullopt;
            spec.days |= 1 << index;
        }
    }
    return spec;
}

QString ScheduleSpec::cronFields() const
{
    const QString minuteHour = u"%1 %2"_s.arg(time.minute()).arg(time.hour());
    switch (kind) {
    case Kind::Off:
        return {};
    case Kind::Hourly:
        // Hourly runs at minute 0 of every hour.
        return u"0 * * * *"_s;
    case Kind::Daily:
        return minuteHour + u" * * *"_s;
    case Kind::Weekly: {
        // crontab counts Sunday as 0, Monday as 1.
        QStringList numbers;
        for (int i = 0; i < 7; ++i) {
            if (days & (1 << i))
                numbers << QString::number((i + 1) % 7);
        }
        return minuteHour + u" * * "_s + numbers.join(u',');
    }
    }
    return {};
}

QString ScheduleSpec::description() const
{
    // Example: Weekly with days 17 at 07:30 gives "Mo, Fr 07:30".
    const QString at = time.toString(u"HH:mm"_s);
    switch (kind) {
    case Kind::Off:
        return u"aus"_s;
    case Kind::Hourly:
        return u"stündlich"_s;
    case Kind::Daily:
        return u"täglich "_s + at;
    case Kind::Weekly:
        return dayList(days, germanDayNames(), u", "_s) + u' ' + at;
    }
    return {};
}
