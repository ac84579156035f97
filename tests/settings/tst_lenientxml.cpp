/*
 * Tests the settings XML writer and the lenient reader: the writer's exact byte layout, escaping
 * and entity decoding as a round trip, integer and boolean conversion of element text, and how
 * parse copes with broken or unusual markup. The reader hands out elements as int handles, with
 * LenientXmlDocument::None for a missing one. Because child takes None and gives None back,
 * lookups can be chained without a check at each step. Escaping and decoding work on bytes, so
 * text in any encoding passes through.
 */
#include "lenientxmldocument.h"
#include "settingsxmlwriter.h"
#include "testmain.h"

// The byte-level reader and writer of settings files.
class TestLenientXml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writerLayout();
    void escapeAndDecode_data();
    void escapeAndDecode();
    void decodeIsCaseInsensitive();
    void integers_data();
    void integers();
    void booleans_data();
    void booleans();
    void structure_data();
    void structure();
    void firstChildWinsAndTextIsKept();
    void deepNestingDoesNotCrash();
};

// The writer's output is exact: an ISO-8859-1 declaration, CRLF after every line, two blanks per
// nesting level, and leaves on one line. An empty leaf is written as an open and a close tag, not
// self-closed, and < is escaped.
void TestLenientXml::writerLayout()
{
    SettingsXmlWriter writer;
    writer.openElement("Root");
    writer.addLeaf("A", "1");
    writer.openElement("Set");
    writer.addLeaf("B", "x<y");
    writer.addLeaf("Empty", "");
    writer.closeElement();
    writer.closeElement();
    QCOMPARE(writer.bytes(),
             QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                        "<Root>\r\n"
                        "  <A>1</A>\r\n"
                        "  <Set>\r\n"
                        "    <B>x&lt;y</B>\r\n"
                        "    <Empty></Empty>\r\n"
                        "  </Set>\r\n"
                        "</Root>\r\n"));
}

// Every row must survive escape followed by decodeEntities unchanged. & is escaped even inside
// text that already looks like an entity, so "&lt;" becomes "&amp;lt;" and decodes back to "&lt;",
// not "<".
void TestLenientXml::escapeAndDecode_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("plain") << QByteArray("/home/anna/Daten") << QByteArray("/home/anna/Daten");
    QTest::newRow("all five") << QByteArray("a&b<c>d'e\"f") << QByteArray("a&amp;b&lt;c&gt;d&apos;e&quot;f");
    QTest::newRow("entity text itself") << QByteArray("&lt;") << QByteArray("&amp;lt;");
    QTest::newRow("double amp") << QByteArray("&amp;") << QByteArray("&amp;amp;");
    // Bytes above 0x7F are copied as they are; only the & becomes &amp;.
    QTest::newRow("not utf-8") << QByteArray("/tmp/\xE4\xF6\xFC&\xFF") << QByteArray("/tmp/\xE4\xF6\xFC&amp;\xFF");
    QTest::newRow("utf-8 umlauts") << QByteArray("/home/j\xC3\xBCrgen") << QByteArray("/home/j\xC3\xBCrgen");
}

void TestLenientXml::escapeAndDecode()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, escaped);
    QCOMPARE(SettingsXmlWriter::escape(raw), escaped);
    QCOMPARE(LenientXmlDocument::decodeEntities(escaped), raw);
}

void TestLenientXml::decodeIsCaseInsensitive()
{
    // Entity names match in any letter case, so &LT; and &Gt; decode like &lt; and &gt;.
    QCOMPARE(LenientXmlDocument::decodeEntities("&LT;&Gt;&APOS;&quOT;&AMP;"), QByteArray("<>'\"&"));
    // An unknown or unfinished entity stays as it is.
    QCOMPARE(LenientXmlDocument::decodeEntities("a & b &nbsp; &#228; &am"), QByteArray("a & b &nbsp; &#228; &am"));
}

