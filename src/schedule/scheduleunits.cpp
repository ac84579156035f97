/*
 * Turns a job path, a protocol path and a ScheduleSpec into the text of a systemd user service and
 * timer, or into one crontab line, and reads the service's command back. Every path argument first
 * passes unitSafeText(). make() escapes it for ExecStart= with quoteArgument(), and parseService()
 * undoes exactly that escaping, while cronLine() quotes for the shell instead. unitName() gives a
 * job's two unit files their shared name, and the store finds them again by it.
 */
#include "scheduleunits.h"

#include "filesystem.h"
#include "messagetable.h"

#include <QCryptographicHash>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// "Der Pfad %s kann nicht in einen Zeitplan geschrieben werden ...".
constexpr int UnwritablePathMessage = 1212;

// Valid UTF-8 without control characters: what a unit file line can carry.
std::optional<QString> unitSafeText(const QByteArray &bytes)
{
    // Stateless decoding lets hasError() report invalid UTF-8 for this call alone. Other_Control
    // covers newline, tab and the other control codes, any of which would split or corrupt a unit
    // file line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return text;
}

// Specifiers and variables are expanded in these values: "%" and "$" stand for themselves only doubled.
QString escapeSpecifiers(QString text)
{
    return text.replace(u'%', u"%%"_s);
}

// Inside single quotes only the quote itself is special to the shell, so it is closed, escaped and
// reopened: it's becomes 'it'\''s'.
QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"'\\''"_s);
    // cron turns an unescaped "%" into a newline.
    quoted.replace(u'%', u"\\%"_s);
    return u'\'' + quoted + u'\'';
}

} // namespace

