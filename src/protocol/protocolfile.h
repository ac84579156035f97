#pragma once

#include "protocol.h"
#include "wholefile.h"

#include <QByteArray>
#include <QString>

// The protocol as a file: rich text (RTF) keeping colours, styles and bold stretches,
// or plain text.
class ProtocolFile
{
public:
    // The message number of "Datei %s kann nicht erstellt werden".
    static constexpr int CannotCreateFileMessage = 1108;

    // The protocol as RTF. The result is pure ASCII: every other character is a
    // Unicode escape followed by its Windows-1252 byte (or "?") as a hex escape, for
    // readers that know no Unicode. Empty when a line is lost (see Protocol::forEachLine).
    static QByteArray toRtf(const Protocol &protocol);

    // Saves the protocol as RTF to fileName, replacing an existing file. The text goes
    // to a temporary file in the same folder, renamed over the target only when
    // complete, so a failure leaves the old file (or none) as it was; an existing
    // fifo or device (/dev/null) is written in place, never replaced. Spooled lines
    // are read back piece by piece; one that is lost fails the save. On failure
    // returns false and sets *error (if given) to "Datei <name> kann nicht erstellt
    // werden".
    static bool saveRtf(const Protocol &protocol, const QString &fileName, QString *error = nullptr);
    // The same for a path in bytes, as the command line gives it.
    static bool saveRtf(const Protocol &protocol, const QByteArray &path, QString *error = nullptr);

    // The same for plain text, UTF-8, every line ended by lineEnd.
    static bool savePlainText(const Protocol &protocol, const QString &fileName,
                              const QString &lineEnd = QStringLiteral("\n"), QString *error = nullptr);

    // The save error text for fileName.
    static QString cannotCreateText(const QString &fileName);

    // Hands the RTF of toRtf() to `put` piece by piece (spooled lines read back on
    // the way). Returns 0, the first error of `put`, or EIO when a line is lost.
    static int writeRtf(const Protocol &protocol, const WholeFile::Put &put);

private:
    static bool write(const QByteArray &path, const WholeFile::Produce &produce, QString *error);
};
