#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The values of the update information file, an INI text:
//   [NewestVersion] Major, Minor, Release, Build
//   [Messages] DwnldFile, IfNewMsg, IfNotNewMsg, PreMsg, PostMsg, NoFailMsg, NoGoodMsg
// Parsed by our own reader: the file comes from the network, and QSettings would
// match names case-sensitively and deserialise "@Variant(...)" values.
class UpdateInfo
{
public:
    // Lines end at CR or LF; "[name]" opens a section; "key=value" splits at the
    // first "="; blanks trimmed; one pair of quotes round a value dropped; names
    // case-insensitive; the first occurrence counts. UTF-8 when valid (BOM dropped),
    // else ISO-8859-1. Integers: optional sign and decimal digits within 32 bits,
    // else the default.
    static UpdateInfo parse(const QByteArray &bytes);

    // Lexicographic on the four numbers; the own numbers are unsigned, the file's
    // signed, so a negative number in the file is never newer.
    static bool isNewer(const QList<int> &own, const QList<qint32> &newest);
    bool isNewerThan(const QList<int> &own) const { return hasNewestVersion && isNewer(own, newest); }

    bool hasNewestVersion = false;
    QList<qint32> newest{0, 0, 0, 0};
    QString DwnldFile;
    QString IfNewMsg;
    QString IfNotNewMsg;
    QString PreMsg;
    QString PostMsg;
    qint32 NoFailMsg = 0;
    qint32 NoGoodMsg = 0;
};
