#include "logfile.h"

#include "messagetable.h"
#include "protocolformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString LogFile::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + QLatin1Char('/') + MessageTable::text(1000) + QStringLiteral("_Protokoll.txt");
}

bool LogFile::append(const Protocol &protocol, bool noProtokoll, const QDateTime &startTime,
                     const QString &path, const QDate &today, const QLocale &locale)
{
    QFile file(path);
    const QFileInfo info(path);
    bool keep = false;
    if (info.exists()) {
        const QDate lastWritten = info.lastModified().date();
        keep = lastWritten.daysTo(today) <= ResetAfterDays;
    }
    const QIODevice::OpenMode mode = keep ? QIODevice::WriteOnly | QIODevice::Append
                                          : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file.open(mode))
        return false;

    const QString crlf = QStringLiteral("\r\n");
    QString block = protocol.plainText(crlf);
    if (noProtokoll) {
        block += MessageTable::text(1016) + crlf; // "Ergebnis der Synchronisation:"
        block += MessageTable::text(1029) + ProtocolFormat::dateTime(startTime, locale) + crlf;
        block += MessageTable::text(1083) + QLatin1Char('\n') + crlf; // "Protokollierung war ausgeschaltet!"
    }
    block += QString(80, QLatin1Char('#')) + QLatin1Char('\n') + crlf;
    const QByteArray data = block.toUtf8();
    const bool written = file.write(data) == data.size();
    file.close();
    return written && file.error() == QFile::NoError;
}
