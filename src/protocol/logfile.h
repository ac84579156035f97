#pragma once

#include "protocol.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// The cumulative log file in the documents folder: each run appends its protocol as
// plain text (UTF-8, CRLF line ends); a file last written more than 365 days ago is
// started anew.
class LogFile
{
public:
    static constexpr int ResetAfterDays = 365;

    // "<documents folder>/Ordovix_Protokoll.txt"; the home folder when the system
    // names no documents folder or it does not exist.
    static QString defaultPath();

    // Appends one block: the protocol's lines; when noProtokoll is set, the title, the
    // start time and "Protokollierung war ausgeschaltet!"; a line of 80 "#". A file
    // that cannot be opened or created is skipped: returns false, nothing else happens.
    static bool append(const Protocol &protocol, bool noProtokoll, const QDateTime &startTime,
                       const QString &path = defaultPath(),
                       const QDate &today = QDate::currentDate(),
                       const QLocale &locale = QLocale::system());
};
