/*
 * Writes the frame of a run's protocol through Protocol: the header with the options, the heading
 * before the deletion pass and each sync pass, and the closing summary of the counters. Each
 * writer asks the ProtocolSwitch on entry, so a switch flipped mid-run takes effect at the next
 * group of lines. The header's batch-mode lines, the summary's "incomplete" warning and the
 * switched-off and switched-on notices are written without asking it. Colour and style are
 * Protocol state that carries over from line to line, so each group sets what it needs, and both
 * the header and the summary end on Plain style.
 */
#include "runreport.h"

#include "messagetable.h"
#include "protocolformat.h"
#include "runstate.h"
#include "runstatistics.h"
#include "syncoptions.h"

namespace {
// Thin wrappers that turn a message id or a dialog control into its text, so the lines below read
// as id plus text.
QString msg(int id) { return MessageTable::text(id); }
QString caption(OptionCaptions::Control control) { return OptionCaptions::caption(control); }
} // namespace

// The switch is taken by value and moved in. The locale formats the dates, durations and byte
// counts.
RunReport::RunReport(Protocol &protocol, ProtocolSwitch protocolSwitch, const QLocale &locale)
    : m_protocol(protocol), m_switch(std::move(protocolSwitch)), m_locale(locale)
{
}

QString RunReport::dashSeparator()
{
    // Exactly 41 characters. The dash form separates the pass groups of one run.
    return QString(41, QLatin1Char('-'));
}

QString RunReport::equalsSeparator()
{
    // Also 41 characters, so it lines up with the dash separator above the summary.
    return QString(41, QLatin1Char('='));
}

void RunReport::writeOnOff(const QString &indent, OptionCaptions::Control control, bool on)
{
    // Appends the on or off text after the control's caption, for example indent "  " + caption +
    // " = an".
    m_protocol.add(indent + caption(control) + msg(on ? 1036 : 1042)); // " = an" / " = aus"
}

void RunReport::writeAttributeLine(const int (&boxes)[5], bool allLevels, OptionCaptions::Control allBox)
{
    // Indexes match the boxes array: A, R, H, S, C. A Grey box is left out, Checked gives '+', and
    // any other state gives '-'. Example: {Checked, Grey, Unchecked, Grey, Grey} gives "+A -H ".
    static const char letters[5] = {'A', 'R', 'H', 'S', 'C'};
    QString marks;
    for (int i = 0; i < 5; ++i) {
        if (boxes[i] == SyncOptions::Grey)
            continue;
        marks += QLatin1Char(boxes[i] == SyncOptions::Checked ? '+' : '-');
        marks += QLatin1Char(letters[i]);
        marks += QLatin1Char(' ');
    }
    // When all five boxes are Grey, no line is written, not even an empty filter line.
    if (marks.isEmpty())
        return;
    QString line = QLatin1String("  ") + msg(1039) + msg(1041) + marks; // "Attribut-" "Filter: "
    // With the all-levels flag set, the caption of that checkbox follows in parentheses.
    if (allLevels)
        line += QLatin1String(" (") + caption(allBox) + QLatin1Char(')');
    m_protocol.add(line);
}

void RunReport::writeFilterLine(QChar sign, const QString &text, bool on, bool allLevels,
                                OptionCaptions::Control allBox)
{
    // The line is skipped when the filter is off or its text is blank. The text itself is written
    // untrimmed between quotes, for example `  +` + msg(1041) + `"*.txt"`.
    if (!on || text.trimmed().isEmpty())
        return;
    QString line = QLatin1String("  ") + sign + msg(1041) + QLatin1Char('"') + text + QLatin1Char('"');
    if (allLevels)
        line += QLatin1String(" (") + caption(allBox) + QLatin1Char(')');
    m_protocol.add(line);
}

