#include "logfile.h"

#include "messagetable.h"
#include "protocolformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>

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
    // Written in pieces: a batch run's protocol may be spooled and larger than memory
    // should hold. One encoder for all pieces, so that they end up as one text would.
    QStringEncoder utf8(QStringEncoder::Utf8);
    constexpr qsizetype PieceSize = 32 * 1024;
    QString block;
    bool written = true;
    const auto writeBlock = [&] {
        const QByteArray data = utf8.encode(block);
        written = written && file.write(data) == data.size();
        block.resize(0);
    };
    const bool whole = protocol.forEachLine([&](const ProtocolLine &line) {
        block += line.text;
        block += crlf;
        if (block.size() >= PieceSize)
            writeBlock();
        return written;
    });
    if (!whole)
        return false; // the lines are lost; no block without them
    if (noProtokoll) {
        block += MessageTable::text(1016) + crlf; // "Ergebnis der Synchronisation:"
        block += MessageTable::text(1029) + ProtocolFormat::dateTime(startTime, locale) + crlf;
        block += MessageTable::text(1083) + QLatin1Char('\n') + crlf; // "Protokollierung war ausgeschaltet!"
    }
    block += QString(80, QLatin1Char('#')) + QLatin1Char('\n') + crlf;
    writeBlock();
    file.close();
    return written && file.error() == QFile::NoError;
}
