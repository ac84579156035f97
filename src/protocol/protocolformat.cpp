#include "protocolformat.h"

#include <QFile>
#include <QTime>
#include <cmath>
#include <cstdio>

QString ProtocolFormat::count(qint64 value)
{
    return QString::number(value);
}

QString ProtocolFormat::bytes(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return locale.toString(0);
    const bool negative = value < 0;
    value = std::round(std::fabs(value));
    // "%.17e" gives exactly 18 significant digits, rounded; below 1e18 that is the
    // whole number itself.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", value);
    const QByteArray text(buffer);
    const qsizetype e = text.indexOf('e');
    QByteArray digits = text.left(e);
    digits.remove(1, 1); // the decimal point
    const int exponent = text.mid(e + 1).toInt();
    if (exponent + 1 >= digits.size())
        digits.append(QByteArray(exponent + 1 - digits.size(), '0'));
    else
        digits.truncate(exponent + 1);

    bool ok = false;
    const qulonglong whole = digits.toULongLong(&ok);
    QString result;
    if (ok) {
        result = locale.toString(whole);
    } else {
        // Beyond 64 bits: group by three with the locale's separator and digits.
        const QString zero = locale.zeroDigit();
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                result += locale.groupSeparator();
            const int d = digits.at(i) - '0';
            if (zero.size() == 1)
                result += QChar(zero.at(0).unicode() + d);
            else
                result += QLatin1Char(char('0' + d));
        }
    }
    if (negative && result != locale.toString(0))
        result.prepend(locale.negativeSign());
    return result;
}

QString ProtocolFormat::dateFormat(const QLocale &locale)
{
    // The locale's short date, but with all four digits of the year: protocols and the
    // log file are kept for a long time.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString ProtocolFormat::timeFormat(const QLocale &locale)
{
    // The long time format has the seconds; its time-zone field is dropped.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.simplified();
}

QString ProtocolFormat::time(const QTime &value, const QLocale &locale)
{
    return locale.toString(value, timeFormat(locale));
}

QString ProtocolFormat::dateTime(const QDateTime &value, const QLocale &locale)
{
    return locale.toString(value.date(), dateFormat(locale)) + QLatin1Char(' ')
        + time(value.time(), locale);
}

QString ProtocolFormat::duration(qint64 milliseconds, const QLocale &locale)
{
    constexpr qint64 day = 24 * 60 * 60 * 1000;
    if (milliseconds < 0) // a clock set back during the run
        milliseconds = 0;
    return time(QTime(0, 0).addMSecs(int(milliseconds % day)), locale);
}

bool ProtocolFormat::showsAsIs(const QByteArray &path)
{
    // A mask, not a bool, so that the compiler can test many bytes at once.
    const auto *bytes = reinterpret_cast<const unsigned char *>(path.constData());
    unsigned char other = 0;
    for (qsizetype i = 0; i < path.size(); ++i)
        other |= static_cast<unsigned char>(-(static_cast<unsigned char>(bytes[i] - 0x20) >= 0x5F));
    return other == 0;
}

QString ProtocolFormat::path(const QByteArray &path)
{
    // Most paths are printable ASCII, which needs neither decoding nor replacing.
    if (showsAsIs(path))
        return QString::fromLatin1(path);
    // A name may hold line breaks and other control characters; shown as they are
    // they would split or garble a protocol line.
    QString result = QFile::decodeName(path);
    for (QChar &c : result) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar::ReplacementCharacter;
    }
    return result;
}

QString ProtocolFormat::folderPath(const QByteArray &path)
{
    QString result = ProtocolFormat::path(path);
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

void ProtocolFormat::lastComponent(QStringView displayedPath, qsizetype *start, qsizetype *length)
{
    qsizetype end = displayedPath.size();
    while (end > 0 && displayedPath.at(end - 1) == QLatin1Char('/'))
        --end;
    if (end == 0) { // the root, or nothing
        *start = 0;
        *length = 0;
        return;
    }
    const qsizetype slash = displayedPath.lastIndexOf(QLatin1Char('/'), end - 1);
    *start = slash + 1;
    *length = end - slash - 1;
}