void RunReport::writeHeader(const SyncOptions &o, const RunState &state, bool driveDynamic)
{
    using C = OptionCaptions;
    // The batch block comes before the switch check, so a batch run always shows its settings
    // file, even when the rest of the header is skipped.
    if (state.BatchMode) {
        m_protocol.setAttributes(ProtocolColour::Red, ProtocolStyle::BoldUnderlined);
        m_protocol.add(msg(1034)); // "Batchmode gestartet mit Steuerdatei: "
        m_protocol.setStyle(ProtocolStyle::Plain);
        m_protocol.add(state.SettingsFileName);
        if (driveDynamic)
            m_protocol.add(msg(1050)); // "(mit Laufwerksdynamisierung /D)"
        m_protocol.add(QString());
        // Brings the colour back to Black for what follows. The style is already Plain after the
        // file name.
        m_protocol.setColour(ProtocolColour::Black);
    }
    // When the switch's own batch mode is set, isOn is always true, so from here on only a run
    // whose protocol is switched off returns early.
    if (!m_switch.isOn())
        return;

    m_protocol.setAttributes(ProtocolColour::Black, ProtocolStyle::BoldUnderlined);
    int title = 1016; // "Ergebnis der Synchronisation:"
    // A manual run takes precedence over Test. A test run started manually still gets title 1044;
    // 1016 is used when neither applies.
    if (state.RunMode == RunState::Manual)
        title = 1044; // "Ergebnis der manuellen Synchronisation:"
    else if (o.Test)
        title = 1026; // "Ergebnis des Testlaufes:"
    m_protocol.add(msg(title));
    m_protocol.setStyle(ProtocolStyle::Plain);
    m_protocol.add(msg(1029) + ProtocolFormat::dateTime(state.StartTime, m_locale)); // "Start: "

    const QString two = QStringLiteral("  ");
    m_protocol.add(msg(1040)); // "Optionen:"
    writeOnOff(two, C::cbSelected, o.Selected);
    writeOnOff(two, C::cbAttributes, o.CopyAttributes);
    // Dependent options appear only under their parent. Reset-archive is listed only with
    // copy-attributes on, and the recycle bin only with delete on, indented four spaces.
    if (o.CopyAttributes)
        writeOnOff(two, C::cbResetArchive, o.ResetArchive);
    writeOnOff(two, C::cbOneHour, o.OneHour);
    writeOnOff(two, C::cbDelete, o.Delete);
    if (o.Delete)
        writeOnOff(QStringLiteral("    "), C::cbPaperbin, o.RecycleBin);
    // The newer options only when on, so the header of a run without them stays as it was.
    if (o.effectiveDeleteToVersions())
        m_protocol.add(QStringLiteral("    ") + msg(1181) + msg(1036)); // "Gelöschtes in Versionen = an"
    if (o.KeepVersions) {
        m_protocol.add(two + msg(1177) + msg(1036)); // "Alte Versionen behalten = an"
        // The folder line uses the trimmed folder and is left out when the folder is blank.
        if (!o.VersionsFolder.trimmed().isEmpty())
            m_protocol.add(QStringLiteral("    ") + MessageTable::format(1179, {o.VersionsFolder.trimmed()}));
        // The limits line appears when either limit is positive, and both numbers are passed.
        // Example: days 30 and runs 0 give format(1180, {"30", "0"}).
        if (o.VersionsDays > 0 || o.VersionsRuns > 0)
            m_protocol.add(QStringLiteral("    ")
                           + MessageTable::format(1180, {QString::number(o.VersionsDays),
                                                         QString::number(o.VersionsRuns)}));
    }
    if (o.VerifyCopies)
        m_protocol.add(two + msg(1178) + msg(1036)); // "Kopien prüfen = an"

    m_protocol.add(msg(1063)); // "Dateioptionen:"
    writeOnOff(two, C::cbFiles, o.Files);
    writeOnOff(two, C::cbOverwrite, o.Overwrite);
    // Attribute and filter details follow only when files or overwrite is on. Otherwise the on/off
    // lines above are followed by the "-keine-" line.
    if (o.Files || o.Overwrite) {
        const int boxes[5] = {o.AttrFiA, o.AttrFiR, o.AttrFiH, o.AttrFiS, o.AttrFiC};
        writeAttributeLine(boxes, o.AttrFiAll, C::cbAllFiAttr);
        writeFilterLine(QLatin1Char('+'), o.FilterFile, o.FilterFileOn, o.FilterFileAll, C::cbAll1);
        writeFilterLine(QLatin1Char('-'), o.NonfilterFile, o.NonfilterFileOn, o.NonfilterFileAll, C::cbAll3);
    } else {
        m_protocol.add(msg(1065)); // "-keine-"
    }

    m_protocol.add(msg(1064)); // "Ordneroptionen:"
    writeOnOff(two, C::cbFolders, o.Folders);
    writeOnOff(two, C::cbFolderCreate, o.CreateFolders);
    // Only Folders gates the details. With just CreateFolders on, "-keine-" still follows the two
    // on/off lines.
    if (o.Folders) {
        const int boxes[5] = {o.AttrFoA, o.AttrFoR, o.AttrFoH, o.AttrFoS, o.AttrFoC};
        writeAttributeLine(boxes, o.AttrFoAll, C::cbAllFoAttr);
        writeFilterLine(QLatin1Char('+'), o.FilterFolder, o.FilterFolderOn, o.FilterFolderAll, C::cbAll2);
        writeFilterLine(QLatin1Char('-'), o.NonfilterFolder, o.NonfilterFolderOn, o.NonfilterFolderAll,
                        C::cbAll4);
    } else {
        m_protocol.add(msg(1065));
    }

    // A blank line, then the bold heading for the pass lines. The style goes back to Plain so the
    // pass lines are written plain.
    m_protocol.add(QString());
    m_protocol.setStyle(ProtocolStyle::Bold);
    m_protocol.add(msg(1027)); // "Ablauf"
    m_protocol.setStyle(ProtocolStyle::Plain);
}