// Rows for toInteger. An optional sign is allowed, with whitespace around the number, within the
// qint32 range: 2147483647 is accepted and 2147483648 is refused. Empty input, a sign alone,
// words, hex, inner blanks, fractions and entities give no value.
void TestLenientXml::integers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << QByteArray("0") << true << 0;
    QTest::newRow("positive") << QByteArray("102") << true << 102;
    QTest::newRow("negative") << QByteArray("-7") << true << -7;
    QTest::newRow("plus") << QByteArray("+3") << true << 3;
    QTest::newRow("blanks and line ends") << QByteArray("\r\n  2 \n") << true << 2;
    QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
    QTest::newRow("overflow") << QByteArray("2147483648") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("sign only") << QByteArray("-") << false << 0;
    QTest::newRow("word") << QByteArray("ja") << false << 0;
    QTest::newRow("hex") << QByteArray("0x10") << false << 0;
    QTest::newRow("inner blank") << QByteArray("1 2") << false << 0;
    QTest::newRow("fraction") << QByteArray("1.0") << false << 0;
    // The text is not entity-decoded before conversion, so "&#49;" is refused.
    QTest::newRow("entity") << QByteArray("&#49;") << false << 0;
}

void TestLenientXml::integers()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // The value is read only in valid rows, since an empty optional has no value to compare.
    const std::optional<qint32> result = LenientXmlDocument::toInteger(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

// A number is on when its low byte is not zero. 256 is 0x100, whose low byte is 0, so it is off;
// 257 is on. -1 has all bits set, so it is on; -256 ends in byte 0x00, so it is off. "true" is not
// a number and gives no value.
void TestLenientXml::booleans_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected"); // -1 invalid, 0 off, 1 on
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("0") << QByteArray("0") << 0;
    QTest::newRow("2") << QByteArray("2") << 1;
    QTest::newRow("256 has low byte 0") << QByteArray("256") << 0;
    QTest::newRow("257") << QByteArray("257") << 1;
    QTest::newRow("-1") << QByteArray("-1") << 1;
    QTest::newRow("-256") << QByteArray("-256") << 0;
    QTest::newRow("true is no number") << QByteArray("true") << -1;
}

void TestLenientXml::booleans()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    const std::optional<bool> result = LenientXmlDocument::toBoolean(text);
    if (expected < 0) {
        QVERIFY(!result);
    } else {
        QVERIFY(result);
        QCOMPARE(int(*result), expected);
    }
}

// Each row holds the markup, whether parse succeeds, the root name (null when there is no root)
// and the text of Root/Set/Leaf.
void TestLenientXml::structure_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("rootName");
    QTest::addColumn<QByteArray>("leafText"); // text of Root/Set/Leaf, "-" if missing

    QTest::newRow("written form") << QByteArray("<?xml version=\"1.0\"?>\r\n<Root>\r\n  <Set>\r\n    <Leaf>v</Leaf>\r\n  </Set>\r\n</Root>\r\n")
                                  << true << QByteArray("Root") << QByteArray("v");
    QTest::newRow("one line") << QByteArray("<Root><Set><Leaf>v</Leaf></Set></Root>") << true << QByteArray("Root") << QByteArray("v");
    QTest::newRow("CR only") << QByteArray("<Root>\r<Set>\r<Leaf>v</Leaf>\r</Set>\r</Root>") << true << QByteArray("Root") << QByteArray("v");
    // Blanks and tabs around a tag name are skipped, in closing tags too.
    QTest::newRow("blanks in tags") << QByteArray("< Root >\n\t< Set\t>\n<Leaf >v</ Leaf>\n</Set>\n</Root>") << true << QByteArray("Root") << QByteArray("v");
    // A closing tag ends the current element without its name being compared, so wrong names still
    // nest as expected.
    QTest::newRow("closing names not checked") << QByteArray("<Root><Set><Leaf>v</Wrong></X></Y>") << true << QByteArray("Root") << QByteArray("v");
    // Elements still open at the end of the input are accepted.
    QTest::newRow("unclosed elements") << QByteArray("<Root><Set><Leaf>v") << true << QByteArray("Root") << QByteArray("v");
    // A doctype and comments are skipped, even a comment that holds text like a tag.
    QTest::newRow("comments and doctype") << QByteArray("<!DOCTYPE x><!-- a <b> c --><Root><!--x--><Set><Leaf>v</Leaf></Set></Root>")
                                          << true << QByteArray("Root") << QByteArray("v");
    // A self-closed Leaf is found, with empty text, after a self-closed sibling.
    QTest::newRow("empty element") << QByteArray("<Root><Set><Other/><Leaf/></Set></Root>") << true << QByteArray("Root") << QByteArray("");
    QTest::newRow("attributes ignored") << QByteArray("<Root a=\"1\"><Set><Leaf>v</Leaf></Set></Root>") << true << QByteArray("Root") << QByteArray("v");
    // A lone & or > inside text is kept as it is.
    QTest::newRow("stray ampersand") << QByteArray("<Root><Set><Leaf>a & b</Leaf></Set></Root>") << true << QByteArray("Root") << QByteArray("a & b");
    QTest::newRow("stray closing bracket") << QByteArray("<Root><Set><Leaf>a > b</Leaf></Set></Root>") << true << QByteArray("Root") << QByteArray("a > b");
    // Input with no element at all, or no input, still parses; the document then has no root.
    QTest::newRow("no root") << QByteArray("<?xml version=\"1.0\"?>\r\njust text") << true << QByteArray() << QByteArray("-");
    QTest::newRow("empty") << QByteArray() << true << QByteArray() << QByteArray("-");
    // In these two rows an unfinished tag or comment makes parse return false, and nothing more is
    // checked.
    QTest::newRow("lt without gt") << QByteArray("<Root><Set><Leaf>a < b</Leaf></Set></Root") << false << QByteArray() << QByteArray("-");
    QTest::newRow("unfinished comment") << QByteArray("<Root><!-- <Set></Set> ></Root>") << false << QByteArray() << QByteArray("-");
}

