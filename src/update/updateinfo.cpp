/*
 * Turns the bytes of the update information file into an UpdateInfo. decode() picks UTF-8 or
 * Latin-1, and readSections() builds a map from lower-cased section names to their lower-cased
 * keys and values. parse() copies the known keys out, using toInt() for the numeric ones, and
 * isNewer() compares the four version numbers.
 */
#include "updateinfo.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

using Section = QHash<QString, QString>; // lower-case key -> value

QString decode(const QByteArray &bytes)
{
    // The decoder sees the whole buffer in one call; any invalid sequence sets hasError(), and the
    // Latin-1 fallback accepts every byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return QString::fromLatin1(bytes);
}

QHash<QString, Section> readSections(const QString &text)
{
    QHash<QString, Section> sections;
    Section *current = nullptr;
    // Splitting at each CR or LF and skipping empty parts handles CRLF, LF and CR endings alike.
    const QList<QStringView> lines = QStringView(text).split(QRegularExpression(u"[\r\n]"_s), Qt::SkipEmptyParts);
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toString().toLower();
            current = &sections[name]; // a repeated section adds to the first
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before the first section, lines without "=" and lines starting with "=" (empty
        // key) are skipped.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        QStringView value = line.mid(eq + 1).trimmed();
        // Example: "abc" in quotes becomes abc; a lone quote character is kept as it is.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (!key.isEmpty() && !current->contains(key))
            current->insert(key, value.toString());
    }
    return sections;
}

qint32 toInt(const Section &s, const QString &key)
{
    const QString value = s.value(key);
    // Optional sign, then decimal digits only: no blanks, no hex, no exponent.
    static const QRegularExpression number(u"^[+-]?[0-9]+$"_s);
    if (!number.match(value).hasMatch())
        return 0;
    bool ok = false;
    // The pattern passes digits beyond 32 bits, but toInt() then fails; for example "2147483648"
    // gives 0.
    const qint32 n = value.toInt(&ok, 10);
    return ok ? n : 0;
}

} // namespace

UpdateInfo UpdateInfo::parse(const QByteArray &bytes)
{
    UpdateInfo info;
    const QHash<QString, Section> sections = readSections(decode(bytes));
    const auto messages = sections.constFind(u"messages"_s);
    if (messages != sections.cend()) {
        const Section &m = *messages;
        info.DwnldFile = m.value(u"dwnldfile"_s);
        info.IfNewMsg = m.value(u"ifnewmsg"_s);
        info.IfNotNewMsg = m.value(u"ifnotnewmsg"_s);
        info.PreMsg = m.value(u"premsg"_s);
        info.PostMsg = m.value(u"postmsg"_s);
        info.NoFailMsg = toInt(m, u"nofailmsg"_s);
        info.NoGoodMsg = toInt(m, u"nogoodmsg"_s);
    }
    const auto newest = sections.constFind(u"newestversion"_s);
    if (newest != sections.cend()) {
        info.hasNewestVersion = true;
        // A missing key in the section gives 0 for that number.
        info.newest = {toInt(*newest, u"major"_s), toInt(*newest, u"minor"_s), toInt(*newest, u"release"_s),
                       toInt(*newest, u"build"_s)};
    }
    return info;
}

bool UpdateInfo::isNewer(const QList<int> &own, const QList<qint32> &newest)
{
    for (int i = 0; i < 4; ++i) {
        // Through quint32, an own value of -1 becomes 4294967295, above any qint32 from the file.
        const qint64 mine = qint64(quint32(own.value(i)));
        const qint64 theirs = newest.value(i);
        if (mine != theirs)
            return mine < theirs;
    }
    return false;
}