void RunReport::writeDeletionHeader(bool passRan, const QByteArray &folder)
{
    // Batch runs never delete, so the general rule equals "protocol switch off" here.
    if (!m_switch.isOn())
        return;
    // The dash separator appears only when an earlier pass of this run has already run, so the
    // first group follows the header directly.
    if (passRan)
        m_protocol.add(dashSeparator());
    // The folder arrives as raw bytes and is turned into text by ProtocolFormat::path.
    m_protocol.add(msg(1060) + ProtocolFormat::path(folder)); // "Lösche in: "
    m_protocol.add(QString());
}

void RunReport::writeDeletionClosing()
{
    // Writes the closing blank line only while the switch is on, like the header it closes.
    if (m_switch.isOn())
        m_protocol.add(QString());
}

void RunReport::writeSyncOpening(bool passRan)
{
    if (!m_switch.isOn())
        return;
    // Uses the same rule for the separator as the deletion header.
    if (passRan)
        m_protocol.add(dashSeparator());
    m_protocol.add(msg(1066)); // "Synchronisiere:"
}

void RunReport::writePassHeaderLeftToRight(const QByteArray &leftFolder, const QByteArray &rightFolder)
{
    if (!m_switch.isOn())
        return;
    // For this direction the left folder is the source and the right folder the target. It takes
    // no passRan, so no separator is written here.
    m_protocol.add(msg(1030) + ProtocolFormat::path(leftFolder));  // "Quelle: "
    m_protocol.add(msg(1031) + ProtocolFormat::path(rightFolder)); // "Ziel: "
    m_protocol.add(QString());
}

void RunReport::writePassHeaderRightToLeft(bool passRan, const QByteArray &leftFolder,
                                           const QByteArray &rightFolder)
{
    if (!m_switch.isOn())
        return;
    // For the reverse direction the roles swap: the right folder is listed as the source and the
    // left as the target.
    if (passRan)
        m_protocol.add(dashSeparator());
    m_protocol.add(msg(1030) + ProtocolFormat::path(rightFolder));
    m_protocol.add(msg(1031) + ProtocolFormat::path(leftFolder));
    m_protocol.add(QString());
}

