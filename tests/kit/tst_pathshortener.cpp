#include "pathshortener.h"
#include "testmain.h"

using namespace Qt::StringLiterals;

class TestPathShortener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every character is one pixel wide, so a width is a number of characters.
    void shorten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");

        const QString path = u"/home/anna/docs/x.txt"_s; // 21 characters
        QTest::newRow("fits") << path << 21 << path;
        QTest::newRow("first folder") << path << 20 << u"/.../anna/docs/x.txt"_s;
        QTest::newRow("second folder") << path << 19 << u"/.../docs/x.txt"_s;
        QTest::newRow("second folder, exact") << path << 15 << u"/.../docs/x.txt"_s;
        QTest::newRow("all folders") << path << 14 << u"/.../x.txt"_s;
        QTest::newRow("root gives way") << path << 9 << u".../x.txt"_s;
        QTest::newRow("name alone") << path << 8 << u"x.txt"_s;
        QTest::newRow("name still too wide") << path << 2 << u"x.txt"_s;
        QTest::newRow("zero width") << path << 0 << u"x.txt"_s;
        // Short folder names: "..." is wider than "a", the steps go on until one fits.
        QTest::newRow("short names") << u"/a/b/c/x.txt"_s << 11 << u"/.../x.txt"_s;
        QTest::newRow("file in root") << u"/x.txt"_s << 5 << u"x.txt"_s;
        QTest::newRow("folder path") << u"/home/anna"_s << 8 << u".../anna"_s;
        QTest::newRow("relative") << u"a/bb/x"_s << 5 << u".../x"_s;
        QTest::newRow("no folder") << u"x.txt"_s << 1 << u"x.txt"_s;
        QTest::newRow("empty") << QString() << 0 << QString();
    }

    void shorten()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const auto characters = [](const QString &text) { return int(text.size()); };
        QCOMPARE(PathShortener::shorten(path, width, characters), expected);
    }

    // Each step in order: with "..." measured as nothing every step is narrower, so
    // asking for one pixel less than the last result gives the next step.
    void steps()
    {
        const auto dotsFree = [](const QString &text) {
            return int(text.size() - 3 * text.count(u"..."_s));
        };
        QString text = u"/a/b/c/x.txt"_s;
        QStringList seen{text};
        for (QString next; (next = PathShortener::shorten(text, dotsFree(text) - 1, dotsFree)) != text;)
            seen.append(text = next);
        QCOMPARE(seen, (QStringList{u"/a/b/c/x.txt"_s, u"/.../b/c/x.txt"_s, u"/.../c/x.txt"_s,
                                    u"/.../x.txt"_s, u".../x.txt"_s, u"x.txt"_s}));
    }
};

ORDOVIX_TEST_MAIN(TestPathShortener)
#include "tst_pathshortener.moc"
