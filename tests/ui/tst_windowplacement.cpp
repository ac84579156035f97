#include "testmain.h"
#include "windowplacement.h"

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void place_data();
    void place();
};

void TestWindowPlacement::place_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");

    const QRect hd(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    const QSize size(1000, 600);
    QTest::newRow("fits") << QRect(QPoint(100, 50), size) << QList<QRect>{hd} << QRect(QPoint(100, 50), size);
    QTest::newRow("left 5000") << QRect(QPoint(5000, 50), size) << QList<QRect>{hd} << QRect(QPoint(920, 50), size);
    QTest::newRow("left within 20 of the edge") << QRect(QPoint(1901, 50), size) << QList<QRect>{hd}
                                                << QRect(QPoint(920, 50), size);
    QTest::newRow("left hanging over, kept") << QRect(QPoint(1500, 50), size) << QList<QRect>{hd}
                                             << QRect(QPoint(1500, 50), size);
    QTest::newRow("negative") << QRect(QPoint(-300, -40), size) << QList<QRect>{hd} << QRect(QPoint(0, 0), size);
    QTest::newRow("top too low") << QRect(QPoint(10, 1070), size) << QList<QRect>{hd} << QRect(QPoint(10, 480), size);
    QTest::newRow("on the second screen") << QRect(QPoint(2000, 100), size) << QList<QRect>{hd, second}
                                          << QRect(QPoint(2000, 100), size);
    QTest::newRow("second screen gone") << QRect(QPoint(2000, 100), size) << QList<QRect>{hd}
                                        << QRect(QPoint(920, 100), size);
    QTest::newRow("nearest of two") << QRect(QPoint(3500, 100), size) << QList<QRect>{hd, second}
                                    << QRect(QPoint(2200, 100), size);
    QTest::newRow("larger than the screen shrinks") << QRect(0, 0, 2500, 1400) << QList<QRect>{second}
                                                    << QRect(1920, 0, 1280, 1024);
    QTest::newRow("never below the minimum") << QRect(0, 0, 1200, 700) << QList<QRect>{QRect(0, 0, 800, 480)}
                                             << QRect(0, 0, 1000, 500);
    QTest::newRow("no screens") << QRect(QPoint(5000, 5000), size) << QList<QRect>{}
                                << QRect(QPoint(5000, 5000), size);
}

void TestWindowPlacement::place()
{
    QFETCH(QRect, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    QCOMPARE(WindowPlacement::place(stored, screens, 0, QSize(1000, 500)), placed);
}

ORDOVIX_TEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
