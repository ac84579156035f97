/*
 * Tests the pieces that decide which files and folders a run takes: wildcard matching, splitting
 * text at delimiters, pattern lists built from semicolon text, and ItemFilter built from
 * SyncOptions. Most slots come in pairs, where a _data table supplies rows and its body fetches
 * the columns and compares. AttributeProbe stands in for the attribute source handed to ItemFilter
 * and counts its calls. This lets the tests check when the attributes are read as well as whether
 * an item passes. setBoxes turns a five-character string into the five attribute boxes of either
 * files or folders.
 */
#include "itemfilter.h"
#include "patternlist.h"
#include "testmain.h"
#include "textsplitter.h"
#include "wildcard.h"

using namespace Qt::StringLiterals;

namespace {

// Counts how often the filter asks for the attributes.
struct AttributeProbe
{
    // The attribute word handed to the filter; an empty optional means the attributes cannot be
    // read, which the tables expect to let the item pass.
    std::optional<quint32> word;
    // Points at a counter owned by the test, so the counter must outlive every probe; copies of
    // the probe all count into the same place.
    int *reads;
    // Const because only the pointee changes, which lets a const probe be passed and still count
    // its reads.
    std::optional<quint32> operator()() const
    {
        ++*reads;
        return word;
    }
};

// Box order is A R H S C, as the table comment says. '1' gives Checked, '0' gives Unchecked and
// any other character gives Grey. boxes must hold at least five characters, because at() is called
// for indices 0 to 4.
void setBoxes(SyncOptions &o, bool folders, const QString &boxes)
{
    // File boxes are the default targets; the boxes of the other kind keep their SyncOptions
    // defaults.
    int *fields[5] = {&o.AttrFiA, &o.AttrFiR, &o.AttrFiH, &o.AttrFiS, &o.AttrFiC};
    if (folders) {
        int *folderFields[5] = {&o.AttrFoA, &o.AttrFoR, &o.AttrFoH, &o.AttrFoS, &o.AttrFoC};
        // Overwrites the five file pointers with folder pointers, so the single loop below writes
        // whichever kind was asked for.
        std::copy(std::begin(folderFields), std::end(folderFields), std::begin(fields));
    }
    for (int i = 0; i < 5; ++i) {
        const QChar c = boxes.at(i);
        *fields[i] = c == u'1' ? SyncOptions::Checked
                   : c == u'0' ? SyncOptions::Unchecked
                               : SyncOptions::Grey;
    }
}

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wildcard_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("expected");
        // Each row gives pattern, name, ignoreCase and the expected result; a star runs over any
        // characters, and a question mark takes exactly one.
        QTest::newRow("*.* with dot") << u"*.*"_s << u"readme.txt"_s << true << true;
        QTest::newRow("*.* without dot") << u"*.*"_s << u"README"_s << true << false;
        QTest::newRow("*.txt case") << u"*.txt"_s << u"Notes.TXT"_s << true << true;
        // The expected false shows that the literal after a star is taken at its first occurrence
        // and must then end the name, so a later ".txt" does not rescue it.
        QTest::newRow("first occurrence only") << u"*.txt"_s << u"a.txt.txt"_s << true << false;
        QTest::newRow("win* prefix") << u"win*"_s << u"Windows"_s << true << true;
        QTest::newRow("win* not inside") << u"win*"_s << u"Sys-Win"_s << true << false;
        QTest::newRow("*temp*") << u"*temp*"_s << u"MyTemp1"_s << true << true;
        QTest::newRow("?? two") << u"??.bat"_s << u"ab.bat"_s << true << true;
        QTest::newRow("?? three") << u"??.bat"_s << u"abc.bat"_s << true << false;
        QTest::newRow("stars collapsed") << u"a**b"_s << u"axxb"_s << true << true;
        // An empty pattern matches only an empty name, while a run of stars matches an empty name
        // as well.
        QTest::newRow("empty pattern, empty name") << QString() << QString() << true << true;
        QTest::newRow("empty pattern, name") << QString() << u"a"_s << true << false;
        QTest::newRow("star, empty name") << u"***"_s << QString() << true << true;
        QTest::newRow("? needs a character") << u"?"_s << QString() << true << false;
        QTest::newRow("literal must end the name") << u"abc"_s << u"abcd"_s << true << false;
        QTest::newRow("literal longer than name") << u"abc"_s << u"ab"_s << true << false;
        // The star matches nothing here and the question mark takes 'a', leaving 'b' over; the
        // false shows the matcher does not go back to let the star take more.
        QTest::newRow("? is not taken later") << u"*?"_s << u"ab"_s << true << false;
        QTest::newRow("case kept without ignoreCase") << u"*.TXT"_s << u"a.txt"_s << false << false;
        QTest::newRow("umlaut folding") << u"*\u00e4rger*"_s << u"\u00c4RGER.doc"_s << true << true;
        // One character folds to one: "?" and the literal runs keep their places.
        QTest::newRow("sharp s under ?") << u"stra?e"_s << u"Stra\u00dfe"_s << true << true;
        // Folding maps one character to one, so the sharp s never becomes "ss" and the lengths of
        // the two names differ.
        QTest::newRow("sharp s is not ss") << u"stra\u00dfe"_s << u"STRASSE"_s << true << false;
        QTest::newRow("capital sharp s") << u"STRA\u1e9eE"_s << u"stra\u00dfe"_s << true << true;
        // The pattern and name characters are surrogate pairs, so case folding and the star must
        // work on whole code points rather than on UTF-16 units.
        QTest::newRow("beyond the BMP") << u"\U00010428*"_s << u"\U00010400x"_s << true << true;
        // Blanks are part of the pattern and are not trimmed, so this pattern needs a name that
        // starts with a blank.
        QTest::newRow("blank belongs to pattern") << u" *.bat"_s << u"run.bat"_s << true << false;
        QTest::newRow("blank matched") << u" *.bat"_s << u" run.bat"_s << true << true;
    }
    void wildcard()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, expected);
        // The static form takes the name first and the pattern second, while the object takes the
        // pattern up front; both must give the same answer.
        QCOMPARE(Wildcard::match(name, pattern, ignoreCase), expected);
        QCOMPARE(Wildcard(pattern, ignoreCase).matches(name), expected);
    }

    void findPattern_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("expected");
        // Positions are one-based and 0 means not found: in "abcabc", "bc" searched from 1 is
        // found at 2, and searched from 3 it is found at 5.
        QTest::newRow("first") << u"abcabc"_s << 1 << u"bc"_s << 2;
        QTest::newRow("from start") << u"abcabc"_s << 3 << u"bc"_s << 5;
        // A question mark in the piece matches any character, so "?c" fits "bc" at position 2.
        QTest::newRow("question mark") << u"abc"_s << 1 << u"?c"_s << 2;
        QTest::newRow("last position") << u"abc"_s << 3 << u"c"_s << 3;
        // A match at 3 would need a fourth character for the question mark, which "abc" lacks, so
        // the result is 0.
        QTest::newRow("would reach past end") << u"abc"_s << 3 << u"c?"_s << 0;
        QTest::newRow("start past end") << u"abc"_s << 4 << u"c"_s << 0;
        QTest::newRow("piece longer than name") << u"ab"_s << 1 << u"abc"_s << 0;
    }
    void findPattern()
    {
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(QString, piece);
        // The int cast makes the result's type agree with the int column that QTEST compares it
        // against.
        QTEST(int(Wildcard::findPattern(name, start, piece)), "expected");
    }

    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiters");
        QTest::addColumn<bool>("skipEmpty");
        QTest::addColumn<QStringList>("expected");
        const QString semi = u";"_s;
        // The return value must equal the number of pieces, and the pieces replace the list's
        // former contents.
        QTest::newRow("plain") << u"a;b"_s << semi << true << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("inner empty kept") << u"a;;b"_s << semi << false << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("inner empty skipped") << u"a;;b"_s << semi << true << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("trailing kept") << u"a;"_s << semi << false << QStringList{u"a"_s, QString()};
        QTest::newRow("trailing skipped") << u"a;"_s << semi << true << QStringList{u"a"_s};
        QTest::newRow("leading kept") << u";a"_s << semi << false << QStringList{QString(), u"a"_s};
        QTest::newRow("only delimiter kept") << semi << semi << false << QStringList{QString(), QString()};
        QTest::newRow("only delimiter skipped") << semi << semi << true << QStringList{};
        // Each delimiter ends a piece, so two leading stars give two empty pieces before "x";
        // skipEmpty false keeps them.
        QTest::newRow("leading doubled star") << u"**x"_s << u"*"_s << false << QStringList{QString(), QString(), u"x"_s};
        QTest::newRow("trailing doubled star") << u"win**"_s << u"*"_s << false << QStringList{u"win"_s, QString(), QString()};
        QTest::newRow("blanks kept") << u" a ; b"_s << semi << true << QStringList{u" a "_s, u" b"_s};
        // With no delimiter characters the whole text comes back as one piece.
        QTest::newRow("no delimiters") << u"a;b"_s << QString() << false << QStringList{u"a;b"_s};
        QTest::newRow("several delimiters") << u"a,b;c"_s << u",;"_s << true << QStringList{u"a"_s, u"b"_s, u"c"_s};
        const QString text = u"ab-12 \u00e4c"_s;
        QTest::newRow("code 1: non-alphanumeric") << text << QString(QChar(1)) << true << QStringList{u"ab"_s, u"12"_s, u"\u00e4c"_s};
        QTest::newRow("code 2: non-letter") << text << QString(QChar(2)) << false << QStringList{u"ab"_s, QString(), QString(), QString(), u"\u00e4c"_s};
        // Code 3 splits at alphanumerics, and the umlaut counts as one, so only the "-" and the "
        // " between them survive.
        QTest::newRow("code 3: alphanumeric") << text << QString(QChar(3)) << true << QStringList{u"-"_s, u" "_s};
        QTest::newRow("code 4: letter") << text << QString(QChar(4)) << true << QStringList{u"-12 "_s};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiters);
        QFETCH(bool, skipEmpty);
        QFETCH(QStringList, expected);
        // The list starts non-empty to show that split replaces its contents instead of appending.
        QStringList list{u"old"_s};
        QCOMPARE(TextSplitter::split(text, delimiters, list, skipEmpty), expected.size());
        QCOMPARE(list, expected);
    }

    void splitEmptyTextLeavesList()
    {
        QStringList list{u"old"_s};
        // Empty text returns 0 and leaves the list untouched, whereas text of a single delimiter
        // yields two empty pieces.
        QCOMPARE(TextSplitter::split(QString(), u";"_s, list, false), 0);
        QCOMPARE(list, QStringList{u"old"_s});
    }

    void patternList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Patterns are lower-cased when the list is built, which is what lets the filter compare
        // them without regard to case.
        QTest::newRow("lower-cased") << u"*.EXE;*.Bat"_s << QStringList{u"*.exe"_s, u"*.bat"_s};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("semicolons only") << u";;"_s << QStringList{};
        // Empty pieces from leading, doubled or trailing semicolons are dropped.
        QTest::newRow("empty pieces dropped") << u";a;;b;"_s << QStringList{u"a"_s, u"b"_s};
        // The piece after "; " keeps its blank, which the name filter rows below rely on.
        QTest::newRow("not trimmed") << u"*.exe; *.bat"_s << QStringList{u"*.exe"_s, u" *.bat"_s};
        // Lower-casing is one character for one: the sharp s stays as it is and does not become
        // "ss".
        QTest::newRow("one character for one") << u"STRA\u00dfE;\u00c4*"_s << QStringList{u"stra\u00dfe"_s, u"\u00e4*"_s};
    }
    void patternList()
    {
        QFETCH(QString, text);
        QTEST(PatternList(text).patterns(), "expected");
    }

    // The name filters through the whole file and folder filter.
    void nameFilters_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QString>("onlyText");
        QTest::addColumn<bool>("onlyOn");
        QTest::addColumn<QString>("notText");
        QTest::addColumn<bool>("notOn");
        QTest::addColumn<bool>("deep");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<bool>("expected");
        const QString none;
        // With the only box on, these two rows expect both names to fail the two-pattern list.
        // Read from the table, a name passes the only list only when every pattern matches it. The
        // not list, in contrast, rejects a name on any single match.
        QTest::newRow("only both patterns: exe") << false << u"*.exe;*.bat"_s << true << none << false << false << QByteArray("setup.exe") << true << false;
        QTest::newRow("only both patterns: bat") << false << u"*.exe;*.bat"_s << true << none << false << false << QByteArray("run.bat") << true << false;
        QTest::newRow("only exe: exe") << false << u"*.exe"_s << true << none << false << false << QByteArray("setup.exe") << true << true;
        QTest::newRow("only exe: bat") << false << u"*.exe"_s << true << none << false << false << QByteArray("run.bat") << true << false;
        QTest::newRow("not list: first") << false << none << false << u"*.tmp;*.bak"_s << true << false << QByteArray("a.tmp") << true << false;
        QTest::newRow("not list: second") << false << none << false << u"*.tmp;*.bak"_s << true << false << QByteArray("a.bak") << true << false;
        QTest::newRow("not list: neither") << false << none << false << u"*.tmp;*.bak"_s << true << false << QByteArray("a.txt") << true << true;
        // With the box off, the pattern text is ignored entirely.
        QTest::newRow("only box off") << false << u"*.exe"_s << false << none << false << true << QByteArray("run.bat") << true << true;
        QTest::newRow("not box off") << false << none << false << u"*"_s << false << true << QByteArray("run.bat") << true << true;
        QTest::newRow("only empty text") << false << none << true << none << false << true << QByteArray("run.bat") << true << true;
        // A lone semicolon yields no patterns, so both lists are empty and every name passes, even
        // with both boxes on.
        QTest::newRow("only semicolon") << false << u";"_s << true << u";"_s << true << true << QByteArray("run.bat") << true << true;
        QTest::newRow("leading blank: plain name") << false << u" *.bat"_s << true << none << false << false << QByteArray("run.bat") << true << false;
        QTest::newRow("leading blank: blank name") << false << u" *.bat"_s << true << none << false << false << QByteArray(" run.bat") << true << true;
        // The second not pattern starts with a blank, so it does not exclude "run.bat".
        QTest::newRow("not list leading blank") << false << none << false << u"*.exe; *.bat"_s << true << false << QByteArray("run.bat") << true << true;
        // Depth off with topLevel false: neither list applies below the top level, so a name on
        // the not list still passes.
        QTest::newRow("depth off, level 2") << false << u"*.exe"_s << true << u"*.bat"_s << true << false << QByteArray("run.bat") << false << true;
        QTest::newRow("depth on, level 2") << false << u"*.exe"_s << true << none << false << true << QByteArray("run.bat") << false << false;
        QTest::newRow("not depth on, level 2") << false << none << false << u"*.bat"_s << true << true << QByteArray("run.bat") << false << false;
        QTest::newRow("case: pattern upper") << false << u"*.TXT"_s << true << none << false << false << QByteArray("a.txt") << true << true;
        QTest::newRow("case: name upper") << false << u"*.txt"_s << true << none << false << false << QByteArray("A.TXT") << true << true;
        // Names arrive as UTF-8 bytes and are decoded before folding, so the pattern's lower-case
        // umlaut matches the name's upper-case one.
        QTest::newRow("umlaut case") << false << u"\u00e4*"_s << true << none << false << false << QByteArray("\xc3\x84rger.txt") << true << true;
        // A name that is not valid UTF-8 can still match. The star runs over the byte that cannot
        // be decoded, and the question mark two rows down takes it as one character.
        QTest::newRow("not UTF-8, only") << false << u"*.txt"_s << true << none << false << false << QByteArray("\xe4rger.txt") << true << true;
        QTest::newRow("not UTF-8, not") << false << none << false << u"*.txt"_s << true << false << QByteArray("\xe4rger.txt") << true << false;
        QTest::newRow("not UTF-8, question mark") << false << u"?rger.txt"_s << true << none << false << false << QByteArray("\xe4rger.txt") << true << true;
        // Only the last path component is matched, so a folder named like the pattern earlier in
        // the path does not help.
        QTest::newRow("last path component") << false << u"*.exe"_s << true << none << false << false << QByteArray("/src/tools.exe/readme") << true << false;
        QTest::newRow("path, file matches") << false << u"*.exe"_s << true << none << false << false << QByteArray("/src/tools/setup.exe") << true << true;
        QTest::newRow("folder only") << true << u"src*"_s << true << none << false << false << QByteArray("/home/u/SRC-old") << true << true;
        QTest::newRow("folder only rejects") << true << u"src*"_s << true << none << false << false << QByteArray("docs") << true << false;
        // Deep on, so the not list applies at level 2, and "cache" matches "Cache" regardless of
        // case. "caches" passes because the literal must end the name.
        QTest::newRow("folder not") << true << none << false << u"tmp*;cache"_s << true << true << QByteArray("Cache") << false << false;
        QTest::newRow("folder not, other") << true << none << false << u"tmp*;cache"_s << true << true << QByteArray("caches") << false << true;
    }
    void nameFilters()
    {
        QFETCH(bool, folders);
        QFETCH(QString, onlyText);
        QFETCH(bool, onlyOn);
        QFETCH(QString, notText);
        QFETCH(bool, notOn);
        QFETCH(bool, deep);
        QFETCH(QByteArray, name);
        QFETCH(bool, topLevel);
        QFETCH(bool, expected);

        // The ternaries pick the file or the folder fields, so one table drives both kinds; deep
        // sets both the only and the not depth flags.
        SyncOptions o;
        (folders ? o.FilterFolder : o.FilterFile) = onlyText;
        (folders ? o.FilterFolderOn : o.FilterFileOn) = onlyOn;
        (folders ? o.FilterFolderAll : o.FilterFileAll) = deep;
        (folders ? o.NonfilterFolder : o.NonfilterFile) = notText;
        (folders ? o.NonfilterFolderOn : o.NonfilterFileOn) = notOn;
        (folders ? o.NonfilterFolderAll : o.NonfilterFileAll) = deep;
        const ItemFilter filter(o);

        int reads = 0;
        // An attribute word is supplied even though every box is grey, so any read would show up
        // in the counter.
        const AttributeProbe attrs{0x20u, &reads};
        if (folders) {
            QCOMPARE(filter.passesFolder(name, topLevel, attrs), expected);
            // A folder filter never touches files.
            QVERIFY(filter.passesFile(name, topLevel, attrs));
        } else {
            QCOMPARE(filter.passesFile(name, topLevel, attrs), expected);
            QVERIFY(filter.passesFolder(name, topLevel, attrs));
        }
        // With every attribute box grey the attributes are never read.
        QCOMPARE(reads, 0);
    }

    void attributeFilter_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QString>("boxes"); // A R H S C: 1 checked, 0 unchecked, . grey
        QTest::addColumn<bool>("deep");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<qint64>("attributes"); // -1: cannot be read
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("reads");
        // Each row sets the boxes, depth and level, gives an attribute word or -1, and states the
        // expected result and the number of reads. A checked box needs its bit set and an
        // unchecked box needs it clear; several boxes must all hold.
        QTest::newRow("A checked, set") << false << u"1...."_s << false << true << qint64(0x21) << true << 1;
        QTest::newRow("A checked, clear") << false << u"1...."_s << false << true << qint64(0x01) << false << 1;
        QTest::newRow("A unchecked, set") << false << u"0...."_s << false << true << qint64(0x20) << false << 1;
        QTest::newRow("A unchecked, clear") << false << u"0...."_s << false << true << qint64(0x06) << true << 1;
        QTest::newRow("R checked H unchecked, pass") << false << u".10.."_s << false << true << qint64(0x01) << true << 1;
        QTest::newRow("R checked H unchecked, hidden") << false << u".10.."_s << false << true << qint64(0x03) << false << 1;
        QTest::newRow("S checked") << false << u"...1."_s << false << true << qint64(0x04) << true << 1;
        QTest::newRow("C checked, not compressed") << false << u"....1"_s << false << true << qint64(0x20) << false << 1;
        QTest::newRow("C checked, compressed") << false << u"....1"_s << false << true << qint64(0x800) << true << 1;
        // Unreadable attributes let the item pass, but the source is still asked once.
        QTest::newRow("unreadable passes") << false << u"1...."_s << false << true << qint64(-1) << true << 1;
        QTest::newRow("all grey: not read") << false << u"....."_s << true << true << qint64(0) << true << 0;
        // Depth off below the top level: the boxes do not apply, so the item passes without a
        // read, even with a word of 0.
        QTest::newRow("depth off, level 2: not read") << false << u"1...."_s << false << false << qint64(0) << true << 0;
        // With depth on the same box applies at level 2, where a word of 0 fails the checked box
        // after one read.
        QTest::newRow("depth on, level 2") << false << u"1...."_s << true << false << qint64(0) << false << 1;
        // The folder rows show that the value the folder carries by itself does not satisfy a
        // checked A box.
        QTest::newRow("folder A checked") << true << u"1...."_s << false << true << qint64(0x10) << false << 1;
        QTest::newRow("folder A checked, set") << true << u"1...."_s << false << true << qint64(0x30) << true << 1;
        QTest::newRow("folder depth on") << true << u"..0.."_s << true << false << qint64(0x12) << false << 1;
    }
    void attributeFilter()
    {
        QFETCH(bool, folders);
        QFETCH(QString, boxes);
        QFETCH(bool, deep);
        QFETCH(bool, topLevel);
        QFETCH(qint64, attributes);
        QFETCH(bool, expected);

        SyncOptions o;
        setBoxes(o, folders, boxes);
        (folders ? o.AttrFoAll : o.AttrFiAll) = deep;
        const ItemFilter filter(o);

        int reads = 0;
        std::optional<quint32> word;
        // The -1 in the table becomes an empty optional, which the probe returns as unreadable
        // attributes.
        if (attributes >= 0)
            word = quint32(attributes);
        const AttributeProbe probe{word, &reads};
        const QByteArray name("item");
        QCOMPARE(folders ? filter.passesFolder(name, topLevel, probe)
                         : filter.passesFile(name, topLevel, probe),
                 expected);
        QTEST(reads, "reads");
        // The other kind's boxes stay grey: it passes without a look at the attributes.
        reads = 0;
        QVERIFY(folders ? filter.passesFile(name, topLevel, probe)
                        : filter.passesFolder(name, topLevel, probe));
        QCOMPARE(reads, 0);
    }

    // The name and attribute filters act together: an item must pass both, and each of the three
    // calls changes only one input.
    void attributesAndNamesTogether()
    {
        SyncOptions o;
        o.AttrFiA = SyncOptions::Checked;
        o.FilterFile = u"*.doc"_s;
        o.FilterFileOn = true;
        const ItemFilter filter(o);
        int reads = 0;
        QVERIFY(filter.passesFile("a.doc", true, AttributeProbe{0x20u, &reads}));
        QVERIFY(!filter.passesFile("a.doc", true, AttributeProbe{0x00u, &reads}));
        QVERIFY(!filter.passesFile("a.txt", true, AttributeProbe{0x20u, &reads}));
        // A std::function works as attribute source as well.
        const std::function<std::optional<quint32>()> unreadable = [] { return std::nullopt; };
        // Unreadable attributes pass, so with a matching name the file passes; the call also shows
        // that a std::function is accepted as the attribute source, like the probe.
        QVERIFY(filter.passesFile("b.doc", true, unreadable));
    }

    void noFilterOnDefaults()
    {
        // Default SyncOptions filter nothing at any depth, and they leave the file pattern list
        // empty.
        const ItemFilter filter{SyncOptions()};
        for (bool top : {true, false}) {
            QVERIFY(!filter.filtersFiles(top));
            QVERIFY(!filter.filtersFolders(top));
        }
        QVERIFY(filter.filterFilePatterns().isEmpty());
    }
};

ORDOVIX_TEST_MAIN(TestFilters)
#include "tst_filters.moc"
