/*
 * Checks the exact text that EntryLines writes into a Protocol for each kind of entry event. A
 * table names the method to call, and writeLine turns that name into the call. Each row's result
 * is read back through dump and compared. The same call is then repeated on a protocol that is
 * switched off, which must stay empty. Further tests check that paths line up in one column across
 * outcomes and actions, that each copy line names its own target folder, and how entry lines treat
 * the colour and style left behind by a RunReport line on the same protocol.
 */
#include "testmain.h"

#include "entrylines.h"
#include "protocoldump.h"
#include "runreport.h"

using namespace Qt::StringLiterals;

namespace {

// Calls the entry-line function named `kind`.
void writeLine(EntryLines &lines, const QString &kind, int action, const QByteArray &path,
               const QByteArray &target, const QString &reason)
{
    // Each kind maps to one EntryLines method, and arguments that method does not take are
    // dropped: target only reaches the two copy methods, and reason only the failure and
    // passed-over methods. An unknown kind records a test failure through QFAIL.
    if (kind == u"fileCopyTest") lines.fileCopyTest(action, path, target);
    else if (kind == u"fileCopied") lines.fileCopied(action, path, target);
    else if (kind == u"fileCopyFailed") lines.fileCopyFailed(action, path, reason);
    else if (kind == u"targetDiskFull") lines.targetDiskFull();
    else if (kind == u"folderCreateTest") lines.folderCreateTest(path);
    else if (kind == u"folderCreated") lines.folderCreated(path);
    else if (kind == u"folderCreateFailed") lines.folderCreateFailed(path, reason);
    else if (kind == u"folderCreateRefused") lines.folderCreateRefused(path);
    else if (kind == u"fileDeleteTest") lines.fileDeleteTest(path);
    else if (kind == u"fileDeleted") lines.fileDeleted(path);
    else if (kind == u"fileDeleteFailed") lines.fileDeleteFailed(path, reason);
    else if (kind == u"folderDeleteTest") lines.folderDeleteTest(path);
    else if (kind == u"folderDeleted") lines.folderDeleted(path);
    else if (kind == u"folderDeleteFailed") lines.folderDeleteFailed(path, reason);
    else if (kind == u"entryPassedOver") lines.entryPassedOver(path, reason);
    else QFAIL("unknown kind");
}

} // namespace

class TestEntryLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");

        // CreateAction and UpdateAction choose the verb, Erzeuge for the rows named missing and
        // Aktualisiere for those named older. Both are padded so the path after them starts in the
        // same column.
        const int create = EntryLines::CreateAction;
        const int update = EntryLines::UpdateAction;
        const QByteArray src = "/home/u/Quelle/Brief.txt";
        const QByteArray dst = "/media/stick/Quelle";

        // Test-run copy lines carry no outcome prefix. They hold only the verb, the source path
        // with its last name marked, two blanks, in, two blanks and the target folder.
        QTest::newRow("copy, test run, missing") << u"fileCopyTest"_s << create << src << dst << QString()
            << u"K.|Erzeuge      /home/u/Quelle/**Brief.txt**  in  /media/stick/Quelle"_s;
        QTest::newRow("copy, test run, older") << u"fileCopyTest"_s << update << src << dst << QString()
            << u"K.|Aktualisiere /home/u/Quelle/**Brief.txt**  in  /media/stick/Quelle"_s;
        QTest::newRow("copied, missing") << u"fileCopied"_s << create << src << dst << QString()
            << u"G.|Ok bei    : Erzeuge      /home/u/Quelle/**Brief.txt**  in  /media/stick/Quelle"_s;
        // A target of / still gets the in-part, and nothing is stripped from it.
        QTest::newRow("copied into the root") << u"fileCopied"_s << update << src << QByteArray("/")
            << QString() << u"G.|Ok bei    : Aktualisiere /home/u/Quelle/**Brief.txt**  in  /"_s;
        // The reason is trimmed of its leading blanks and trailing newline before it is put in
        // parentheses. Failed copy lines have no in-part, since fileCopyFailed takes no target.
        QTest::newRow("copy failed, system reason trimmed") << u"fileCopyFailed"_s << create << src
            << QByteArray() << u"  Keine Berechtigung\n"_s
            << u"R.|Fehler bei: Erzeuge      /home/u/Quelle/**Brief.txt** (Keine Berechtigung)"_s;
        QTest::newRow("copy failed, folder in the way") << u"fileCopyFailed"_s << update << src
            << QByteArray() << u"Am Ziel existiert bereits ein Ordner mit diesem Namen"_s
            << u"R.|Fehler bei: Aktualisiere /home/u/Quelle/**Brief.txt** (Am Ziel existiert bereits ein Ordner mit diesem Namen)"_s;
        // targetDiskFull takes no arguments, so the other columns of this row are not used.
        QTest::newRow("disk full") << u"targetDiskFull"_s << 0 << QByteArray() << QByteArray() << QString()
            << u"R.|Zieldatenträger voll, Synchronisationsvorgang abgebrochen!"_s;

        // Folder test-run lines end in a slash and, unlike file copy test lines, mark no name.
        QTest::newRow("folder, test run") << u"folderCreateTest"_s << 0 << QByteArray("/r/Neu")
            << QByteArray() << QString() << u"K.|Erzeuge      /r/Neu/"_s;
        QTest::newRow("folder created") << u"folderCreated"_s << 0 << QByteArray("/r/Neu") << QByteArray()
            << QString() << u"G.|Ok bei    : Erzeuge      /r/**Neu**/"_s;
        // For / the last name is empty, so no marks appear and the slash is not doubled.
        QTest::newRow("root folder: no name to mark") << u"folderCreated"_s << 0 << QByteArray("/")
            << QByteArray() << QString() << u"G.|Ok bei    : Erzeuge      /"_s;
        QTest::newRow("folder creation failed") << u"folderCreateFailed"_s << 0 << QByteArray("/r/Neu")
            << QByteArray() << u"An Ziel existiert bereits eine Datei mit diesem Namen"_s
            << u"R.|Fehler bei: Erzeuge      /r/**Neu**/ (An Ziel existiert bereits eine Datei mit diesem Namen)"_s;
        QTest::newRow("folder creation refused") << u"folderCreateRefused"_s << 0 << QByteArray("/r/Neu")
            << QByteArray() << QString() << u"R.|Verzicht auf Anlegen von: /r/**Neu**/"_s;

        QTest::newRow("file deletion, test run") << u"fileDeleteTest"_s << 0 << QByteArray("/r/alt.txt")
            << QByteArray() << QString() << u"K.|Lösche       /r/**alt.txt**"_s;
        QTest::newRow("file deleted") << u"fileDeleted"_s << 0 << QByteArray("/r/alt.txt") << QByteArray()
            << QString() << u"F.|Ok bei    : Lösche       /r/**alt.txt**"_s;
        // Without a reason the parentheses are left out entirely; the next row shows them with
        // one.
        QTest::newRow("file deletion failed") << u"fileDeleteFailed"_s << 0 << QByteArray("/r/alt.txt")
            << QByteArray() << QString() << u"R.|Fehler bei: Lösche       /r/**alt.txt**"_s;
        QTest::newRow("file deletion failed, with reason") << u"fileDeleteFailed"_s << 0
            << QByteArray("/r/alt.txt") << QByteArray() << u"Keine Berechtigung"_s
            << u"R.|Fehler bei: Lösche       /r/**alt.txt** (Keine Berechtigung)"_s;
        QTest::newRow("folder deletion, test run") << u"folderDeleteTest"_s << 0 << QByteArray("/r/Alt")
            << QByteArray() << QString() << u"K.|Lösche       /r/Alt/"_s;
        QTest::newRow("folder deleted") << u"folderDeleted"_s << 0 << QByteArray("/r/Alt") << QByteArray()
            << QString() << u"F.|Ok bei    : Lösche       /r/**Alt**/"_s;
        QTest::newRow("folder deletion failed") << u"folderDeleteFailed"_s << 0 << QByteArray("/r/Alt")
            << QByteArray() << QString() << u"R.|Fehler bei: Lösche       /r/**Alt**/"_s;
        // The verb field is blank here, yet the path still starts in the same column as on the
        // other result lines.
        QTest::newRow("special file passed over") << u"entryPassedOver"_s << 0 << QByteArray("/l/pipe")
            << QByteArray() << u"Keine reguläre Datei"_s
            << u"R.|Fehler bei:              /l/**pipe** (Keine reguläre Datei)"_s;

        // Umlauts in the path bytes are decoded as UTF-8 and kept in both the source and the
        // target.
        QTest::newRow("umlauts") << u"fileCopied"_s << create << QByteArray("/home/jörg/Übersicht.ods")
            << QByteArray("/mnt/Größe") << QString()
            << u"G.|Ok bei    : Erzeuge      /home/jörg/**Übersicht.ods**  in  /mnt/Größe"_s;
        // The lone byte 0xE9 is not valid UTF-8 and comes out as one replacement character U+FFFD
        // in place of the bad byte.
        QTest::newRow("name not valid UTF-8") << u"fileDeleted"_s << 0 << QByteArray("/r/caf\xe9.txt")
            << QByteArray() << QString() << u"F.|Ok bei    : Lösche       /r/**caf\uFFFD.txt**"_s;
        // A line feed, carriage return or delete character is replaced by U+FFFD, whether it sits
        // in a source folder, a name or the target, so in these rows each entry stays on one
        // protocol line.
        QTest::newRow("line break in a name") << u"folderDeleted"_s << 0 << QByteArray("/r/a\nb")
            << QByteArray() << QString() << u"F.|Ok bei    : Lösche       /r/**a\uFFFDb**/"_s;
        QTest::newRow("line break in a copied name") << u"fileCopied"_s << update << QByteArray("/l/a\nb/c\rd")
            << QByteArray("/r") << QString() << u"G.|Ok bei    : Aktualisiere /l/a\uFFFDb/**c\uFFFDd**  in  /r"_s;
        QTest::newRow("delete character in a folder") << u"fileCopied"_s << create << QByteArray("/l/x")
            << QByteArray("/r/a\x7f") << QString() << u"G.|Ok bei    : Erzeuge      /l/**x**  in  /r/a\uFFFD"_s;
    }
    void lines()
    {
        QFETCH(QString, kind);
        QFETCH(int, action);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, target);
        QFETCH(QString, reason);
        QFETCH(QString, expected);

        // Each row starts with a fresh protocol, so the dump holds exactly the one expected line.
        Protocol protocol;
        // Both flags false stands for the protocol switched on; the silent case below sets the
        // second flag instead.
        EntryLines lines(protocol, ProtocolSwitch::fixed(false, false));
        writeLine(lines, kind, action, path, target, reason);
        COMPARE_LINES(dump(protocol), QStringList{expected});
        // Even coloured lines leave the protocol black and plain afterwards, so a later line that
        // sets no attributes is not tinted.
        QCOMPARE(protocol.colour(), ProtocolColour::Black);
        QCOMPARE(protocol.style(), ProtocolStyle::Plain);

        // With the protocol off nothing is written.
        Protocol off;
        EntryLines silent(off, ProtocolSwitch::fixed(false, true));
        writeLine(silent, kind, action, path, target, reason);
        QVERIFY(off.isEmpty());
    }

    // Paths of consecutive lines start in one column whatever the outcome and action.
    void pathsStartInOneColumn()
    {
        // On result lines, Ok bei    : and Fehler bei: are both 12 characters. Erzeuge plus six
        // blanks and Aktualisiere plus one blank are both 13, giving column 25. The passed-over
        // line pads its empty verb field to the same width.
        Protocol protocol;
        EntryLines lines(protocol, ProtocolSwitch::fixed(false, false));
        lines.fileCopied(EntryLines::CreateAction, "/x/a", "/y");
        lines.fileCopied(EntryLines::UpdateAction, "/x/b", "/y");
        lines.fileCopyFailed(EntryLines::CreateAction, "/x/c", u"E"_s);
        lines.fileCopyFailed(EntryLines::UpdateAction, "/x/d", u"E"_s);
        lines.folderCreated("/x/e");
        lines.folderCreateFailed("/x/f", u"E"_s);
        lines.fileDeleted("/x/g");
        lines.fileDeleteFailed("/x/h");
        lines.folderDeleted("/x/i");
        lines.folderDeleteFailed("/x/j");
        lines.entryPassedOver("/x/k", u"E"_s);
        for (const ProtocolLine &line : protocol.lines())
            QCOMPARE(line.text.indexOf(u"/x/"_s), 25);

        // Test-run lines have no outcome prefix, so the path starts right after the 13-character
        // verb field.
        Protocol test;
        EntryLines testLines(test, ProtocolSwitch::fixed(false, false));
        testLines.fileCopyTest(EntryLines::CreateAction, "/x/a", "/y");
        testLines.fileCopyTest(EntryLines::UpdateAction, "/x/b", "/y");
        testLines.folderCreateTest("/x/c");
        testLines.fileDeleteTest("/x/d");
        testLines.folderDeleteTest("/x/e");
        for (const ProtocolLine &line : test.lines())
            QCOMPARE(line.text.indexOf(u"/x/"_s), 13);
    }

    // Copy lines one after another name each its own folder.
    void eachCopyLineNamesItsFolder()
    {
        // The target folder is written on every copy line, even when it repeats or changes back,
        // and a test-run line between result lines names its own folder too.
        Protocol protocol;
        EntryLines lines(protocol, ProtocolSwitch::fixed(false, false));
        lines.fileCopied(EntryLines::CreateAction, "/x/a", "/y");
        lines.fileCopied(EntryLines::CreateAction, "/x/b", "/z");
        lines.fileCopyTest(EntryLines::CreateAction, "/x/c", "/z/ü");
        lines.fileCopied(EntryLines::UpdateAction, "/x/d", "/y");
        COMPARE_LINES(dump(protocol), (QStringList{
            u"G.|Ok bei    : Erzeuge      /x/**a**  in  /y"_s,
            u"G.|Ok bei    : Erzeuge      /x/**b**  in  /z"_s,
            u"K.|Erzeuge      /x/**c**  in  /z/ü"_s,
            u"G.|Ok bei    : Aktualisiere /x/**d**  in  /y"_s}));
    }

    // Test-run lines take the current attributes as they are; coloured lines set
    // their colour and go back to black, leaving the style alone.
    void currentAttributesAfterTheSwitchLines()
    {
        // RunReport and EntryLines share one protocol, so the entry lines see the attributes that
        // the switched-on notice leaves behind.
        Protocol protocol;
        RunReport report(protocol, ProtocolSwitch::fixed(false, false));
        EntryLines lines(protocol, ProtocolSwitch::fixed(false, false));
        report.writeProtocolSwitchedOn();
        // The two letters before the bar follow the attributes in force. The test-run copy line
        // repeats the notice's pair, and the failed copy line changes only the first letter. The
        // folder test line then shows the colour the failed line fell back to, with the notice's
        // style letter still in place.
        lines.fileCopyTest(EntryLines::CreateAction, "/l/a", "/r");
        lines.fileCopyFailed(EntryLines::CreateAction, "/l/b", u"E"_s);
        lines.folderCreateTest("/r/c");
        COMPARE_LINES(dump(protocol), (QStringList{
            u"Gb|Protokollführung während laufender Synchronisation eingeschaltet!"_s,
            u"Gb|Erzeuge      /l/**a**  in  /r"_s,
            u"Rb|Fehler bei: Erzeuge      /l/**b** (E)"_s,
            u"Kb|Erzeuge      /r/c/"_s}));
    }
};

ORDOVIX_TEST_MAIN(TestEntryLines)
#include "tst_entrylines.moc"