// The test checks the parse result first, then the root. It looks up Leaf through two chained
// child calls: because child(None, ...) gives None, a missing Set also shows up as a missing Leaf.
void TestLenientXml::structure()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QByteArray, rootName);
    QFETCH(QByteArray, leafText);

    LenientXmlDocument doc;
    QCOMPARE(doc.parse(bytes), valid);
    if (!valid)
        return;
    const int root = doc.root();
    // Only a null rootName means no root; QByteArray() is null, while "" is not.
    if (rootName.isNull()) {
        QCOMPARE(root, LenientXmlDocument::None);
        return;
    }
    QVERIFY(root != LenientXmlDocument::None);
    QCOMPARE(doc.name(root), rootName);
    const int leaf = doc.child(doc.child(root, "Set"), "Leaf");
    // "-" marks a missing leaf, so an empty expected text still requires the leaf to exist.
    if (leafText == "-") {
        QCOMPARE(leaf, LenientXmlDocument::None);
    } else {
        QVERIFY(leaf != LenientXmlDocument::None);
        QCOMPARE(doc.text(leaf), leafText);
    }
}

// When names repeat, child returns the first match, and names are compared case-sensitively. Text
// keeps its blanks and CRLF, and the second Set_0 is never reached.
void TestLenientXml::firstChildWinsAndTextIsKept()
{
    LenientXmlDocument doc;
    QVERIFY(doc.parse("<R><Set_0><A>first</A><a>case</a><A>second</A><B>  two\r\n words </B></Set_0>"
                      "<Set_0><A>other set</A></Set_0></R>"));
    const int set = doc.child(doc.root(), "Set_0");
    QCOMPARE(doc.text(doc.child(set, "A")), QByteArray("first"));
    QCOMPARE(doc.text(doc.child(set, "a")), QByteArray("case"));
    QCOMPARE(doc.text(doc.child(set, "B")), QByteArray("  two\r\n words "));
    QCOMPARE(doc.child(set, "C"), LenientXmlDocument::None);
    QCOMPARE(doc.child(LenientXmlDocument::None, "A"), LenientXmlDocument::None);
}

// Input of 500000 nested opening tags, none closed, must parse without crashing and give the
// outermost a as root.
void TestLenientXml::deepNestingDoesNotCrash()
{
    const QByteArray bytes = QByteArray("<a>").repeated(500000);
    LenientXmlDocument doc;
    QVERIFY(doc.parse(bytes));
    QCOMPARE(doc.name(doc.root()), QByteArray("a"));
}

ORDOVIX_TEST_MAIN(TestLenientXml)
#include "tst_lenientxml.moc"
