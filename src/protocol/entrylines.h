#pragma once

#include "protocol.h"
#include "protocolswitch.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The lines the sync and deletion steps write for each item. Paths are raw file-name
// bytes; folder paths are shown with a trailing "/". Every line first asks the
// protocol switch, so switching the protocol off during a run takes effect at once.
//
// "Ok bei    : " and "Fehler bei: " are both 12 characters and every action word 13,
// so the paths of consecutive lines start in one column. The last path component is
// bold. Test-run lines keep the current attributes; lines with a colour of their own
// set it and return to black afterwards.
class EntryLines
{
public:
    // Action codes (= message numbers of the action words).
    static constexpr int CreateAction = 1024; // "Erzeuge      "
    static constexpr int UpdateAction = 1025; // "Aktualisiere "
    static constexpr int DeleteAction = 1059; // "Lösche       "
    static constexpr int ConflictAction = 1192; // "Konflikt     "
    static constexpr int KeepAction = 1170;   // "Behalte      "

    EntryLines(Protocol &protocol, ProtocolSwitch protocolSwitch);

    // Copy of sourceFile into targetFolder (shown as given) in a test run / done.
    void fileCopyTest(int action, const QByteArray &sourceFile, const QByteArray &targetFolder);
    void fileCopied(int action, const QByteArray &sourceFile, const QByteArray &targetFolder);
    // A failed copy; reason is the system's text (trimmed here) or message 1048.
    void fileCopyFailed(int action, const QByteArray &sourceFile, const QString &reason);
    // Message 1022, written after the failed line when the target disk is full.
    void targetDiskFull();

    void folderCreateTest(const QByteArray &targetFolder);
    void folderCreated(const QByteArray &targetFolder);
    // reason: the system's text (trimmed here) or message 1047.
    void folderCreateFailed(const QByteArray &targetFolder, const QString &reason);
    // A missing folder not created because creating folders is switched off.
    void folderCreateRefused(const QByteArray &targetFolder);

    void fileDeleteTest(const QByteArray &file);
    void fileDeleted(const QByteArray &file);
    // Without a reason the line ends with the path; with one, " (reason)" follows.
    void fileDeleteFailed(const QByteArray &file, const QString &reason = {});
    void folderDeleteTest(const QByteArray &folder);
    void folderDeleted(const QByteArray &folder);
    void folderDeleteFailed(const QByteArray &folder, const QString &reason = {});

    // An old target item kept in the run folder of the versions folder (blue), or
    // not kept (red, with the reason): then it was neither replaced nor deleted.
    void versionKept(const QByteArray &item, bool folder, const QByteArray &runFolder);
    void versionFailed(const QByteArray &item, bool folder, const QString &reason);
    // A run folder removed by the limits (blue), or not (red).
    void versionsPruned(const QByteArray &runFolder);
    void versionsPruneFailed(const QByteArray &runFolder, const QString &reason);

    // An entry that is neither file, folder nor link (fifo, socket, device), passed
    // over: "Fehler bei: ", 13 blanks in place of an action word, the path, " (reason)".
    void entryPassedOver(const QByteArray &path, const QString &reason);
    // The same for a folder that cannot be read: its path with a trailing "/".
    void folderPassedOver(const QByteArray &folder, const QString &reason);

    // A file changed on both sides: the older version keeps its data under
    // `conflictName` beside the newer (orange, also in a test run).
    void conflictTest(const QByteArray &file, const QByteArray &conflictName);
    void conflictKept(const QByteArray &file, const QByteArray &conflictName);
    void conflictFailed(const QByteArray &file, const QString &reason);

    const ProtocolSwitch &protocolSwitch() const { return m_switch; }

private:
    // Adds prefix + shownPath + suffix; the last component of shownPath bold when
    // boldName is set. colour: none = the current attributes.
    void write(std::optional<ProtocolColour> colour, const QString &prefix,
               const QString &shownPath, const QString &suffix, bool boldName);
    // Adds prefix + more + file + "  in  " + folder, the file's name bold, made in one
    // string: a line for each file copied, so it is kept cheap.
    void writeFileIn(std::optional<ProtocolColour> colour, QStringView prefix, QStringView more,
                     const QByteArray &file, const QByteArray &folder);
    // Adds the line in the colour (then back to black), the stretch bold if any.
    void add(std::optional<ProtocolColour> colour, const QString &line, qsizetype boldStart, qsizetype boldLength);
    static QString actionWord(int action);
    static QString reasonSuffix(const QString &reason);

    Protocol &m_protocol;
    ProtocolSwitch m_switch;
    // The folder of the last writeFileIn() as shown: the files of a folder follow
    // each other.
    QByteArray m_lastFolder;
    QString m_shownFolder;
};
