/*
 * Tests the status bar VxStatusBar in a main window with six panels: a stretching first panel that
 * shortens paths, a progress panel, and four fixed-width text panels. The tests check that panel
 * rectangles tile the bar up to the size grip, and that the path panel keeps its full text while
 * showing a form fitted to its current width. They also check the progress fill and its inverted
 * text pixel by pixel, that repeated values repaint nothing, per-panel hints through HintDisplay,
 * and the naming rules of addPanel. Pixel tests grab the bar into an image and allow a tolerance
 * where text antialiasing blends colours.
 */
#include "hintdisplay.h"
#include "testmain.h"
#include "vxstatusbar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Fill and unfilled colours of the progress panel.
const QColor teal(0, 128, 128);
const QColor face(212, 208, 200);

// Complements each channel: teal (0, 128, 128) gives (255, 127, 127), and face gives (43, 47, 55).
QColor inverse(const QColor &c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// A tolerance of 40 per channel lets antialiased text edges count. Each colour checked against
// another differs by at least 43 in some channel.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
        && qAbs(a.blue() - b.blue()) < 40;
}

// Includes the right and bottom edges, following QRect's inclusive bottom() and right().
int countPixels(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

// The main window's bar: a stretching path panel, a progress panel and four texts.
struct Window
{
    QMainWindow window;
    // The bar is created without a parent; setStatusBar hands it to the window.
    VxStatusBar *bar = new VxStatusBar;
    const QStringList hints{u"Aktuelle Datei"_s, u"Fortschritt"_s, u"Geprüft"_s,
                            u"Synchronisiert"_s, u"Fehler"_s, u"Zeit"_s};

    Window()
    {
        window.setStatusBar(bar);
        // Width 0 for panel 0 is replaced by stretching. Invalid colours below mean the panel
        // keeps its default colours.
        const int widths[] = {0, 50, 80, 80, 80, 200};
        const QColor colours[] = {{}, {}, QColor(0, 0, 128), QColor(0, 128, 0), QColor(128, 0, 0), {}};
        for (int i = 0; i < 6; ++i) {
            bar->addPanel(u"Panel%1"_s.arg(i));
            bar->setPanelWidth(i, widths[i]);
            bar->setPanelHint(i, hints.at(i));
            if (colours[i].isValid()) {
                bar->setPanelColors(i, colours[i], Qt::white);
                bar->setPanelAlignment(i, Qt::AlignHCenter);
            }
        }
        bar->setPanelStretches(0, true);
        bar->setPanelShortensPath(0, true);
        bar->setPanelStyle(1, VxStatusBar::Style::Progress);
        bar->setProgressColors(1, teal, face);
        window.resize(1000, 600);
        window.show();
    }
};

} // namespace

class TestVxStatusBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        HintDisplay::install();
    }

    void layout()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        VxStatusBar *bar = w.bar;
        const QSizeGrip *grip = bar->findChild<QSizeGrip *>();
        // A visible size grip takes the right end, so the panels must end at its left edge.
        const int right = grip && grip->isVisible() ? grip->x() : bar->width();
        QCOMPARE(bar->panelRect(0).left(), 0);
        for (int i = 1; i < 6; ++i)
            QCOMPARE(bar->panelRect(i).left(), bar->panelRect(i - 1).right() + 1);
        QCOMPARE(bar->panelRect(1).width(), 50);
        QCOMPARE(bar->panelRect(2).width(), 80);
        QCOMPARE(bar->panelRect(5).right() + 1, right);
        // Panel 0 takes the rest: with right = 980 that is 980 - 50 - 240 - 200 = 490.
        QCOMPARE(bar->panelWidth(0), right - 50 - 3 * 80 - 200);
        QCOMPARE(bar->panelAt(bar->panelRect(3).center()), 3);

        // The last panel reaches the edge whatever the widths add up to.
        bar->setPanelStretches(0, false);
        bar->setPanelWidth(0, 100);
        QCOMPARE(bar->panelRect(5).right() + 1, right);
        // Fixed widths sum to 100 + 50 + 240 = 390, which is where panel 5 starts. It then widens
        // to the edge.
        QCOMPARE(bar->panelRect(5).left(), 100 + 50 + 3 * 80);
    }

    // The panel keeps the full path and paints it shortened to the width it has now.
    void pathPanelShortensWhenPainted()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        VxStatusBar *bar = w.bar;
        const QString path = u"/home/anna/Dokumente/Fotos/2019/Urlaub/IMG_0001.jpg"_s;
        // With 20 pixels to spare at width 1000, the full path must show unchanged.
        QVERIFY(bar->fontMetrics().horizontalAdvance(path) < bar->panelRect(0).width() - 20);
        bar->setPanelText(0, path);
        QCOMPARE(bar->panelText(0), path);
        QCOMPARE(bar->displayedText(0), path);

        // At 700 pixels panel 0 loses 300, so the path no longer fits. The test waits for the
        // resize to land.
        w.window.resize(700, 600);
        QTRY_COMPARE(w.bar->width(), 700);
        const QString shortened = bar->displayedText(0);
        QVERIFY2(shortened.startsWith(u"/.../"_s) && shortened.endsWith(u".jpg"_s), qPrintable(shortened));
        QVERIFY(bar->fontMetrics().horizontalAdvance(shortened) < bar->panelRect(0).width());
        QCOMPARE(bar->panelText(0), path);

        w.window.resize(1000, 600);
        // The full text is kept, so widening brings the whole path back.
        QTRY_COMPARE(bar->displayedText(0), path);
    }

    void progress_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("0") << 0;
        QTest::newRow("37") << 37;
        QTest::newRow("100") << 100;
    }

    // The inner area (the panel less its bevel and a 2-pixel band) is filled to the
    // position; the centred text is the inverse of whatever colour lies beneath it.
    void progress()
    {
        QFETCH(int, position);
        Window w;
        QFont big = w.bar->font();
        // A large bold font makes the digits cover enough pixels to count.
        big.setPixelSize(24);
        big.setBold(true);
        w.bar->setFont(big);
        w.bar->setPanelWidth(1, 100);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.bar->setProgressPosition(1, position);
        QCOMPARE(w.bar->progressPosition(1), position);
        QCOMPARE(w.bar->displayedText(1), QString::number(position) + u'%');

        const QImage image = w.bar->grab().toImage();
        const QRect inner = w.bar->panelRect(1).adjusted(3, 3, -3, -3);
        // Integer division: an inner width of 94 at 37% gives 34 filled pixels.
        const int filled = inner.width() * position / 100;
        const QRect fill(inner.left(), inner.top(), filled, inner.height());
        const QRect rest(inner.left() + filled, inner.top(), inner.width() - filled, inner.height());
        const auto is = [](const QColor &c) { return [c](const QColor &p) { return p == c; }; };
        const auto isNear = [](const QColor &c) { return [c](const QColor &p) { return near(p, c); }; };

        // The fill ends exactly at the position (the top row holds no text).
        if (filled > 0)
            QCOMPARE(image.pixelColor(fill.right(), inner.top()), teal);
        if (filled < inner.width())
            QCOMPARE(image.pixelColor(rest.left(), inner.top()), face);
        if (filled == 0)
            QCOMPARE(countPixels(image, inner, is(teal)), 0);
        if (filled == inner.width())
            QCOMPARE(countPixels(image, inner, is(face)), 0);

        // Text over the fill in the fill's inverse, over the rest in the rest's inverse.
        if (!fill.isEmpty()) {
            // Inside the fill, some text is near teal's inverse, none is near face's inverse, and
            // no unfilled colour leaks in.
            QVERIFY(countPixels(image, fill, isNear(inverse(teal))) > 0);
            QCOMPARE(countPixels(image, fill, isNear(inverse(face))), 0);
            QCOMPARE(countPixels(image, fill, isNear(face)), 0);
        }
        if (!rest.isEmpty()) {
            // The unfilled part mirrors this with the colours swapped.
            QVERIFY(countPixels(image, rest, isNear(inverse(face))) > 0);
            QCOMPARE(countPixels(image, rest, isNear(inverse(teal))), 0);
            QCOMPARE(countPixels(image, rest, isNear(teal)), 0);
        }
    }

    void unchangedValuesRepaintNothing()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        VxStatusBar *bar = w.bar;
        int before = bar->paintCount(2);
        bar->setPanelText(2, u"1/2"_s);
        // A new text repaints panel 2 exactly once.
        QTRY_COMPARE(bar->paintCount(2), before + 1);
        // Flushes pending paints so the counts taken below are settled.
        QCoreApplication::processEvents();

        int counts[6];
        for (int i = 0; i < 6; ++i)
            counts[i] = bar->paintCount(i);
        // Each call repeats a value the panel already holds, so no panel's count may change.
        bar->setPanelText(2, u"1/2"_s);
        bar->setProgressPosition(1, 0);
        bar->setPanelColors(3, QColor(0, 128, 0), Qt::white);
        QCoreApplication::processEvents();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(bar->paintCount(i), counts[i]);

        // A change repaints that panel alone.
        bar->setProgressPosition(1, 5);
        // A real change repaints panel 1 once and leaves every other count alone.
        QTRY_COMPARE(bar->paintCount(1), counts[1] + 1);
        QCoreApplication::processEvents();
        for (int i : {0, 2, 3, 4, 5})
            QCOMPARE(bar->paintCount(i), counts[i]);
    }

    // The hint is the one of the panel under the mouse; moving onto another panel
    // cancels the one showing, so the next belongs to the new panel.
    void hintPerPanel()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        VxStatusBar *bar = w.bar;
        // Sends a tool-tip help event at the panel centre, as the platform would after hovering.
        const auto showAt = [bar](int panel) {
            const QPoint pos = bar->panelRect(panel).center();
            QHelpEvent help(QEvent::ToolTip, pos, bar->mapToGlobal(pos));
            QApplication::sendEvent(bar, &help);
        };
        const auto moveTo = [bar](int panel) {
            const QPoint pos = bar->panelRect(panel).center();
            QMouseEvent move(QEvent::MouseMove, pos, bar->mapToGlobal(pos), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        };

        moveTo(2);
        showAt(2);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), HintDisplay::formatted(w.hints.at(2)));
        // A move within the same panel keeps the hint showing.
        moveTo(2);
        QVERIFY(QToolTip::isVisible());
        // Moving onto another panel hides it, so the next hint belongs to panel 3.
        moveTo(3);
        QTRY_VERIFY(!QToolTip::isVisible());
        showAt(3);
        QCOMPARE(QToolTip::text(), HintDisplay::formatted(w.hints.at(3)));

        // Without a panel hint the bar's own hint, without that none.
        bar->setPanelHint(4, QString());
        bar->setToolTip(u"Statuszeile"_s);
        showAt(4);
        // The bar's own tool tip stands in for the missing panel hint.
        QCOMPARE(QToolTip::text(), HintDisplay::formatted(u"Statuszeile"_s));
        bar->setToolTip(QString());
        showAt(4);
        // Without either hint, nothing is shown.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void panelNames()
    {
        VxStatusBar bar;
        QString error;
        QCOMPARE(bar.addPanel(u"Panel1"_s, &error), 0);
        QVERIFY(error.isEmpty());
        // A duplicate name gives -1 and an error text, and adds no panel.
        QCOMPARE(bar.addPanel(u"Panel1"_s, &error), -1);
        QCOMPARE(error, u"A panel named Panel1 already exists."_s);
        QCOMPARE(bar.panelCount(), 1);
        // Unnamed panels get the smallest free number.
        QCOMPARE(bar.addPanel(QString()), 1);
        QCOMPARE(bar.panelName(1), u"Panel0"_s);
        QCOMPARE(bar.addPanel(QString()), 2);
        QCOMPARE(bar.panelName(2), u"Panel2"_s);
    }
};

ORDOVIX_WIDGET_TEST_MAIN(TestVxStatusBar)
#include "tst_vxstatusbar.moc"
