/*
 * Checks how hints are placed and shown. place() rows give HintPlacement::place a requested
 * rectangle, a cursor and monitor rectangles, and check that the rectangle is moved into the
 * monitor holding the cursor. The formatting test renders HintDisplay::formatted into a
 * QTextDocument to check line breaks, literal markup and wrapping width. The display test installs
 * HintDisplay, sends tooltip events directly and measures Qt's real tooltip window.
 */
#include "hintdisplay.h"
#include "hintplacement.h"
#include "testmain.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Qt shows tooltips in a top-level widget named "qtooltip_label"; the first visible one is
// returned.
QWidget *tipWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->objectName() == "qtooltip_label"_L1)
            return window;
    }
    return nullptr;
}

// Sends the help event Qt raises on hover, with matching local and global positions, so no real
// mouse movement is needed.
void sendToolTipEvent(QWidget *widget, const QPoint &globalPos)
{
    QHelpEvent help(QEvent::ToolTip, widget->mapFromGlobal(globalPos), globalPos);
    QApplication::sendEvent(widget, &help);
}

} // namespace

class TestHints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Hides any tooltip left from the previous test and waits, so tipWindow() cannot find a stale
    // window.
    void init()
    {
        QToolTip::hideText();
        QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    }

    void place_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("requested");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("expected");

        const QRect a(0, 0, 1920, 1080);
        const QRect b(1920, 0, 1280, 1024);
        const QList<QRect> two{a, b};
        QTest::newRow("inside") << two << QRect(100, 100, 200, 50) << QPoint(98, 80)
                                << QRect(100, 100, 200, 50);
        // QRect's right() is left + width - 1, so it is shifted left to end at 1919: 1920 - 200 =
        // 1720.
        QTest::newRow("beyond the right edge") << two << QRect(1800, 100, 200, 50) << QPoint(1798, 80)
                                               << QRect(1720, 100, 200, 50);
        // A rectangle wider than its monitor keeps its right edge inside: 1920 - 2000 = -80.
        QTest::newRow("wider than the monitor") << two << QRect(100, 100, 2000, 50) << QPoint(98, 80)
                                                << QRect(-80, 100, 2000, 50);
        QTest::newRow("beyond the left edge of the second")
            << two << QRect(1900, 100, 200, 50) << QPoint(1925, 80) << QRect(1920, 100, 200, 50);
        QTest::newRow("below the bottom") << two << QRect(100, 1050, 200, 50) << QPoint(98, 1030)
                                          << QRect(100, 1030, 200, 50);
        QTest::newRow("above the top") << two << QRect(100, -20, 200, 50) << QPoint(98, 5)
                                       << QRect(100, 0, 200, 50);
        // The same rule holds for height: 1080 - 1200 = -120.
        QTest::newRow("taller than the monitor") << two << QRect(100, 100, 200, 1200) << QPoint(98, 80)
                                                 << QRect(100, -120, 200, 1200);
        // Monitor b spans 1920..3199 by 0..1023, so the rectangle moves to 3200 - 200 = 3000 and
        // 1024 - 50 = 974.
        QTest::newRow("bottom right corner of the second")
            << two << QRect(3150, 1000, 200, 50) << QPoint(3148, 980) << QRect(3000, 974, 200, 50);
        // A monitor's right and bottom edges are outside it.
        QTest::newRow("cursor on the first pixel of the second")
            << two << QRect(1900, 100, 200, 50) << QPoint(1920, 80) << QRect(1920, 100, 200, 50);
        // Monitor b is used, so x 100 is raised to 1920 and y 1100 lowered to 1024 - 50 = 974.
        QTest::newRow("cursor outside every monitor: the last")
            << two << QRect(100, 1100, 200, 50) << QPoint(-500, -500) << QRect(1920, 974, 200, 50);
        // The 800×600 monitor comes first and holds the cursor, so 700 + 200 exceeds 800 and x
        // becomes 600.
        QTest::newRow("overlapping monitors: the first that holds the cursor")
            << QList<QRect>{QRect(0, 0, 800, 600), QRect(0, 0, 1024, 768)}
            << QRect(700, 100, 200, 50) << QPoint(10, 10) << QRect(600, 100, 200, 50);
        QTest::newRow("no monitor") << QList<QRect>{} << QRect(5000, 5000, 200, 50) << QPoint(0, 0)
                                    << QRect(5000, 5000, 200, 50);
    }

    void place()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, requested);
        QFETCH(QPoint, cursor);
        QFETCH(QRect, expected);
        QCOMPARE(HintPlacement::place(requested, cursor, screens), expected);
    }

    void formattedKeepsBreaksAndWraps()
    {
        QTextDocument doc;
        doc.setDefaultFont(QToolTip::font());

        const QString lines = u"Erste Zeile\n  eingerückt <b>nicht fett</b> & mehr\ndritte"_s;
        doc.setHtml(HintDisplay::formatted(lines));
        // The plain text equals the input, so the line breaks, leading spaces, tags and & survive
        // as text rather than markup.
        QCOMPARE(doc.toPlainText(), lines);
        QVERIFY(doc.idealWidth() < HintDisplay::MaxWidth);

        QString longHint;
        for (int i = 0; i < 60; ++i)
            longHint += u"Wort%1 "_s.arg(i);
        longHint += u"\nletzte Zeile"_s;
        doc.setHtml(HintDisplay::formatted(longHint));
        doc.adjustSize();
        // The document margin is subtracted on both sides, leaving the width of the wrapped text
        // alone, which must fall within 50 px below MaxWidth.
        const qreal textWidth = doc.idealWidth() - 2 * doc.documentMargin();
        QVERIFY2(textWidth <= HintDisplay::MaxWidth && textWidth > HintDisplay::MaxWidth - 50,
                 qPrintable(QString::number(textWidth)));
        const qreal lineHeight = QFontMetricsF(QToolTip::font()).lineSpacing();
        QVERIFY(doc.size().height() > 3 * lineHeight); // wrapped, plus its own line

        // An empty hint formats to an empty string.
        QVERIFY(HintDisplay::formatted(QString()).isEmpty());
    }

    // The installed display shows a widget's hint formatted, for 20 s, inside the monitor
    // under the cursor; a widget without a hint passes the event on to its parent.
    void displayPlacesHints()
    {
        HintDisplay::install();
        HintDisplay::install(); // once only
        QWidget parent;
        parent.setToolTip(u"Hinweis des Elternteils"_s);
        auto *child = new QWidget(&parent);
        child->setGeometry(0, 0, 50, 20);
        auto *hinted = new QWidget(&parent);
        hinted->setGeometry(60, 0, 50, 20);
        const QString hint = u"Ein recht langer Hinweis\nmit zweiter Zeile"_s;
        hinted->setToolTip(hint);
        parent.resize(200, 50);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        // The hint positions are chosen from the monitor under the parent window.
        const QRect screen = QGuiApplication::screenAt(parent.mapToGlobal(QPoint(0, 0)))->geometry();
        const QPoint nearRightEdge(screen.right() - 5, screen.top() + 100);
        sendToolTipEvent(hinted, nearRightEdge);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), HintDisplay::formatted(hint));
        QWidget *tip = tipWindow();
        QVERIFY(tip);
        // A window's position is that of its frame (offscreen windows get one too).
        QCOMPARE(tip->frameGeometry().right(), screen.right());
        // Near the right edge the tip moves left to end at the screen's right pixel, but keeps
        // CursorOffset's y below the cursor.
        QCOMPARE(tip->frameGeometry().top(), nearRightEdge.y() + HintDisplay::CursorOffset.y());
        QCOMPARE(tip->frameGeometry(), HintDisplay::placement(nearRightEdge, tip->frameSize()));

        const QPoint nearBottom(screen.left() + 10, screen.bottom() - 2);
        // The child has no hint of its own, so the event reaches the parent and the parent's hint
        // is shown.
        sendToolTipEvent(child, nearBottom);
        QCOMPARE(QToolTip::text(), HintDisplay::formatted(parent.toolTip()));
        tip = tipWindow();
        QVERIFY(tip);
        // Near the bottom the tip moves up to end at the screen's bottom, while x keeps the cursor
        // plus CursorOffset.
        QCOMPARE(tip->frameGeometry().bottom(), screen.bottom());
        QCOMPARE(tip->frameGeometry().left(), nearBottom.x() + HintDisplay::CursorOffset.x());
    }
};

ORDOVIX_WIDGET_TEST_MAIN(TestHints)
#include "tst_hints.moc"
