/*
 * Turns each sync, delete, version and conflict step into one protocol line and adds it to the
 * shared Protocol. Most methods build a prefix (ok or error word plus action word), a shown path
 * and a suffix, then pass them to write(). write() checks the switch, finds the last path
 * component to make bold and hands off to add(). add() sets the colour, adds the line and returns
 * to black. Per-file copy lines take the cheaper writeFileIn() path instead, which builds the line
 * in one preallocated string and reuses the shown folder while consecutive files share it.
 */
#include "entrylines.h"

#include <algorithm>

#include "messagetable.h"
#include "protocolformat.h"

namespace {
QString okPrefix() { return MessageTable::text(1018); }     // "Ok bei    : "
QString errorPrefix() { return MessageTable::text(1017); }  // "Fehler bei: "
QString inWord() { return MessageTable::text(1015); }       // "in"
} // namespace

EntryLines::EntryLines(Protocol &protocol, ProtocolSwitch protocolSwitch)
    : m_protocol(protocol), m_switch(std::move(protocolSwitch))
{
}

QString EntryLines::actionWord(int action)
{
    return MessageTable::text(action);
}

QString EntryLines::reasonSuffix(const QString &reason)
{
    // A blank or whitespace-only reason gives no suffix, so the line ends with the path; " disk
    // full\n" becomes " (disk full)".
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        return {};
    return QLatin1String(" (") + trimmed + QLatin1Char(')');
}

void EntryLines::write(std::optional<ProtocolColour> colour, const QString &prefix,
                       const QString &shownPath, const QString &suffix, bool boldName)
{
    if (!m_switch.isOn())
        return;
    // With boldName false both stay 0, and add() then adds the line without a bold stretch.
    qsizetype start = 0;
    qsizetype length = 0;
    if (boldName)
        ProtocolFormat::lastComponent(shownPath, &start, &length);
    // lastComponent measures inside shownPath, so the bold start is shifted by the prefix: a
    // 25-character prefix and a component at 10 give a bold start of 35.
    add(colour, prefix + shownPath + suffix, prefix.size() + start, length);
}

void EntryLines::add(std::optional<ProtocolColour> colour, const QString &line, qsizetype boldStart,
                     qsizetype boldLength)
{
    // Without a colour the current attributes are kept; with one, black is restored afterwards so
    // the colour does not carry into the next line.
    if (colour)
        m_protocol.setColour(*colour);
    if (boldLength > 0)
        m_protocol.add(line, boldStart, boldLength);
    else
        m_protocol.add(line);
    if (colour)
        m_protocol.setColour(ProtocolColour::Black);
}

namespace {
// Copies the UTF-16 units and returns the position after them; the caller must already have sized
// the line to hold them.
char16_t *put(char16_t *at, QStringView text)
{
    std::copy(text.utf16(), text.utf16() + text.size(), at);
    return at + text.size();
}
} // namespace

void EntryLines::writeFileIn(std::optional<ProtocolColour> colour, QStringView prefix, QStringView more,
                             const QByteArray &file, const QByteArray &folder)
{
    if (!m_switch.isOn())
        return;
    // The folder is converted only when it differs from the previous call, since the files of one
    // folder arrive one after another.
    if (folder != m_lastFolder) {
        m_lastFolder = folder;
        m_shownFolder = ProtocolFormat::path(folder);
    }
    // Made in place at its full size: a printable ASCII path (nearly all) is widened
    // straight into the line, any other goes through ProtocolFormat::path.
    const bool plain = ProtocolFormat::showsAsIs(file);
    const QString shownFile = plain ? QString() : ProtocolFormat::path(file);
    const qsizetype fileSize = plain ? file.size() : shownFile.size();
    const QString in = inWord();
    const QStringView gap = u"  ";
    // This size must equal the sum of every piece put below exactly: Qt::Uninitialized leaves the
    // content undefined until each unit is written.
    QString line(prefix.size() + more.size() + fileSize + 2 * gap.size() + in.size() + m_shownFolder.size(),
                 Qt::Uninitialized);
    char16_t *at = put(reinterpret_cast<char16_t *>(line.data()), prefix);
    at = put(at, more);
    char16_t *const fileAt = at;
    if (plain)
        at = std::copy(file.cbegin(), file.cend(), at);
    else
        at = put(at, shownFile);
    qsizetype start = 0;
    qsizetype length = 0;
    // Measured on the file part just written, so the start is relative to the file and is shifted
    // by prefix plus more when passed to add().
    ProtocolFormat::lastComponent(QStringView(fileAt, fileSize), &start, &length);
    at = put(at, gap);
    at = put(at, in);
    at = put(at, gap);
    // The line is full after this piece, so the returned position is not needed.
    put(at, m_shownFolder);
    add(colour, line, prefix.size() + more.size() + start, length);
}

void EntryLines::fileCopyTest(int action, const QByteArray &sourceFile, const QByteArray &targetFolder)
{
    // A test-run copy line has no ok prefix and no colour: the action word alone leads.
    writeFileIn(std::nullopt, actionWord(action), {}, sourceFile, targetFolder);
}

void EntryLines::fileCopied(int action, const QByteArray &sourceFile, const QByteArray &targetFolder)
{
    writeFileIn(ProtocolColour::Green, okPrefix(), actionWord(action), sourceFile, targetFolder);
}

void EntryLines::fileCopyFailed(int action, const QByteArray &sourceFile, const QString &reason)
{
    // A failed copy goes through write() with the source path only; it names no target folder.
    write(ProtocolColour::Red, errorPrefix() + actionWord(action), ProtocolFormat::path(sourceFile),
          reasonSuffix(reason), true);
}

