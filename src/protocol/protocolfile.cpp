#include "protocolfile.h"

#include "messagetable.h"
#include "wholefile.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The Windows-1252 byte of a character, or 0 when it has none.
unsigned char toCp1252(char16_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<unsigned char>(c);
    for (int i = 0; i < 32; ++i) {
        if (cp1252High[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

// Printable ASCII that RTF takes as it is.
constexpr bool isPlain(char16_t c)
{
    return c >= 0x20 && c < 0x7F && c != u'\\' && c != u'{' && c != u'}';
}

constexpr auto plainAscii = [] {
    std::array<bool, 0x80> table{};
    for (char16_t c = 0; c < 0x80; ++c)
        table[c] = isPlain(c);
    return table;
}();

// The most bytes a UTF-16 unit takes in RTF: \u-32768\'xx
constexpr qsizetype MaxPerUnit = 12;

char *putBytes(char *at, const char *bytes, qsizetype size)
{
    std::memcpy(at, bytes, size_t(size));
    return at + size;
}

char *putHexByte(char *at, unsigned char byte)
{
    static const char hex[] = "0123456789abcdef";
    *at++ = '\\';
    *at++ = '\'';
    *at++ = hex[byte >> 4];
    *at++ = hex[byte & 0xF];
    return at;
}

// Writes `text` as RTF at `at`, which has room for MaxPerUnit bytes per unit; returns
// where it ended. Written in place: a call per byte or piece cost more than all the
// rest of the protocol file.
char *putText(char *at, QStringView text)
{
    // Nearly every line is plain ASCII: looked at and copied many characters at a time
    // (loops without a branch), and written one by one only when it is not.
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    // isPlain's test, as a mask of the unit's own width: the compiler reduces it eight
    // units at a time (a bool, or isPlain itself, one by one).
    char16_t special = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        special |= char16_t(-(c < 0x20)) | char16_t(-(c >= 0x7F)) | char16_t(-(c == u'\\'))
                   | char16_t(-(c == u'{')) | char16_t(-(c == u'}'));
    }
    if (!special) {
        for (qsizetype i = 0; i < size; ++i)
            at[i] = char(units[i]);
        return at + size;
    }
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        if (c < 0x80 && plainAscii[c]) {
            *at++ = char(c);
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            *at++ = '\\';
            *at++ = char(c);
        } else if (c == u'\t') {
            at = putBytes(at, "\\tab ", 5);
        } else if (c < 0x20 || c == 0x7F) {
            at = putHexByte(at, static_cast<unsigned char>(c));
        } else {
            // \uN takes a signed 16-bit number; a character beyond the BMP is written
            // as its two UTF-16 units, each with its own fallback.
            at = putBytes(at, "\\u", 2);
            at = std::to_chars(at, at + 6, c > 0x7FFF ? int(c) - 0x10000 : int(c)).ptr;
            // The fallback is always a hex escape: some readers skip a whole word
            // after the escape when the fallback is a plain "?".
            const unsigned char fallback = toCp1252(c);
            at = putHexByte(at, fallback ? fallback : '?');
        }
    }
    return at;
}

int colourIndex(ProtocolColour colour)
{
    return int(colour) + 1; // entry 0 of the colour table is the default colour
}

} // namespace

QByteArray ProtocolFile::toRtf(const Protocol &protocol)
{
    QByteArray out;
    const int error = writeRtf(protocol, [&out](const QByteArray &piece) {
        out += piece;
        return 0;
    });
    return error ? QByteArray() : out;
}

int ProtocolFile::writeRtf(const Protocol &protocol, const WholeFile::Put &put)
{
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031\\uc1"
           "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n";
    out += "{\\colortbl ;";
    QList<ProtocolColour> colours{ProtocolColour::Black, ProtocolColour::Green, ProtocolColour::Red,
                                  ProtocolColour::Fuchsia, ProtocolColour::Blue};
    // Only a protocol with conflicts names their colour, so others keep their bytes.
    if (protocol.usesColour(ProtocolColour::Orange))
        colours.append(ProtocolColour::Orange);
    for (ProtocolColour colour : colours) {
        const quint32 rgb = ProtocolLine::rgb(colour);
        out += "\\red" + QByteArray::number((rgb >> 16) & 0xFF) + "\\green"
            + QByteArray::number((rgb >> 8) & 0xFF) + "\\blue" + QByteArray::number(rgb & 0xFF) + ';';
    }
    out += "}\r\n\\viewkind4\\pard\\f0\\fs16\r\n";

    // Handed on in pieces of about PieceSize, so that a long protocol is never whole
    // in memory on its way to the file.
    constexpr qsizetype PieceSize = 64 * 1024;
    int error = 0;
    // The colour and style words that start a line, for each colour and style.
    constexpr int Colours = int(ProtocolColour::Orange) + 1;
    constexpr int Styles = int(ProtocolStyle::BoldUnderlined) + 1;
    std::array<QByteArray, Colours * Styles> starts;
    for (int colour = 0; colour < Colours; ++colour) {
        for (int style = 0; style < Styles; ++style) {
            QByteArray &start = starts[colour * Styles + style];
            start = "\\cf" + QByteArray::number(colourIndex(ProtocolColour(colour)));
            switch (ProtocolStyle(style)) {
            case ProtocolStyle::Plain: start += "\\b0\\ulnone "; break;
            case ProtocolStyle::Bold: start += "\\b\\ulnone "; break;
            case ProtocolStyle::BoldUnderlined: start += "\\b\\ul "; break;
            }
        }
    }
    const bool whole = protocol.forEachLine([&](const ProtocolLine &line) {
        const QByteArray &start = starts[int(line.colour) * Styles + int(line.style)];
        const QStringView text(line.text);
        // Room for the longest the line can be, given back at the end.
        const qsizetype used = out.size();
        out.resize(used + start.size() + text.size() * MaxPerUnit + 16);
        char *at = putBytes(out.data() + used, start.constData(), start.size());
        if (line.hasBoldPart()) {
            at = putText(at, text.left(line.boldStart));
            at = putBytes(at, "{\\b ", 4);
            at = putText(at, text.mid(line.boldStart, line.boldLength));
            *at++ = '}';
            at = putText(at, text.mid(line.boldStart + line.boldLength));
        } else {
            at = putText(at, text);
        }
        at = putBytes(at, "\\par\r\n", 6);
        out.resize(at - out.constData());
        if (out.size() >= PieceSize) {
            error = put(out);
            out.resize(0); // keeps the buffer for the next piece
        }
        return error == 0;
    });
    if (error)
        return error;
    if (!whole)
        return EIO;
    out += "}\r\n";
    return put(out);
}

QString ProtocolFile::cannotCreateText(const QString &fileName)
{
    return MessageTable::format(CannotCreateFileMessage, {fileName});
}

bool ProtocolFile::write(const QByteArray &path, const WholeFile::Produce &produce, QString *error)
{
    // A file that cannot be replaced whole is not touched.
    if (WholeFile::write(path, produce) == 0)
        return true;
    if (error)
        *error = cannotCreateText(QFile::decodeName(path));
    return false;
}

bool ProtocolFile::saveRtf(const Protocol &protocol, const QString &fileName, QString *error)
{
    return saveRtf(protocol, QFile::encodeName(fileName), error);
}

bool ProtocolFile::saveRtf(const Protocol &protocol, const QByteArray &path, QString *error)
{
    return write(path, [&protocol](const WholeFile::Put &put) { return writeRtf(protocol, put); }, error);
}

bool ProtocolFile::savePlainText(const Protocol &protocol, const QString &fileName,
                                 const QString &lineEnd, QString *error)
{
    const QByteArray data = protocol.plainText(lineEnd).toUtf8();
    return write(QFile::encodeName(fileName), [&data](const WholeFile::Put &put) { return put(data); }, error);
}
