// The toolbar pictures and the program icon, rendered from their drawings at build
// time and compiled in as resources: every one is there, at the size the toolbar and
// the desktop ask for, and actually shows something.

#include "testmain.h"

#include <QImage>

using namespace Qt::StringLiterals;

class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolbarPictures_data();
    void toolbarPictures();
    void programIcon_data();
    void programIcon();
};

namespace {

// Share of pixels that are not fully transparent: an empty or failed rendering has
// none, a drawing that fills its frame far from all.
double coverage(const QImage &image)
{
    qsizetype opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return double(opaque) / double(image.width() * image.height());
}

} // namespace

void TestPictures::toolbarPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    const QStringList square = {u"exit"_s, u"autoprot"_s, u"noprot"_s, u"update"_s, u"lr"_s,
                                u"rl"_s, u"test"_s, u"expert"_s, u"load"_s, u"save"_s,
                                u"saveas"_s, u"help"_s, u"ask"_s, u"logprot"_s};
    for (const QString &name : square)
        QTest::newRow(qPrintable(name)) << name << 24;
    QTest::newRow("lrl (wide button)") << u"lrl"_s << 48;
}

void TestPictures::toolbarPictures()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    const QImage normal(u":/pictures/"_s + name + u".png"_s);
    const QImage doubled(u":/pictures/"_s + name + u"@2x.png"_s);
    QVERIFY2(!normal.isNull(), qPrintable(name));
    QVERIFY2(!doubled.isNull(), qPrintable(name));
    QCOMPARE(normal.size(), QSize(width, 24));
    QCOMPARE(doubled.size(), QSize(2 * width, 48));
    QVERIFY(normal.hasAlphaChannel());
    const double share = coverage(normal);
    QVERIFY2(share > 0.15 && share < 0.95, qPrintable(QString::number(share)));
}

void TestPictures::programIcon_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestPictures::programIcon()
{
    QFETCH(int, size);
    const QImage icon(u":/icons/ordovix-%1.png"_s.arg(size));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    QVERIFY(coverage(icon) > 0.3);
}

ORDOVIX_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