QString ScheduleUnits::jobName(const QByteArray &jobPath)
{
    // The ".syn" suffix is dropped without regard to case, so "Plan.SYN" gives "Plan".
    QString name = QString::fromUtf8(FileSystem::fileName(jobPath));
    if (name.endsWith(u".syn"_s, Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString ScheduleUnits::unitName(const QByteArray &jobPath)
{
    // Unit names take ASCII letters, digits, "-", "_", ".", ":" and "\"; the rest of
    // the name becomes "_", the hash keeps names apart.
    QString readable;
    // Each run of other characters, every non-ASCII one included, collapses into one "_". Example:
    // "Sicherung Fotos (alt)" becomes "Sicherung_Fotos_alt_". The result is then cut to 40
    // characters, and an empty one becomes "job".
    for (const QChar c : jobName(jobPath)) {
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-' || c == u'_');
        if (plain)
            readable += c;
        else if (!readable.endsWith(u'_'))
            readable += u'_';
    }
    readable = readable.left(40);
    if (readable.isEmpty())
        readable = u"job"_s;
    // The first 8 hex digits of the SHA-256 of the full path bytes keep jobs with the same file
    // name apart; the same path always gives the same name.
    const QByteArray hash = QCryptographicHash::hash(jobPath, QCryptographicHash::Sha256).toHex().left(8);
    return u"ordovix-"_s + readable + u'-' + QString::fromLatin1(hash);
}

QByteArray ScheduleUnits::defaultProtocol(const QByteArray &jobPath)
{
    QByteArray path = jobPath;
    // The test ignores case but the chop works on the original bytes, so "/a/Plan.SYN" gives
    // "/a/Plan.rtf". Without the suffix, ".rtf" is simply appended.
    if (path.toLower().endsWith(".syn"))
        path.chop(4);
    return path + ".rtf";
}

std::optional<QString> ScheduleUnits::quoteArgument(const QByteArray &argument)
{
    const auto text = unitSafeText(argument);
    if (!text)
        return std::nullopt;
    QString quoted = *text;
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    // "%" and "$" are doubled so systemd expands no specifiers or variables in the path.
    quoted.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s).replace(u'%', u"%%"_s).replace(u'$', u"$$"_s);
    return u'"' + quoted + u'"';
}

std::optional<ScheduleUnits::Units> ScheduleUnits::make(const QByteArray &program, const QByteArray &job,
                                                        const QByteArray &protocol, const ScheduleSpec &spec,
                                                        QString *error)
{
    QStringList command;
    // The program, the job behind "/S" and the protocol behind "/P" are quoted one by one. The
    // first argument that cannot be written stops the build and is named in `error`.
    for (const QByteArray &argument : {program, "/S" + job, "/P" + protocol}) {
        const auto quoted = quoteArgument(argument);
        if (!quoted) {
            if (error)
                *error = MessageTable::format(UnwritablePathMessage, {QString::fromUtf8(argument)});
            return std::nullopt;
        }
        command << *quoted;
    }
    // The description is the job's file name behind a fixed label, with "%" doubled so systemd
    // keeps it literal.
    const QString description = escapeSpecifiers(u"Ordovix: "_s + *unitSafeText(FileSystem::fileName(job)));
    Units units;
    units.name = unitName(job);
    // Type=oneshot keeps the service active until the program exits. The environment variable
    // marks the run as started by the schedule, and Nice= with the idle I/O class keeps it in the
    // background.
    units.service = (u"# Written by Ordovix; removed with the job's schedule.\n"
                     u"[Unit]\n"
                     u"Description="_s + description + u"\n"
                     u"\n"
                     u"[Service]\n"
                     u"Type=oneshot\n"
                     u"Environment="_s + QLatin1StringView(StartedByVariable) + u"=schedule\n"
                     u"ExecStart="_s + command.join(u' ') + u"\n"
                     u"Nice="_s + QString::number(NiceLevel) + u"\n"
                     u"IOSchedulingClass=idle\n"_s).toUtf8();
    // WantedBy=timers.target is what `enable` links the timer into, so the timer starts again
    // whenever the user manager starts.
    units.timer = (u"# Written by Ordovix; removed with the job's schedule.\n"
                   u"[Unit]\n"
                   u"Description="_s + description + u"\n"
                   u"\n"
                   u"[Timer]\n"
                   u"OnCalendar="_s + spec.calendar() + u"\n"
                   u"Persistent="_s + (spec.persistent ? u"true"_s : u"false"_s) + u"\n"
                   u"\n"
                   u"[Install]\n"
                   u"WantedBy=timers.target\n"_s).toUtf8();
    return units;
}

std::optional<QString> ScheduleUnits::cronLine(const QByteArray &program, const QByteArray &job,
                                               const QByteArray &protocol, const ScheduleSpec &spec, QString *error)
{
    // With NiceLevel 10, after the insert the words read: nice -n 10, ionice -c 3, env, the
    // variable assignment, then the three quoted arguments. The five cron fields come first.
    QStringList words{u"nice -n "_s + QString::number(NiceLevel), u"ionice -c 3"_s,
                      QLatin1StringView(StartedByVariable) + u"=schedule"_s};
    // env sets the variable for the program alone, whatever shell cron uses.
    words.insert(2, u"env"_s);
    for (const QByteArray &argument : {program, "/S" + job, "/P" + protocol}) {
        const auto text = unitSafeText(argument);
        if (!text) {
            if (error)
                *error = MessageTable::format(UnwritablePathMessage, {QString::fromUtf8(argument)});
            return std::nullopt;
        }
        words << shellQuote(*text);
    }
    return spec.cronFields() + u' ' + words.join(u' ');
}

// Returns the first line that begins with "key=", with its value trimmed, and ignores sections.
// The Key=Value output of systemctl show is read the same way. A line with leading blanks does not
// match.
QString ScheduleUnits::value(const QByteArray &unitText, const QString &key)
{
    const QString prefix = key + u'=';
    const QStringList lines = QString::fromUtf8(unitText).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

std::optional<ScheduleUnits::Command> ScheduleUnits::parseService(const QByteArray &serviceText)
{
    // An absent ExecStart= gives an empty line, hence no arguments and nothing returned below.
    const QString line = value(serviceText, u"ExecStart"_s);
    // Undo what quoteArgument() did, argument by argument.
    QStringList arguments;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) == u' ') {
            ++i;
            continue;
        }
        if (line.at(i) != u'"')
            return std::nullopt;
        QString argument;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const QChar c = line.at(i);
            // A backslash takes the next character literally, and a doubled "%" or "$" yields one.
            // A backslash at the very end of the line is kept as a plain character.
            if (c == u'\\' && i + 1 < line.size()) {
                argument += line.at(i + 1);
                i += 2;
            } else if ((c == u'%' || c == u'$') && i + 1 < line.size() && line.at(i + 1) == c) {
                argument += c;
                i += 2;
            } else if (c == u'"') {
                ++i;
                closed = true;
                break;
            } else {
                argument += c;
                ++i;
            }
        }
        // An argument whose closing quote is missing cannot have come from make().
        if (!closed)
            return std::nullopt;
        arguments << argument;
    }
    // Only program, "/S" job and "/P" protocol are accepted, and the prefixes are stripped.
    // Example: "/usr/bin/p" "/S/a/b.syn" "/P/a/b.rtf" gives job /a/b.syn and protocol /a/b.rtf.
    if (arguments.size() != 3 || !arguments.at(1).startsWith(u"/S"_s) || !arguments.at(2).startsWith(u"/P"_s))
        return std::nullopt;
    return Command{arguments.at(0).toUtf8(), arguments.at(1).mid(2).toUtf8(), arguments.at(2).mid(2).toUtf8()};
}
