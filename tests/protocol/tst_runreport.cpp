/*
 * Checks the lines RunReport writes into a Protocol: the run header, the frames around deletion
 * and sync passes, the summary, and the notices for switching the protocol on or off. It also
 * covers ProtocolFormat's byte totals, dates and durations. Each test builds a RunReport on a
 * fresh Protocol with a ProtocolSwitch from fixed(batchMode, noProtokoll) and a German locale,
 * calls one or more write methods, and compares dump() output. Fixed start and end times and a
 * fixed locale make every date, duration and thousands separator predictable. The passFrames test
 * also follows the call order RunSync uses, passing a flag that says whether an earlier pass
 * already ran.
 */
#include "testmain.h"

#include "protocoldump.h"
#include "protocolformat.h"
#include "runreport.h"
#include "runstate.h"
#include "runstatistics.h"
#include "syncoptions.h"

using namespace Qt::StringLiterals;

// Registering these types lets SyncOptions and RunStatistics values be used as QTest data columns
// and fetched with QFETCH.
Q_DECLARE_METATYPE(SyncOptions)
Q_DECLARE_METATYPE(RunStatistics)

namespace {

// Fixing the locale makes dates come out as dd.MM.yyyy and thousands grouped with '.', whatever
// the machine's settings.
const QLocale german(QLocale::German, QLocale::Germany);
const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
// 3723 seconds is 1 h 2 min 3 s, so the summary shows "Ende: 05.03.2024 15:09:12" and "Dauer:
// 01:02:03".
const QDateTime end = start.addSecs(3723); // 01:02:03 later

// The plain option lines of a run with default options.
QStringList defaultOptionLines()
{
    // The archive line appears because CopyAttributes is on by default. The block ends with an
    // empty line and the bold heading "Ablauf".
    return {u"K.|Optionen:"_s,
            u"K.|  Nur in Quelle selektierte = aus"_s,
            u"K.|  Attribute übernehmen = an"_s,
            u"K.|  aber \"Archiv\" löschen = aus"_s,
            u"K.|  1 Std tolerieren = aus"_s,
            u"K.|  Auch löschen! = aus"_s,
            u"K.|Dateioptionen:"_s,
            u"K.|  Fehlende Dateien = an"_s,
            u"K.|  Ältere Dateien = an"_s,
            u"K.|Ordneroptionen:"_s,
            u"K.|  Unterordner = an"_s,
            u"K.|  Unterordner anlegen = an"_s,
            u"K.|"_s,
            u"Kb|Ablauf"_s};
}

QStringList titleLines(const QString &title)
{
    // The title is black and underlined, followed by the start time formatted with the German
    // locale.
    return {u"Ku|"_s + title, u"K.|Start: 05.03.2024 14:07:09"_s};
}

} // namespace

class TestRunReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // runMode 1 gives the normal or test title, and 2 gives the manual title. driveDynamic only
    // affects the batch lines.
    void header_data()
    {
        QTest::addColumn<SyncOptions>("options");
        QTest::addColumn<bool>("batchMode");
        QTest::addColumn<bool>("driveDynamic");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<QStringList>("expected");

        SyncOptions defaults;
        QTest::newRow("defaults, normal run") << defaults << false << false << 1
            << titleLines(u"Ergebnis der Synchronisation:"_s) + defaultOptionLines();

        SyncOptions test;
        test.Test = true;
        test.CopyAttributes = false; // hides the archive line
        test.ResetArchive = true;
        test.OneHour = true;
        test.Delete = true;
        test.RecycleBin = false;
        test.Overwrite = false;
        test.AttrFiA = SyncOptions::Checked;
        test.AttrFiR = SyncOptions::Unchecked;
        test.AttrFiAll = true;
        test.FilterFile = u"  *.txt "_s; // quoted with its blanks
        test.FilterFileOn = true;
        test.FilterFileAll = true;
        test.NonfilterFile = u"   "_s; // blank: no line
        test.NonfilterFileOn = true;
        test.CreateFolders = false;
        test.FilterFolder = u"x"_s; // switched off: no line
        test.NonfilterFolder = u"tmp;cache"_s;
        test.NonfilterFolderOn = true;
        // Because Test is on, the title becomes "Testlaufes". Delete on with RecycleBin off adds
        // the "aber in Papierkorb = aus" line. AttrFiA Checked and AttrFiR Unchecked with
        // AttrFiAll give "+A -R  (tief)". NonfilterFolder has no "(tief)" because its All flag is
        // unset.
        QTest::newRow("test run with deletion, attributes and filters") << test << false << false << 1
            << titleLines(u"Ergebnis des Testlaufes:"_s) + QStringList{
                   u"K.|Optionen:"_s,
                   u"K.|  Nur in Quelle selektierte = aus"_s,
                   u"K.|  Attribute übernehmen = aus"_s,
                   u"K.|  1 Std tolerieren = an"_s,
                   u"K.|  Auch löschen! = an"_s,
                   u"K.|    aber in Papierkorb = aus"_s,
                   u"K.|Dateioptionen:"_s,
                   u"K.|  Fehlende Dateien = an"_s,
                   u"K.|  Ältere Dateien = aus"_s,
                   u"K.|  Attribut-Filter: +A -R  (tief)"_s,
                   u"K.|  +Filter: \"  *.txt \" (tief)"_s,
                   u"K.|Ordneroptionen:"_s,
                   u"K.|  Unterordner = an"_s,
                   u"K.|  Unterordner anlegen = aus"_s,
                   u"K.|  -Filter: \"tmp;cache\""_s,
                   u"K.|"_s,
                   u"Kb|Ablauf"_s};

        SyncOptions manual;
        manual.Test = true;
        // Run mode 2 picks the manual title even with Test on, and the option lines stay the
        // default ones.
        QTest::newRow("manual run while Test is on") << manual << false << false << 2
            << titleLines(u"Ergebnis der manuellen Synchronisation:"_s) + defaultOptionLines();

        SyncOptions nothing;
        nothing.Files = false;
        nothing.Overwrite = false;
        nothing.Folders = false;
        nothing.FilterFile = u"*.txt"_s; // not shown: no file is copied at all
        nothing.FilterFileOn = true;
        nothing.AttrFoA = SyncOptions::Checked;
        // Files, Overwrite and Folders map to "Fehlende Dateien", "Ältere Dateien" and
        // "Unterordner". With all three off, each filter block becomes "-keine-", and the checked
        // folder attribute is not listed.
        QTest::newRow("neither files nor folders") << nothing << false << false << 1
            << titleLines(u"Ergebnis der Synchronisation:"_s) + QStringList{
                   u"K.|Optionen:"_s,
                   u"K.|  Nur in Quelle selektierte = aus"_s,
                   u"K.|  Attribute übernehmen = an"_s,
                   u"K.|  aber \"Archiv\" löschen = aus"_s,
                   u"K.|  1 Std tolerieren = aus"_s,
                   u"K.|  Auch löschen! = aus"_s,
                   u"K.|Dateioptionen:"_s,
                   u"K.|  Fehlende Dateien = aus"_s,
                   u"K.|  Ältere Dateien = aus"_s,
                   u"K.|-keine-"_s,
                   u"K.|Ordneroptionen:"_s,
                   u"K.|  Unterordner = aus"_s,
                   u"K.|  Unterordner anlegen = an"_s,
                   u"K.|-keine-"_s,
                   u"K.|"_s,
                   u"Kb|Ablauf"_s};

        SyncOptions folderFilters;
        folderFilters.Files = false; // "Ältere Dateien" alone still shows the file filters
        folderFilters.Selected = true;
        folderFilters.NonfilterFile = u"*.tmp"_s;
        folderFilters.NonfilterFileOn = true;
        folderFilters.NonfilterFileAll = true;
        folderFilters.FilterFile = QString(); // switched on but empty: no line
        folderFilters.FilterFileOn = true;
        folderFilters.AttrFoA = folderFilters.AttrFoR = folderFilters.AttrFoH = SyncOptions::Unchecked;
        folderFilters.AttrFoS = folderFilters.AttrFoC = SyncOptions::Unchecked;
        folderFilters.AttrFoAll = true;
        folderFilters.FilterFolder = u"Fotos*"_s;
        folderFilters.FilterFolderOn = true;
        folderFilters.FilterFolderAll = true;
        // Selected turns the first option line "an". All five unchecked folder attributes are
        // listed in the order A R H S C, and each filter whose All flag is set gets "(tief)".
        QTest::newRow("only older files, folder filters") << folderFilters << false << false << 1
            << titleLines(u"Ergebnis der Synchronisation:"_s) + QStringList{
                   u"K.|Optionen:"_s,
                   u"K.|  Nur in Quelle selektierte = an"_s,
                   u"K.|  Attribute übernehmen = an"_s,
                   u"K.|  aber \"Archiv\" löschen = aus"_s,
                   u"K.|  1 Std tolerieren = aus"_s,
                   u"K.|  Auch löschen! = aus"_s,
                   u"K.|Dateioptionen:"_s,
                   u"K.|  Fehlende Dateien = aus"_s,
                   u"K.|  Ältere Dateien = an"_s,
                   u"K.|  -Filter: \"*.tmp\" (tief)"_s,
                   u"K.|Ordneroptionen:"_s,
                   u"K.|  Unterordner = an"_s,
                   u"K.|  Unterordner anlegen = an"_s,
                   u"K.|  Attribut-Filter: -A -R -H -S -C  (tief)"_s,
                   u"K.|  +Filter: \"Fotos*\" (tief)"_s,
                   u"K.|"_s,
                   u"Kb|Ablauf"_s};

        // Batch runs start with red lines naming the control file, plus an extra line for drive
        // dynamisation, then a red empty line.
        QTest::newRow("batch with drive dynamisation") << defaults << true << true << 1
            << QStringList{u"Ru|Batchmode gestartet mit Steuerdatei: "_s,
                           u"R.|/home/u/Sicherung.syn"_s,
                           u"R.|(mit Laufwerksdynamisierung /D)"_s,
                           u"R.|"_s}
                   + titleLines(u"Ergebnis der Synchronisation:"_s) + defaultOptionLines();

        SyncOptions off;
        off.NoProtokoll = true;
        // In batch mode NoProtokoll is ignored and the full header is written. The same options in
        // an interactive run write nothing.
        QTest::newRow("batch ignores the protocol switch") << off << true << false << 1
            << QStringList{u"Ru|Batchmode gestartet mit Steuerdatei: "_s,
                           u"R.|/home/u/Sicherung.syn"_s,
                           u"R.|"_s}
                   + titleLines(u"Ergebnis der Synchronisation:"_s) + defaultOptionLines();
        QTest::newRow("protocol off") << off << false << false << 1 << QStringList();
    }
    void header()
    {
        QFETCH(SyncOptions, options);
        QFETCH(bool, batchMode);
        QFETCH(bool, driveDynamic);
        QFETCH(int, runMode);
        QFETCH(QStringList, expected);

        RunState state;
        state.BatchMode = batchMode;
        state.RunMode = runMode;
        state.StartTime = start;
        state.SettingsFileName = u"/home/u/Sicherung.syn"_s;
        Protocol protocol;
        // The switch comes from the row's batch flag and NoProtokoll, which is what empties the
        // "protocol off" row.
        RunReport report(protocol, ProtocolSwitch::fixed(batchMode, options.NoProtokoll), german);
        report.writeHeader(options, state, driveDynamic);
        COMPARE_LINES(dump(protocol), expected);
        // The header leaves the colour black, so red batch lines do not spill into later lines.
        QCOMPARE(protocol.colour(), ProtocolColour::Black);
        // Style is compared only when lines were written.
        if (!expected.isEmpty())
            QCOMPARE(protocol.style(), ProtocolStyle::Plain);
    }

    // The frames RunSync writes around its passes, in RunSync's order; the "-" line
    // stands between passes only.
    void passFrames_data()
    {
        // Direction 0 runs only left to right, 2 only right to left, and 1 runs both passes.
        // deleting applies only when one direction is run.
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<int>("filesSynced");
        QTest::addColumn<QStringList>("expected");
        const QString dashes = u"K.|-----------------------------------------"_s;
        QTest::newRow("left to right") << 0 << false << 0
            << QStringList{u"K.|Synchronisiere:"_s, u"K.|Quelle: /L"_s, u"K.|Ziel: /R"_s, u"K.|"_s};
        // A non-zero FilesSynced adds one more empty line when the pass closes.
        QTest::newRow("left to right, files copied") << 0 << false << 2
            << QStringList{u"K.|Synchronisiere:"_s, u"K.|Quelle: /L"_s, u"K.|Ziel: /R"_s, u"K.|"_s, u"K.|"_s};
        // The deletion pass names its target and closes with two empty lines. Because a pass has
        // run, the dashes come before "Synchronisiere:".
        QTest::newRow("left to right with deletion") << 0 << true << 0
            << QStringList{u"K.|Lösche in: /R"_s, u"K.|"_s, u"K.|"_s, dashes, u"K.|Synchronisiere:"_s,
                           u"K.|Quelle: /L"_s, u"K.|Ziel: /R"_s, u"K.|"_s};
        // With passRan true, both writeSyncOpening and writePassHeaderRightToLeft write the
        // dashes, so they appear twice.
        QTest::newRow("right to left with deletion") << 2 << true << 0
            << QStringList{u"K.|Lösche in: /L"_s, u"K.|"_s, u"K.|"_s, dashes, u"K.|Synchronisiere:"_s,
                           dashes, u"K.|Quelle: /R"_s, u"K.|Ziel: /L"_s, u"K.|"_s};
        QTest::newRow("right to left") << 2 << false << 0
            << QStringList{u"K.|Synchronisiere:"_s, u"K.|Quelle: /R"_s, u"K.|Ziel: /L"_s, u"K.|"_s};
        // The dashes stand between the two passes. Each closing adds an empty line because
        // FilesSynced is 1.
        QTest::newRow("there and back") << 1 << false << 1
            << QStringList{u"K.|Synchronisiere:"_s, u"K.|Quelle: /L"_s, u"K.|Ziel: /R"_s, u"K.|"_s,
                           u"K.|"_s, dashes, u"K.|Quelle: /R"_s, u"K.|Ziel: /L"_s, u"K.|"_s, u"K.|"_s};
    }
    void passFrames()
    {
        QFETCH(int, direction);
        QFETCH(bool, deleting);
        QFETCH(int, filesSynced);
        QFETCH(QStringList, expected);

        Protocol protocol;
        RunReport report(protocol, ProtocolSwitch::fixed(false, false), german);
        RunStatistics stats;
        stats.FilesSynced = filesSynced;
        bool passRan = false;
        // Deletion runs only for one-way directions. It deletes in /R for direction 0 and in /L
        // for direction 2.
        if (deleting && direction != 1) {
            report.writeDeletionHeader(passRan, direction == 0 ? "/R" : "/L");
            report.writeDeletionClosing();
            passRan = true;
        }
        // passRan tells each header whether an earlier pass ran, which decides the dash line.
        report.writeSyncOpening(passRan);
        if (direction != 2) {
            report.writePassHeaderLeftToRight("/L", "/R");
            report.writeSyncPassClosing(stats);
            passRan = true;
        }
        if (direction != 0) {
            report.writePassHeaderRightToLeft(passRan, "/L", "/R");
            report.writeSyncPassClosing(stats);
        }
        COMPARE_LINES(dump(protocol), expected);

        // With the switch off, every frame method writes nothing, even when told that a pass ran.
        Protocol off;
        RunReport silent(off, ProtocolSwitch::fixed(false, true), german);
        silent.writeDeletionHeader(true, "/R");
        silent.writeDeletionClosing();
        silent.writeSyncOpening(true);
        silent.writePassHeaderLeftToRight("/L", "/R");
        silent.writePassHeaderRightToLeft(true, "/L", "/R");
        silent.writeSyncPassClosing(stats);
        QVERIFY(off.isEmpty());
    }

    // startRunMode picks a real or test summary, and a runModeNow of 0 marks a cancelled run.
    // interrupted means the protocol was switched off at some point.
    void summary_data()
    {
        QTest::addColumn<SyncOptions>("options");
        QTest::addColumn<RunStatistics>("stats");
        QTest::addColumn<int>("startRunMode");
        QTest::addColumn<int>("runModeNow");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<bool>("noProtokoll");
        QTest::addColumn<QStringList>("expected");

        const QString equals = u"K.|========================================="_s;
        // The closing block is green bold when the run finished and red bold when it was
        // cancelled.
        const QStringList done = {equals, u"Gb|Fertig"_s, u"Gb|Ende: 05.03.2024 15:09:12"_s,
                                  u"Gb|Dauer: 01:02:03"_s};
        const QStringList cancelled = {equals, u"Rb|Abgebrochen"_s, u"Rb|Ende: 05.03.2024 15:09:12"_s,
                                       u"Rb|Dauer: 01:02:03"_s};
        const QString identical =
            u"Bb|Quell- und Zielverzeichnis waren unter Berücksichtigung der gesetzten Filter identisch!"_s;

        SyncOptions real;
        RunStatistics none;
        none.FoldersExamined = 3;
        none.FilesExamined = 10;
        const QString examined =
            u"Bb|3 / 10 Ordner / Dateien insgesamt gem. Filterbedingungen untersucht,"_s;
        // When every count is zero, these lines stay black bold.
        const QStringList noActions = {
            u"Kb|0 fehlende Ordner neu erzeugt,"_s,
            u"Kb|0 Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter Ordner ausgeschaltet war."_s,
            u"Kb|0 Dateien erfolgreich synchronisiert (0 erzeugt, 0 kopiert),"_s,
            u"Kb|0 Dateien nicht synchronisiert, weil ein Fehler auftrat."_s,
            u"Kb|0 Bytes kopiert."_s};
        // A real run that did nothing ends with the blue "identical" line.
        QTest::newRow("real run, nothing to do") << real << none << 1 << 1 << false << false
            << done + QStringList{examined} + noActions + QStringList{identical, u"K.|"_s};
        // A cancelled run never claims the folders were identical, even when nothing was done.
        QTest::newRow("cancelled, nothing done: no identical line") << real << none << 1 << 0 << false
            << false << cancelled + QStringList{examined} + noActions + QStringList{u"K.|"_s};

        RunStatistics copied = none;
        copied.FilesSynced = 5;
        copied.FilesCreated = 2;
        copied.FilesFailed = 1;
        copied.FoldersNotCreated = 1;
        copied.BytesCopied = 1234567890123.0;
        // Colours carry from line to line: a non-zero success count turns the colour green, a
        // non-zero failure count turns it red, and zero counts and the byte line keep the colour
        // in force. So "(2 erzeugt, 3 kopiert)" is green, the byte total stays red, and
        // 1234567890123 prints as "1.234.567.890.123".
        QTest::newRow("real run, files copied, no folder created") << real << copied << 1 << 1 << false
            << false << done + QStringList{
                   examined,
                   u"Kb|0 fehlende Ordner neu erzeugt,"_s,
                   u"Rb|1 Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter Ordner ausgeschaltet war."_s,
                   u"Gb|5 Dateien erfolgreich synchronisiert (2 erzeugt, 3 kopiert),"_s,
                   u"Rb|1 Dateien nicht synchronisiert, weil ein Fehler auftrat."_s,
                   u"Rb|1.234.567.890.123 Bytes kopiert."_s,
                   u"K.|"_s};

        SyncOptions deleting;
        deleting.Delete = true;
        RunStatistics deleted = none;
        deleted.FilesDeleted = 4;
        deleted.FoldersDeleted = 1;
        deleted.BytesDeleted = 4096;
        // With Delete on, the deletion counts come first. A non-zero deleted count turns the
        // colour fuchsia, and it stays fuchsia through the zero lines down to "4.096 Bytes
        // gelöscht".
        QTest::newRow("deletion: 1038 line fuchsia") << deleting << deleted << 1 << 1 << false << false
            << done + QStringList{
                   examined,
                   u"Fb|4 Dateien gelöscht,"_s,
                   u"Fb|1 Ordner (evtl. mit Dateien darin) gelöscht,"_s,
                   u"Fb|0 Dateien nicht gelöscht, weil ein Fehler auftrat,"_s,
                   u"Fb|0 Ordner (und evtl. Dateien darin) nicht gelöscht, weil ein Fehler auftrat,"_s,
                   u"Fb|0 fehlende Ordner neu erzeugt,"_s,
                   u"Fb|0 Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter Ordner ausgeschaltet war."_s,
                   u"Fb|0 Dateien erfolgreich synchronisiert (0 erzeugt, 0 kopiert),"_s,
                   u"Fb|0 Dateien nicht synchronisiert, weil ein Fehler auftrat."_s,
                   u"Fb|0 Bytes kopiert."_s,
                   u"Fb|4.096 Bytes gelöscht."_s,
                   u"K.|"_s};

        RunStatistics failedDeletion = none;
        failedDeletion.FoldersNotDeleted = 2;
        failedDeletion.FoldersCreated = 0;
        // Two folders that could not be deleted turn the colour red, and every later line keeps
        // it.
        QTest::newRow("failed deletion: 1038 line red") << deleting << failedDeletion << 1 << 1 << false
            << false << done + QStringList{
                   examined,
                   u"Fb|0 Dateien gelöscht,"_s,
                   u"Fb|0 Ordner (evtl. mit Dateien darin) gelöscht,"_s,
                   u"Fb|0 Dateien nicht gelöscht, weil ein Fehler auftrat,"_s,
                   u"Rb|2 Ordner (und evtl. Dateien darin) nicht gelöscht, weil ein Fehler auftrat,"_s,
                   u"Rb|0 fehlende Ordner neu erzeugt,"_s,
                   u"Rb|0 Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter Ordner ausgeschaltet war."_s,
                   u"Rb|0 Dateien erfolgreich synchronisiert (0 erzeugt, 0 kopiert),"_s,
                   u"Rb|0 Dateien nicht synchronisiert, weil ein Fehler auftrat."_s,
                   u"Rb|0 Bytes kopiert."_s,
                   u"Rb|0 Bytes gelöscht."_s,
                   u"K.|"_s};

        RunStatistics created = none;
        created.FoldersCreated = 2;
        // Created folders turn the colour green from that line on.
        QTest::newRow("folders created: 1038 line green") << deleting << created << 1 << 1 << false << false
            << done + QStringList{
                   examined,
                   u"Fb|0 Dateien gelöscht,"_s,
                   u"Fb|0 Ordner (evtl. mit Dateien darin) gelöscht,"_s,
                   u"Fb|0 Dateien nicht gelöscht, weil ein Fehler auftrat,"_s,
                   u"Fb|0 Ordner (und evtl. Dateien darin) nicht gelöscht, weil ein Fehler auftrat,"_s,
                   u"Gb|2 fehlende Ordner neu erzeugt,"_s,
                   u"Gb|0 Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter Ordner ausgeschaltet war."_s,
                   u"Gb|0 Dateien erfolgreich synchronisiert (0 erzeugt, 0 kopiert),"_s,
                   u"Gb|0 Dateien nicht synchronisiert, weil ein Fehler auftrat."_s,
                   u"Gb|0 Bytes kopiert."_s,
                   u"Gb|0 Bytes gelöscht."_s,
                   u"K.|"_s};

        SyncOptions testDeleting = deleting;
        testDeleting.Test = true;
        RunStatistics wouldDo = none;
        wouldDo.FilesSynced = 7;
        wouldDo.BytesCopied = 5000000000.0;
        wouldDo.BytesDeleted = 1500;
        // A test run reports what would happen, in black bold. The "zu löschen" line appears
        // because Delete is on.
        const QStringList testLines = {u"Kb|7 Dateien/Ordner wären bearbeitet worden."_s,
                                       u"Kb|5.000.000.000 Bytes wären zu kopieren."_s,
                                       u"Kb|1.500 Bytes wären zu löschen."_s};
        QTest::newRow("test run with deletion") << testDeleting << wouldDo << 1 << 1 << false << false
            << done + QStringList{examined} + testLines + QStringList{u"K.|"_s};
        QTest::newRow("test run stopped") << testDeleting << wouldDo << 1 << 0 << false << false
            << cancelled + QStringList{examined} + testLines + QStringList{u"K.|"_s};

        SyncOptions testOnly;
        testOnly.Test = true;
        RunStatistics nothingWould = none;
        // Without Delete there is no byte line for deletion. Since nothing would change, the
        // "identical" line follows.
        QTest::newRow("test run, nothing would change") << testOnly << nothingWould << 1 << 1 << false
            << false << done + QStringList{examined, u"Kb|0 Dateien/Ordner wären bearbeitet worden."_s,
                                           u"Kb|0 Bytes wären zu kopieren."_s, identical, u"K.|"_s};

        RunStatistics manualCopy = none;
        manualCopy.FilesSynced = 1;
        manualCopy.FilesCreated = 1;
        manualCopy.BytesCopied = 12;
        // startRunMode 2 makes this a real summary even though options.Test is set.
        QTest::newRow("manual run: real summary though Test is on") << testOnly << manualCopy << 2 << 2
            << false << false << done + QStringList{
                   examined,
                   u"Kb|0 fehlende Ordner neu erzeugt,"_s,
                   u"Kb|0 Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter Ordner ausgeschaltet war."_s,
                   u"Gb|1 Dateien erfolgreich synchronisiert (1 erzeugt, 0 kopiert),"_s,
                   u"Gb|0 Dateien nicht synchronisiert, weil ein Fehler auftrat."_s,
                   u"Gb|12 Bytes kopiert."_s,
                   u"K.|"_s};

        const QString warning =
            u"Rb|Achtung: Protokoll ist unvollständig, da es zwischendurch abgeschaltet war!"_s;
        // While the protocol is still off, only the red warning and a red empty line are written.
        QTest::newRow("switched off during the run and still off") << real << none << 1 << 1 << true << true
            << QStringList{warning, u"Rb|"_s};
        // Once it is on again, the separator after the warning stays red bold before the normal
        // summary follows.
        QTest::newRow("switched off during the run, on again") << real << none << 1 << 1 << true << false
            << QStringList{warning, u"Rb|"_s, u"Rb|========================================="_s,
                           u"Gb|Fertig"_s, u"Gb|Ende: 05.03.2024 15:09:12"_s, u"Gb|Dauer: 01:02:03"_s,
                           examined} + noActions + QStringList{identical, u"K.|"_s};
        // Off and never interrupted: nothing is written.
        QTest::newRow("protocol off") << real << copied << 1 << 1 << false << true << QStringList();
    }
    void summary()
    {
        QFETCH(SyncOptions, options);
        QFETCH(RunStatistics, stats);
        QFETCH(int, startRunMode);
        QFETCH(int, runModeNow);
        QFETCH(bool, interrupted);
        QFETCH(bool, noProtokoll);
        QFETCH(QStringList, expected);

        RunState state;
        state.RunMode = runModeNow;
        state.StartTime = start;
        state.ProtocolInterrupted = interrupted;
        Protocol protocol;
        RunReport report(protocol, ProtocolSwitch::fixed(false, noProtokoll), german);
        // The end time is passed in, so the duration comes from end minus StartTime.
        report.writeSummary(options, stats, state, startRunMode, end);
        COMPARE_LINES(dump(protocol), expected);
    }

    void switchLines()
    {
        Protocol protocol;
        RunReport report(protocol, ProtocolSwitch::fixed(false, true), german);
        // With the switch off, both notices are still written: the "off" notice in red, followed
        // by three red "...?" lines, then the "on" notice in green.
        report.writeProtocolSwitchedOff();
        report.writeProtocolSwitchedOn();
        COMPARE_LINES(dump(protocol), (QStringList{
            u"Rb|Protokollführung während laufender Synchronisation abgeschaltet!"_s,
            u"Rb|...?"_s, u"Rb|...?"_s, u"Rb|...?"_s,
            u"Gb|Protokollführung während laufender Synchronisation eingeschaltet!"_s}));
    }

    // Totals are rounded to whole bytes and grouped with the locale's separator: 1234.6 becomes
    // "1.235" in German and 1234567 becomes "1,234,567" in US English.
    void byteTotals_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("0") << 0.0 << german << u"0"_s;
        QTest::newRow("999") << 999.0 << german << u"999"_s;
        QTest::newRow("1000") << 1000.0 << german << u"1.000"_s;
        QTest::newRow("beyond 32 bits") << 5000000000.0 << german << u"5.000.000.000"_s;
        QTest::newRow("rounded, no decimals") << 1234.6 << german << u"1.235"_s;
        QTest::newRow("US separator") << 1234567.0 << us << u"1,234,567"_s;
        // 2^53 + 2 is exact in a double and must print without losing its last digits.
        QTest::newRow("2^53 + 2 exact") << 9007199254740994.0 << german << u"9.007.199.254.740.994"_s;
        // Eighteen significant digits are kept: 123456789012345667584 rounds to 123456789012345668
        // followed by zeros.
        QTest::newRow("18 significant digits") << 1.2345678901234567e20 << german
                                               << u"123.456.789.012.345.668.000"_s; // the double is 123456789012345667584
        // Values past 64-bit integers still print as grouped digits, not in exponent form.
        QTest::newRow("beyond 64 bits") << 1e21 << german << u"1.000.000.000.000.000.000.000"_s;
    }
    void byteTotals()
    {
        QFETCH(double, bytes);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(ProtocolFormat::bytes(bytes, locale), expected);
    }

    void datesAndDurations()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(ProtocolFormat::dateTime(start, german), u"05.03.2024 14:07:09"_s);
        // The US time has AM/PM after a (narrow) space, depending on the locale data.
        QVERIFY(ProtocolFormat::dateTime(start, us).startsWith(u"3/5/2024 2:07:09"_s));
        QVERIFY(ProtocolFormat::dateTime(start, us).endsWith(u"PM"_s));
        // Durations are in milliseconds and shown as hh:mm:ss. Partial seconds are dropped (59999
        // → 00:00:59), hours wrap at 24 (25 h → 01:00:00), and negative values show as zero.
        QCOMPARE(ProtocolFormat::duration(0, german), u"00:00:00"_s);
        QCOMPARE(ProtocolFormat::duration(59999, german), u"00:00:59"_s);
        QCOMPARE(ProtocolFormat::duration(25LL * 3600 * 1000, german), u"01:00:00"_s);
        QCOMPARE(ProtocolFormat::duration(-5000, german), u"00:00:00"_s);
    }
};

ORDOVIX_TEST_MAIN(TestRunReport)
#include "tst_runreport.moc"