void EntryLines::targetDiskFull()
{
    if (!m_switch.isOn())
        return;
    // Set directly rather than through add(), because this fixed message has no bold part.
    m_protocol.setColour(ProtocolColour::Red);
    m_protocol.add(MessageTable::text(1022));
    m_protocol.setColour(ProtocolColour::Black);
}

void EntryLines::folderCreateTest(const QByteArray &targetFolder)
{
    // Folder test-run lines are not bold, while created and failed folder lines are.
    write(std::nullopt, actionWord(CreateAction), ProtocolFormat::folderPath(targetFolder), {}, false);
}

void EntryLines::folderCreated(const QByteArray &targetFolder)
{
    write(ProtocolColour::Green, okPrefix() + actionWord(CreateAction),
          ProtocolFormat::folderPath(targetFolder), {}, true);
}

void EntryLines::folderCreateFailed(const QByteArray &targetFolder, const QString &reason)
{
    write(ProtocolColour::Red, errorPrefix() + actionWord(CreateAction),
          ProtocolFormat::folderPath(targetFolder), reasonSuffix(reason), true);
}

void EntryLines::folderCreateRefused(const QByteArray &targetFolder)
{
    write(ProtocolColour::Red, MessageTable::text(1056), ProtocolFormat::folderPath(targetFolder),
          {}, true);
}

void EntryLines::fileDeleteTest(const QByteArray &file)
{
    write(std::nullopt, actionWord(DeleteAction), ProtocolFormat::path(file), {}, true);
}

void EntryLines::fileDeleted(const QByteArray &file)
{
    write(ProtocolColour::Fuchsia, okPrefix() + actionWord(DeleteAction), ProtocolFormat::path(file),
          {}, true);
}

void EntryLines::fileDeleteFailed(const QByteArray &file, const QString &reason)
{
    write(ProtocolColour::Red, errorPrefix() + actionWord(DeleteAction), ProtocolFormat::path(file),
          reasonSuffix(reason), true);
}

void EntryLines::folderDeleteTest(const QByteArray &folder)
{
    write(std::nullopt, actionWord(DeleteAction), ProtocolFormat::folderPath(folder), {}, false);
}

void EntryLines::folderDeleted(const QByteArray &folder)
{
    write(ProtocolColour::Fuchsia, okPrefix() + actionWord(DeleteAction),
          ProtocolFormat::folderPath(folder), {}, true);
}

void EntryLines::folderDeleteFailed(const QByteArray &folder, const QString &reason)
{
    write(ProtocolColour::Red, errorPrefix() + actionWord(DeleteAction),
          ProtocolFormat::folderPath(folder), reasonSuffix(reason), true);
}

void EntryLines::conflictTest(const QByteArray &file, const QByteArray &conflictName)
{
    write(ProtocolColour::Orange, actionWord(ConflictAction), ProtocolFormat::path(file),
          QLatin1String("  ->  ") + ProtocolFormat::path(conflictName), true);
}

void EntryLines::conflictKept(const QByteArray &file, const QByteArray &conflictName)
{
    write(ProtocolColour::Orange, okPrefix() + actionWord(ConflictAction), ProtocolFormat::path(file),
          QLatin1String("  ->  ") + ProtocolFormat::path(conflictName), true);
}

void EntryLines::conflictFailed(const QByteArray &file, const QString &reason)
{
    write(ProtocolColour::Red, errorPrefix() + actionWord(ConflictAction), ProtocolFormat::path(file),
          reasonSuffix(reason), true);
}

void EntryLines::entryPassedOver(const QByteArray &path, const QString &reason)
{
    // The 13 blanks take the place of an action word, so the path starts in the same column as on
    // the other lines.
    write(ProtocolColour::Red, errorPrefix() + QString(13, QLatin1Char(' ')), ProtocolFormat::path(path),
          reasonSuffix(reason), true);
}

void EntryLines::folderPassedOver(const QByteArray &folder, const QString &reason)
{
    write(ProtocolColour::Red, errorPrefix() + QString(13, QLatin1Char(' ')), ProtocolFormat::folderPath(folder),
          reasonSuffix(reason), true);
}

void EntryLines::versionKept(const QByteArray &item, bool folder, const QByteArray &runFolder)
{
    // Uses the same "  in  " spacing as writeFileIn(), so kept versions read like copy lines.
    const QString in = QLatin1String("  ") + inWord() + QLatin1String("  ");
    write(ProtocolColour::Blue, okPrefix() + actionWord(KeepAction),
          folder ? ProtocolFormat::folderPath(item) : ProtocolFormat::path(item),
          in + ProtocolFormat::folderPath(runFolder), true);
}

void EntryLines::versionFailed(const QByteArray &item, bool folder, const QString &reason)
{
    write(ProtocolColour::Red, errorPrefix() + actionWord(KeepAction),
          folder ? ProtocolFormat::folderPath(item) : ProtocolFormat::path(item), reasonSuffix(reason), true);
}

void EntryLines::versionsPruned(const QByteArray &runFolder)
{
    // The whole line comes from the formatted message with the path inside it, so there is no
    // separate path and nothing is bold.
    write(ProtocolColour::Blue, MessageTable::format(1176, {ProtocolFormat::folderPath(runFolder)}), {}, {}, false);
}

void EntryLines::versionsPruneFailed(const QByteArray &runFolder, const QString &reason)
{
    // The reason is trimmed here because it goes into the message rather than through
    // reasonSuffix().
    write(ProtocolColour::Red,
          MessageTable::format(1182, {ProtocolFormat::folderPath(runFolder), reason.trimmed()}), {}, {}, false);
}
