/*
 * Checks how Protocol turns added text into coloured, styled lines, and how ProtocolSwitch and
 * EntryLines decide whether anything is written. Each test fills a Protocol through add,
 * setAttributes and setBoldPart, then compares dump() output line by line. In that output, the two
 * letters before '|' are colour and style, and "**" encloses the bold stretch. The prefixes seen
 * here are K, B, R and G for black, blue, red and green, and '.', 'b' and 'u' for plain, bold and
 * bold underlined. The signal test also relies on the order add uses: it sets the bold stretch
 * before emitting lineAdded.
 */
#include "testmain.h"

#include "entrylines.h"
#include "protocol.h"
#include "protocoldump.h"
#include "protocolswitch.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

class TestProtocolModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs one text given to a single add call with the lines that call must produce.
    void lineBreaksMakeLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one line") << u"Fertig"_s << QStringList{u"Fertig"_s};
        // A null text still yields one empty line, not zero lines.
        QTest::newRow("empty text is an empty line") << QString() << QStringList{QString()};
        QTest::newRow("message with a line break")
            << u"Gewähltes Quell- und Zielverzeichnis sind identisch!\nDie Synchronisation ist wird daher abgebrochen."_s
            << QStringList{u"Gewähltes Quell- und Zielverzeichnis sind identisch!"_s,
                           u"Die Synchronisation ist wird daher abgebrochen."_s};
        // "\r\n" counts as one break and a lone '\r' as another, so this text gives three lines,
        // not four.
        QTest::newRow("CRLF and CR") << u"a\r\nb\rc"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // Two breaks in a row keep the empty line between them.
        QTest::newRow("blank line inside") << u"a\n\nb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    }
    void lineBreaksMakeLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        Protocol protocol;
        // Red bold is set once, so every line split from one add carries "Rb|".
        protocol.setAttributes(ProtocolColour::Red, ProtocolStyle::Bold);
        protocol.add(text);
        QStringList expected;
        for (const QString &line : lines)
            expected << u"Rb|"_s + line;
        COMPARE_LINES(dump(protocol), expected);
    }

    // Attributes belong to the protocol, not to a line, so they carry over to later adds and
    // survive clear().
    void attributesStayUntilChangedAndSurviveClear()
    {
        Protocol protocol;
        QCOMPARE(protocol.colour(), ProtocolColour::Black);
        QCOMPARE(protocol.style(), ProtocolStyle::Plain);
        protocol.add(u"a"_s);
        protocol.setColour(ProtocolColour::Blue);
        protocol.add(u"b"_s);
        protocol.setStyle(ProtocolStyle::BoldUnderlined);
        protocol.add(u"c"_s);
        // Start 0 and length 1 mark "d", which dumps as "**d**" with the current Blue
        // bold-underlined attributes.
        protocol.add(u"d"_s, 0, 1);
        COMPARE_LINES(dump(protocol), (QStringList{u"K.|a"_s, u"B.|b"_s, u"Bu|c"_s, u"Bu|**d**"_s}));

        protocol.clear();
        QVERIFY(protocol.isEmpty());
        QCOMPARE(protocol.colour(), ProtocolColour::Blue);
        QCOMPARE(protocol.style(), ProtocolStyle::BoldUnderlined);
        protocol.add(u"e"_s);
        COMPARE_LINES(dump(protocol), QStringList{u"Bu|e"_s});
    }

    // Bold stretches are cut to the line's text rather than rejected.
    void boldPartStaysInsideTheLine()
    {
        Protocol protocol;
        protocol.add(u"abcdef"_s, 4, 10);
        protocol.add(u"abc"_s, -2, 3);
        protocol.add(u"abc"_s, 7, 2);
        // "abcdef" with start 4 and length 10 bolds only "ef". Start -2 with length 3 bolds all of
        // "abc". A start of 7, past the end of "abc", bolds nothing.
        COMPARE_LINES(dump(protocol), (QStringList{u"K.|abcd**ef**"_s, u"K.|**abc**"_s, u"K.|abc"_s}));
        // Marking a stretch later leaves the current attributes alone.
        protocol.setBoldPart(0, 0, 1);
        QCOMPARE(protocol.colour(), ProtocolColour::Black);
        QCOMPARE(protocol.style(), ProtocolStyle::Plain);
        // The new stretch replaces the earlier "ef" stretch instead of adding to it.
        QCOMPARE(dumpLine(protocol.lines().at(0)), u"K.|**a**bcdef"_s);
    }

    // Spies on the three signals: one lineAdded per line, lineChanged only from setBoldPart, and
    // cleared from clear().
    void windowSeesEveryChange()
    {
        Protocol protocol;
        QSignalSpy added(&protocol, &Protocol::lineAdded);
        QSignalSpy changed(&protocol, &Protocol::lineChanged);
        QSignalSpy cleared(&protocol, &Protocol::cleared);
        // A line with a bold stretch arrives with it: the view reads it once.
        qsizetype boldWhenAdded = -1;
        // This lambda runs when lineAdded is emitted, so it sees the bold length as it stood at
        // that moment.
        connect(&protocol, &Protocol::lineAdded, &protocol,
                [&](qsizetype index) { boldWhenAdded = protocol.line(index).boldLength; });
        // The line break makes two lineAdded signals, and "c" then gets index 2.
        protocol.add(u"a\nb"_s);
        protocol.add(u"c"_s, 0, 1);
        QCOMPARE(added.count(), 3);
        QCOMPARE(added.at(2).at(0).value<qsizetype>(), 2);
        QCOMPARE(boldWhenAdded, 1);
        // A bold stretch given to add arrives with lineAdded and raises no lineChanged.
        QCOMPARE(changed.count(), 0);
        protocol.setBoldPart(1, 0, 1);
        QCOMPARE(changed.count(), 1);
        protocol.clear();
        QCOMPARE(cleared.count(), 1);
    }

    void plainTextDropsColoursAndStyles()
    {
        Protocol protocol;
        protocol.setAttributes(ProtocolColour::Green, ProtocolStyle::Bold);
        protocol.add(u"Ok bei    : x"_s, 12, 1);
        protocol.add(QString());
        // The separator follows every line, including the last, and it replaces the colour, style
        // and bold marks. Two lines, the second one empty, give "x\r\n\r\n".
        QCOMPARE(protocol.plainText(u"\r\n"_s), u"Ok bei    : x\r\n\r\n"_s);
        // A protocol with no lines gives an empty string.
        QCOMPARE(Protocol().plainText(), QString());
    }

    // Batch mode always writes. Interactive mode writes only while noProtokoll is false.
    void switchRule_data()
    {
        QTest::addColumn<bool>("batchMode");
        QTest::addColumn<bool>("noProtokoll");
        QTest::addColumn<bool>("written");
        QTest::newRow("interactive, protocol on") << false << false << true;
        QTest::newRow("interactive, protocol off") << false << true << false;
        QTest::newRow("batch, protocol on") << true << false << true;
        QTest::newRow("batch, protocol off") << true << true << true;
    }
    void switchRule()
    {
        QFETCH(bool, batchMode);
        QFETCH(bool, noProtokoll);
        QFETCH(bool, written);
        QCOMPARE(ProtocolSwitch::isOn(batchMode, noProtokoll), written);
        // A switch built by fixed() must give the same answer as the static rule.
        QCOMPARE(ProtocolSwitch::fixed(batchMode, noProtokoll).isOn(), written);
    }

    // The switch is read for every line, so toggling it in the middle of a run
    // takes effect with the next line.
    void switchIsReadForEveryLine()
    {
        Protocol protocol;
        bool noProtokoll = false;
        // The lambda captures noProtokoll by reference, so flipping the local variable changes
        // what the switch reports for the next entry.
        EntryLines lines(protocol, ProtocolSwitch(false, [&] { return noProtokoll; }));
        lines.fileCopied(EntryLines::CreateAction, "/l/a", "/r");
        noProtokoll = true;
        lines.fileCopied(EntryLines::CreateAction, "/l/b", "/r");
        lines.folderDeleted("/r/x");
        noProtokoll = false;
        lines.fileCopied(EntryLines::CreateAction, "/l/c", "/r");
        // Only the entries made while the switch was on remain: "/l/a" and "/l/c". The skipped
        // copy and folder deletion leave no line.
        QCOMPARE(protocol.lineCount(), 2);
        QVERIFY(protocol.lines().at(0).text.endsWith(u"/l/a  in  /r"_s));
        QVERIFY(protocol.lines().at(1).text.endsWith(u"/l/c  in  /r"_s));

        Protocol batchProtocol;
        // In batch mode, a switch whose lambda always reports "off" still lets the line through.
        EntryLines batchLines(batchProtocol, ProtocolSwitch(true, [] { return true; }));
        batchLines.fileCopied(EntryLines::UpdateAction, "/l/a", "/r");
        QCOMPARE(batchProtocol.lineCount(), 1);
    }
};

ORDOVIX_TEST_MAIN(TestProtocolModel)
#include "tst_protocolmodel.moc"