void RunReport::writeSyncPassClosing(const RunStatistics &statistics)
{
    // The statistics are the run's totals so far. Once any earlier pass synced or failed a file,
    // each later closing also writes the blank line.
    if (m_switch.isOn() && statistics.FilesSynced + statistics.FilesFailed > 0)
        m_protocol.add(QString());
}

void RunReport::writeSummary(const SyncOptions &o, const RunStatistics &s, const RunState &state,
                             int startRunMode, const QDateTime &now)
{
    // The incomplete-protocol warning comes before the switch check, so it is written even while
    // the protocol is off.
    if (state.ProtocolInterrupted) {
        m_protocol.setAttributes(ProtocolColour::Red, ProtocolStyle::Bold);
        m_protocol.add(msg(1073)); // "Achtung: Protokoll ist unvollständig, ..."
        m_protocol.add(QString());
    }
    if (!m_switch.isOn())
        return;

    auto count = [](qint64 n) { return ProtocolFormat::count(n); };
    auto bytes = [this](double b) { return ProtocolFormat::bytes(b, m_locale); };
    auto colour = [this](ProtocolColour c) { m_protocol.setColour(c); };

    m_protocol.add(equalsSeparator());
    m_protocol.setStyle(ProtocolStyle::Bold);
    // RunMode is Idle after a stop. In that case the status is red "Abgebrochen"; otherwise it is
    // green "Fertig".
    if (state.RunMode != RunState::Idle) {
        colour(ProtocolColour::Green);
        m_protocol.add(msg(1004)); // "Fertig"
    } else {
        colour(ProtocolColour::Red);
        m_protocol.add(msg(1001)); // "Abgebrochen"
    }
    m_protocol.add(msg(1035) + ProtocolFormat::dateTime(now, m_locale)); // "Ende: "
    // The duration is the milliseconds from StartTime to now, formatted for the locale.
    m_protocol.add(msg(1043) + ProtocolFormat::duration(state.StartTime.msecsTo(now), m_locale)); // "Dauer: "

    colour(ProtocolColour::Blue);
    // The folders / files examined line is blue. Black is set again for the counters that follow.
    m_protocol.add(count(s.FoldersExamined) + QLatin1String(" / ") + count(s.FilesExamined) + msg(1019));
    colour(ProtocolColour::Black);

    // The would-be lines appear only for a test run that started in normal mode. Example: Test on
    // with startRunMode 2 (manual) takes the else branch and reports real counts.
    if (o.Test && startRunMode == RunState::Normal) {
        m_protocol.add(count(s.FilesSynced) + msg(1028));  // " Dateien/Ordner wären bearbeitet worden."
        m_protocol.add(bytes(s.BytesCopied) + msg(1053));  // " Bytes wären zu kopieren."
        // The bytes-to-delete line is shown when delete is on or anything counted as deleted
        // bytes.
        if (o.Delete || s.BytesDeleted > 0)
            m_protocol.add(bytes(s.BytesDeleted) + msg(1075)); // " Bytes wären zu löschen."
        if (s.Conflicts > 0)
            m_protocol.add(count(s.Conflicts) + msg(1198));
    } else {
        // Each line keeps the colour of the line before unless it names its own.
        // Deletions carried over by a run in both directions count here too.
        if (o.Delete || s.deletionTotal() > 0) {
            // The deletion lines start in Fuchsia. A not-deleted count above zero turns the colour
            // red, and red then carries to the later lines. Example: FilesNotDeleted 2 and
            // FoldersNotDeleted 0 make both not-deleted lines red.
            colour(ProtocolColour::Fuchsia);
            m_protocol.add(count(s.FilesDeleted) + msg(1068));
            m_protocol.add(count(s.FoldersDeleted) + msg(1061));
            if (s.FilesNotDeleted > 0)
                colour(ProtocolColour::Red);
            m_protocol.add(count(s.FilesNotDeleted) + msg(1069));
            if (s.FoldersNotDeleted > 0)
                colour(ProtocolColour::Red);
            m_protocol.add(count(s.FoldersNotDeleted) + msg(1062));
        }
        if (s.Conflicts > 0) {
            // The conflicts line is Orange. The prior colour is restored afterwards so the
            // carried-over colour of the following lines is not disturbed.
            const ProtocolColour before = m_protocol.colour();
            colour(ProtocolColour::Orange);
            m_protocol.add(count(s.Conflicts) + msg(1198)); // " Konflikte, beide Fassungen behalten,"
            colour(before);
        }
        // The created/not-created/synced/failed lines follow the same carry-over. Example: with no
        // deletion lines, FoldersCreated 3 and FoldersNotCreated 0 leave both folder lines and the
        // synced line green.
        if (s.FoldersCreated > 0)
            colour(ProtocolColour::Green);
        m_protocol.add(count(s.FoldersCreated) + msg(1038)); // " fehlende Ordner neu erzeugt,"
        if (s.FoldersNotCreated > 0)
            colour(ProtocolColour::Red);
        m_protocol.add(count(s.FoldersNotCreated) + msg(1049));
        if (s.FilesSynced > 0)
            colour(ProtocolColour::Green);
        // The synced total is split into newly created files and the rest. Example: FilesSynced 10
        // and FilesCreated 4 give "10 … (4 … 6 …,". The qint64 cast keeps the subtraction 64-bit.
        m_protocol.add(count(s.FilesSynced) + msg(1021) + QLatin1String(" (") + count(s.FilesCreated)
                       + msg(1081) + count(qint64(s.FilesSynced) - s.FilesCreated) + msg(1082)
                       + QLatin1Char(','));
        if (s.FilesFailed > 0)
            colour(ProtocolColour::Red);
        m_protocol.add(count(s.FilesFailed) + msg(1020));
        m_protocol.add(bytes(s.BytesCopied) + msg(1052)); // " Bytes kopiert."
        if (o.Delete || s.deletionTotal() > 0)
            m_protocol.add(bytes(s.BytesDeleted) + msg(1076)); // " Bytes gelöscht."
        // The versions line is blue and appears only when keeping versions is on.
        if (o.KeepVersions) {
            colour(ProtocolColour::Blue);
            m_protocol.add(count(s.VersionsKept) + msg(1171)); // " alte Versionen behalten"
        }
    }

    // The "identical" notice appears for any run not stopped whose actionTotal is zero, test runs
    // included.
    if (state.RunMode != RunState::Idle && s.actionTotal() == 0) {
        m_protocol.setAttributes(ProtocolColour::Blue, ProtocolStyle::Bold);
        m_protocol.add(msg(1037)); // "Quell- und Zielverzeichnis waren ... identisch!"
    }

    // The summary resets to Black and Plain and ends with a blank line, so later lines start
    // unstyled.
    m_protocol.setAttributes(ProtocolColour::Black, ProtocolStyle::Plain);
    m_protocol.add(QString());
}

void RunReport::writeProtocolSwitchedOff()
{
    // Written without asking the switch: red bold notice followed by three "...?" lines.
    m_protocol.setAttributes(ProtocolColour::Red, ProtocolStyle::Bold);
    m_protocol.add(msg(1071)); // "Protokollführung während laufender Synchronisation abgeschaltet!"
    for (int i = 0; i < 3; ++i)
        m_protocol.add(QStringLiteral("...?"));
}

void RunReport::writeProtocolSwitchedOn()
{
    // Written without asking the switch. The green bold attributes stay in effect for the lines
    // that follow until something resets them.
    m_protocol.setAttributes(ProtocolColour::Green, ProtocolStyle::Bold);
    m_protocol.add(msg(1072)); // "Protokollführung während laufender Synchronisation eingeschaltet!"
}
