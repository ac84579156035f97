/*
 * Pins the texts that MessageTable::text gives for numeric ids and how MessageTable::format fills
 * a text's "%s" placeholder. The data rows cover padding blanks, umlauts, embedded line breaks, a
 * quoted placeholder and ids that give an empty string, both below the range and inside it.
 * noStrayEscapes walks ids 1000 to 1107 and rejects backslashes and carriage returns in any of
 * them.
 */
#include "messagetable.h"
#include "testmain.h"

using namespace Qt::StringLiterals;

class TestMessageTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caption") << 1000 << u"Ordovix"_s;
        // The trailing blanks belong to the text: "Ok bei    : " and "Fehler bei: " are both 12
        // characters, so the two protocol prefixes line up.
        QTest::newRow("ok padding") << 1018 << u"Ok bei    : "_s;
        QTest::newRow("error prefix") << 1017 << u"Fehler bei: "_s;
        // "Erzeuge      " and "Aktualisiere " are both 13 characters wide, as is the delete text
        // in the next row.
        QTest::newRow("create padding") << 1024 << u"Erzeuge      "_s;
        QTest::newRow("update padding") << 1025 << u"Aktualisiere "_s;
        QTest::newRow("delete umlaut and padding") << 1059 << u"L\u00f6sche       "_s;
        QTest::newRow("leading blank") << 1019
                                      << u" Ordner / Dateien insgesamt gem. Filterbedingungen untersucht,"_s;
        QTest::newRow("leading and trailing blank") << 1081 << u" erzeugt, "_s;
        QTest::newRow("umlaut") << 1022 << u"Zieldatentr\u00e4ger voll, Synchronisationsvorgang abgebrochen!"_s;
        QTest::newRow("line break") << 1002 << u"Bricht die laufende Synchronisation ab\n(wie auch die Taste ESC)."_s;
        QTest::newRow("empty line inside") << 1058
            << u"Achtung, Sie haben das L\u00f6schen von Ordnern und Dateien ohne Papierkorb eingeschaltet!\n"
               "Dies birgt ein hohes Risiko des ungewollten Datenverlustes!\n\n"
               "Von Seiten des Programmherstellers wird keinerlei Haftung oder Ersatz bei Datenverlusten geleistet!"_s;
        QTest::newRow("typo kept") << 1032
            << u"Gew\u00e4hltes Quell- und Zielverzeichnis sind identisch!\nDie Synchronisation ist wird daher abgebrochen."_s;
        QTest::newRow("placeholder") << 1054
                                     << u"Fehler:\nDie Datei\n'%s'\nkonnte nicht (mehr) gefunden werden!"_s;
        QTest::newRow("single instance token") << 1013 << u"Ordovix - Hidden Image Form"_s;
        QTest::newRow("info file") << 1101 << u"vadovuziror.av"_s;
        QTest::newRow("last quoted") << 1104 << u"Im Internet ist keine neuere Version verf\u00fcgbar."_s;
        // An id inside the range can still give an empty string, just as one below it does.
        QTest::newRow("never quoted") << 1067 << QString();
        QTest::newRow("below range") << 999 << QString();
        QTest::newRow("window message, not text") << 1148 << QString();
    }
    void text()
    {
        QFETCH(int, id);
        QFETCH(QString, expected);
        QCOMPARE(MessageTable::text(id), expected);
    }

    // Escapes written as two characters or stray carriage returns would show in every
    // protocol line and dialog.
    void noStrayEscapes()
    {
        for (int id = 1000; id <= 1107; ++id) {
            const QString t = MessageTable::text(id);
            // Any backslash is refused, which also covers the two-character "\n" form.
            QVERIFY2(!t.contains(u"\\n"_s) && !t.contains(u'\r') && !t.contains(u'\\'),
                     qPrintable(QString::number(id)));
        }
    }

    void format()
    {
        // An argument that itself holds "%s" is inserted as it is and not filled again.
        QCOMPARE(MessageTable::format(1054, {u"/media/stick/a%sb.syn"_s, u"extra"_s}),
                 u"Fehler:\nDie Datei\n'/media/stick/a%sb.syn'\nkonnte nicht (mehr) gefunden werden!"_s);
        // With no arguments the placeholder stays as "%s", so the result equals the bare text.
        QCOMPARE(MessageTable::format(1054, {}), MessageTable::text(1054));
        // A text without a placeholder ignores its arguments and comes back unchanged.
        QCOMPARE(MessageTable::format(1018, {u"x"_s}), u"Ok bei    : "_s);
    }
};

ORDOVIX_TEST_MAIN(TestMessageTable)
#include "tst_messagetable.moc"
