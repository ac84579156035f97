#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Number, date and path formats of protocol texts.
class ProtocolFormat
{
public:
    // An item count: plain decimal, no separators.
    static QString count(qint64 value);
    // A byte total: whole number with the locale's thousands separator, rounded to at
    // most 18 significant digits.
    static QString bytes(double value, const QLocale &locale);
    // Date and time in the locale's short date (four-digit year) and time with seconds.
    static QString dateTime(const QDateTime &value, const QLocale &locale);
    // A time of day in the locale's format with seconds.
    static QString time(const QTime &value, const QLocale &locale);
    // A duration shown as a time of day: 25 hours show as 01:00:00 (German locale).
    static QString duration(qint64 milliseconds, const QLocale &locale);

    // A path for display; bytes that are not valid in the locale's encoding and
    // control characters become replacement characters (display only).
    static QString path(const QByteArray &path);
    // Whether path() shows `path` as it is: printable ASCII (nearly every path), looked
    // at many bytes at a time.
    static bool showsAsIs(const QByteArray &path);
    // A folder path for display, with a trailing "/".
    static QString folderPath(const QByteArray &path);
    // Where the last component starts in a displayed path (file or folder, trailing "/"
    // allowed) and how long it is; length 0 for the root.
    static void lastComponent(QStringView displayedPath, qsizetype *start, qsizetype *length);

    static QString dateFormat(const QLocale &locale);
    static QString timeFormat(const QLocale &locale);
};
