// The protocol page's view as the user meets it: painted colours and styles, a long
// run's lines arriving in batches while the view keeps to the end, copying, the
// context menu, saving through Qt's own file dialog and printing to a PDF file.

#include "modaldriver.h"
#include "testmain.h"
#include "tmpfsmounts.h"

#include "messagetable.h"
#include "protocol.h"
#include "protocolfile.h"
#include "protocolmodel.h"
#include "protocolview.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

// Kinds of ink a grabbed pixel can be sorted into; None stands for background and also for
// antialiased edge pixels that fall between the thresholds below.
enum class Ink { None, Red, Green, Dark };

// Tests red first, then green, then dark, and the first match wins. Examples: (200,40,40) is Red;
// (30,120,30) is Green; (40,40,40) fails both colour tests and is Dark; mid grey (128,128,128) is
// None because Dark needs every channel below 128.
Ink inkOf(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r > 160 && g < 90 && b < 90)
        return Ink::Red;
    if (g > 80 && r < 60 && b < 60)
        return Ink::Green;
    if (r < 128 && g < 128 && b < 128)
        return Ink::Dark;
    return Ink::None;
}

// What a row of the view looks like when painted.
struct RowInk
{
    // Counts of pixels of each kind summed over the whole rectangle, not per pixel row.
    int red = 0;
    int green = 0;
    int dark = 0;
    // Stays -1 when the rectangle holds no ink at all.
    int right = -1;        // rightmost inked column
    int longestStroke = 0; // longest run of ink along one pixel row
};

// Scans the rectangle row by row, clipped to the image. The run counter restarts at each pixel row
// and at every None pixel. Example: ink at x 10..14, a gap, then ink at x 20..21 gives
// longestStroke 5 and right 21.
RowInk rowInk(const QImage &image, const QRect &rect)
{
    RowInk ink;
    // The bounds checks matter because a visualRect can reach past the edge of the grabbed
    // viewport.
    for (int y = rect.top(); y <= rect.bottom() && y < image.height(); ++y) {
        int run = 0;
        for (int x = rect.left(); x <= rect.right() && x < image.width(); ++x) {
            const Ink kind = inkOf(image.pixel(x, y));
            if (kind == Ink::None) {
                run = 0;
                continue;
            }
            ink.red += kind == Ink::Red;
            ink.green += kind == Ink::Green;
            ink.dark += kind == Ink::Dark;
            ink.right = qMax(ink.right, x);
            // The pre-increment counts the current pixel, so a single inked pixel already gives a
            // stroke of 1.
            ink.longestStroke = qMax(ink.longestStroke, ++run);
        }
    }
    return ink;
}

// An unreadable or missing file gives an empty array, so the checks that use it fail by comparison
// rather than by an exception. A missing file and an empty file look the same here.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// init gives every test function a fresh protocol and view; m_dir lives as long as the test
// object, so it is shared by all of them.
class TestProtocolView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void paintsColoursAndStyles();
    void scrollsAsWideAsTheWidestLine();
    void longRunArrivesInBatchesAndFollowsTheEnd();
    void scrolledUpStaysPut();
    void copiesSelectedLines();
    void contextMenuEnabling_data();
    void contextMenuEnabling();
    void clearEmptiesTheView();
    void savesThroughTheDialog_data();
    void savesThroughTheDialog();
    void failedSaveShowsErrorAndKeepsOldFile_data();
    void failedSaveShowsErrorAndKeepsOldFile();
    void printsToPdf();
    void failedPrintReportsTheFile();
    void printsThroughTheDialog();

private:
    // Lets the pending rows arrive and the view lay them out.
    void settle();
    // The list inside the view that shows the rows; scroll bars, selection and painting are
    // checked on it.
    QListView *list() const { return m_view->listView(); }

    std::unique_ptr<Protocol> m_protocol;
    // The view is built from *m_protocol, so the protocol must outlive it; cleanup therefore
    // resets the view first.
    std::unique_ptr<ProtocolView> m_view;
    // Shared by all test functions and data rows, which is why tests that write files use a
    // subfolder named after the data tag.
    QTemporaryDir m_dir;
};

// The fixed 500x300 size and the wait for exposure give grabs, visual rects and scroll ranges real
// geometry before any test runs.
void TestProtocolView::init()
{
    m_protocol = std::make_unique<Protocol>();
    m_view = std::make_unique<ProtocolView>(*m_protocol);
    m_view->resize(500, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestProtocolView::cleanup()
{
    m_view.reset();
    m_protocol.reset();
}

// flush moves pending lines into the model. The second processEvents pass handles events that were
// posted while the first pass ran.
void TestProtocolView::settle()
{
    m_view->model()->flush();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Six rows are painted: red, green, black, black with a bold stretch over "WWWW", all bold, and
// bold underlined. The large fixed font makes the strokes thick enough to pass the pixel
// thresholds.
void TestProtocolView::paintsColoursAndStyles()
{
    m_view->setFont(QFont(u"DejaVu Sans"_s, 14));
    const QString text = u"Ok bei    : Erzeuge      HHHH WWWW"_s;
    const qsizetype name = text.indexOf(u"WWWW"_s);
    m_protocol->setColour(ProtocolColour::Red);
    m_protocol->add(text);
    m_protocol->setColour(ProtocolColour::Green);
    m_protocol->add(text);
    m_protocol->setColour(ProtocolColour::Black);
    m_protocol->add(text);
    // Marks the four characters starting at the index of "WWWW" as the bold stretch.
    m_protocol->add(text, name, 4);
    m_protocol->setStyle(ProtocolStyle::Bold);
    m_protocol->add(text);
    m_protocol->setStyle(ProtocolStyle::BoldUnderlined);
    m_protocol->add(text);
    settle();
    QCOMPARE(list()->model()->rowCount(), 6);

    // A single grab of the viewport; each row is then measured only inside its own visual rect.
    const QImage image = list()->viewport()->grab().toImage();
    QList<RowInk> rows;
    for (int row = 0; row < 6; ++row)
        rows.append(rowInk(image, list()->visualRect(list()->model()->index(row, 0))));

    // A minimum of 20 pixels, rather than any ink at all, leaves room for stray antialiased
    // pixels.
    QVERIFY(rows[0].red > 20);
    QCOMPARE(rows[0].green, 0);
    QVERIFY(rows[1].green > 20);
    QCOMPARE(rows[1].red, 0);
    QCOMPARE(rows[2].red + rows[2].green, 0);
    QVERIFY(rows[2].dark > 20);
    // A bold stretch widens the end of its line; a bold line is wider still.
    QVERIFY2(rows[3].right > rows[2].right, qPrintable(u"%1 %2"_s.arg(rows[3].right).arg(rows[2].right)));
    QVERIFY(rows[4].right > rows[3].right);
    // Only the underlined line has a stroke running under most of its text.
    const int textWidth = rows[5].right - list()->visualRect(list()->model()->index(5, 0)).left();
    // Example: for text 300 pixels wide, the underlined row needs an unbroken stroke longer than
    // 225 pixels, and the bold row's longest stroke must stay under 150.
    QVERIFY(rows[5].longestStroke > textWidth * 3 / 4);
    QVERIFY(rows[4].longestStroke < textWidth / 2);
}

void TestProtocolView::scrollsAsWideAsTheWidestLine()
{
    QScrollBar *bar = list()->horizontalScrollBar();
    m_protocol->add(u"short"_s);
    settle();
    // A maximum of 0 means the short line fits and there is nothing to scroll sideways.
    QCOMPARE(bar->maximum(), 0);

    // The prefix is 25 characters and is followed by 500 characters of "/lang", 525 in all.
    const QString wide = u"Ok bei    : Erzeuge      "_s + u"/lang"_s.repeated(100);
    m_protocol->add(wide);
    settle();
    const int textWidth = QFontMetrics(list()->font()).horizontalAdvance(wide);
    QVERIFY(bar->maximum() > 0);
    // The scroll range plus the viewport width must cover the measured text, with less than 100
    // pixels to spare.
    QVERIFY(bar->maximum() + list()->viewport()->width() >= textWidth);
    QVERIFY(bar->maximum() + list()->viewport()->width() < textWidth + 100);

    // A bold stretch added to a line already shown widens the range too.
    const int before = bar->maximum();
    // Row 1 is the wide line (row 0 is "short"); the bold part covers all 500 characters after the
    // prefix.
    m_protocol->setBoldPart(1, 25, wide.size() - 25);
    settle();
    QVERIFY(bar->maximum() > before);

    // Clearing forgets the widest line.
    m_protocol->clear();
    m_protocol->add(u"short"_s);
    settle();
    QCOMPARE(bar->maximum(), 0);
}

// 100000 lines are added, every seventh red, each with a 10-character stretch from index 37.
// Events are processed after each line, so the view itself has to gather lines into batches.
void TestProtocolView::longRunArrivesInBatchesAndFollowsTheEnd()
{
    QSignalSpy insertions(m_view->model(), &QAbstractItemModel::rowsInserted);
    constexpr int Lines = 100000;
    for (int i = 0; i < Lines; ++i) {
        m_protocol->setColour(i % 7 == 0 ? ProtocolColour::Red : ProtocolColour::Green);
        const QString line = u"Ok bei    : Erzeuge      /quelle/ordner/datei-%1.txt  in  /ziel/ordner"_s.arg(i);
        m_protocol->add(line, 37, 10);
        // A run lets the window's events through after every line.
        QCoreApplication::processEvents();
    }
    // QTRY_COMPARE is used instead of settle because batches may still be pending after the loop.
    QTRY_COMPARE(list()->model()->rowCount(), Lines);
    // Far fewer insertions than lines: no layout per line.
    QVERIFY2(insertions.size() < Lines / 100, qPrintable(QString::number(insertions.size())));

    QScrollBar *bar = list()->verticalScrollBar();
    // Following the end means the scroll bar sits at its maximum once the rows are in.
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    const QRect last = list()->visualRect(list()->model()->index(Lines - 1, 0));
    // The last row's top-left corner lies inside the viewport and its bottom edge does not go past
    // it.
    QVERIFY(list()->viewport()->rect().contains(last.topLeft()));
    QVERIFY(last.bottom() <= list()->viewport()->height());
}

void TestProtocolView::scrolledUpStaysPut()
{
    for (int i = 0; i < 1000; ++i)
        m_protocol->add(u"Zeile %1"_s.arg(i));
    settle();
    QScrollBar *bar = list()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());

    // A value halfway down stands for the user scrolling up away from the end.
    bar->setValue(bar->maximum() / 2); // the user scrolls up
    const int where = bar->value();
    const int oldMaximum = bar->maximum();
    for (int i = 0; i < 1000; ++i) {
        m_protocol->add(u"mehr %1"_s.arg(i));
        QCoreApplication::processEvents();
    }
    settle();
    QTRY_VERIFY(bar->maximum() > oldMaximum);
    // The range grew, yet the position did not move: the view follows new lines only while it is
    // at the end.
    QCOMPARE(bar->value(), where);

    bar->setValue(bar->maximum()); // back at the end: following again
    m_protocol->add(u"letzte"_s);
    settle();
    // 1000 + 1000 + 1 lines; row 2000 is "letzte", which must be visible.
    QTRY_COMPARE(list()->model()->rowCount(), 2001);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(list()->viewport()->rect().contains(list()->visualRect(list()->model()->index(2000, 0)).center()));
}

void TestProtocolView::copiesSelectedLines()
{
    for (int i = 0; i < 5; ++i)
        m_protocol->add(u"Zeile %1 äöü"_s.arg(i));
    settle();
    QItemSelectionModel *selection = list()->selectionModel();
    QAbstractItemModel *model = list()->model();
    // Rows are selected in the order 3, then 1, but the clipboard holds them in row order, and the
    // umlauts survive the copy.
    selection->select(model->index(3, 0), QItemSelectionModel::Select);
    selection->select(model->index(1, 0), QItemSelectionModel::Select);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Zeile 1 äöü\nZeile 3 äöü"_s);

    // Ctrl+A selects everything, "&Kopieren" copies it.
    QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
    m_view->copyAction()->trigger();
    // Copying everything gives the protocol's plain text without its final character.
    QCOMPARE(QGuiApplication::clipboard()->text(), m_protocol->plainText().chopped(1));

    // Ctrl+A and "Alles &markieren" take lines that have not become rows yet.
    m_protocol->add(u"neu"_s);
    QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_view->selectedText().endsWith(u"\nneu"_s));
    m_protocol->add(u"neuer"_s);
    m_view->selectAllAction()->trigger();
    QVERIFY(m_view->selectedText().endsWith(u"\nneu\nneuer"_s));
}

// An empty protocol disables clear, print and save; even a single empty line counts as content.
void TestProtocolView::contextMenuEnabling_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QStringList() << false;
    QTest::newRow("one empty line") << QStringList{QString()} << true;
    QTest::newRow("lines") << QStringList{u"a"_s, u"b"_s} << true;
}

void TestProtocolView::contextMenuEnabling()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, enabled);
    for (const QString &line : lines)
        m_protocol->add(line);
    // Right click into the list: the menu opens with its items enabled as the lines say.
    const QPoint where = list()->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, list()->viewport()->mapToGlobal(where));
    QApplication::sendEvent(list()->viewport(), &event);
    QMenu *menu = m_view->contextMenu();
    QTRY_VERIFY(menu->isVisible());
    // The menu's action texts in menu order, with separators skipped.
    const QStringList texts = [&] {
        QStringList result;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                result << action->text();
        }
        return result;
    }();
    QCOMPARE(texts, (QStringList{u"Alles &löschen"_s, u"&Drucken..."_s, u"Speichern unter..."_s, u"&Kopieren"_s,
                                 u"Alles &markieren"_s}));
    QCOMPARE(m_view->clearAction()->isEnabled(), enabled);
    QCOMPARE(m_view->printAction()->isEnabled(), enabled);
    QCOMPARE(m_view->saveAction()->isEnabled(), enabled);
    // Copy and select-all stay enabled even when there is nothing to copy.
    QVERIFY(m_view->copyAction()->isEnabled());
    QVERIFY(m_view->selectAllAction()->isEnabled());
    menu->close();
}

void TestProtocolView::clearEmptiesTheView()
{
    m_protocol->add(u"a"_s);
    m_protocol->add(u"b"_s);
    settle();
    // "c" is still pending when clear runs, so the second settle must not bring it back as a row.
    m_protocol->add(u"c"_s); // not a row yet
    m_view->clearAction()->trigger();
    QVERIFY(m_protocol->isEmpty());
    QCOMPARE(list()->model()->rowCount(), 0);
    settle();
    QCOMPARE(list()->model()->rowCount(), 0);
    QVERIFY(!m_view->saveAction()->isEnabled());
}

// Each row pairs a typed name with the file expected on disk and its format. Example: "protokoll"
// gets the default suffix and becomes protokoll.rtf; only a .txt suffix, in any case, gives plain
// text.
void TestProtocolView::savesThroughTheDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("rtf");
    QTest::newRow("no suffix gets .rtf") << u"protokoll"_s << u"protokoll.rtf"_s << true;
    QTest::newRow(".rtf") << u"lauf.rtf"_s << u"lauf.rtf"_s << true;
    QTest::newRow("other suffix is rtf") << u"lauf.log"_s << u"lauf.log"_s << true;
    QTest::newRow(".txt is plain") << u"lauf.txt"_s << u"lauf.txt"_s << false;
    QTest::newRow(".TXT is plain") << u"LAUF.TXT"_s << u"LAUF.TXT"_s << false;
}

void TestProtocolView::savesThroughTheDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, rtf);
    m_protocol->setAttributes(ProtocolColour::Red, ProtocolStyle::BoldUnderlined);
    m_protocol->add(u"Ergebnis der Synchronisation:"_s);
    m_protocol->setAttributes(ProtocolColour::Green, ProtocolStyle::Plain);
    m_protocol->add(u"Ok bei    : Erzeuge      /q/Größe.txt  in  /z"_s, 25, 12);
    // A separate folder per data row, because m_dir is shared by all the rows.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));

    QString title, suffix;
    QStringList filters;
    bool ownDialog = false, confirms = false;
    // The single step handles only a file dialog and ignores any other modal widget it receives.
    ModalDriver driver({[&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        title = dialog->windowTitle();
        suffix = dialog->defaultSuffix();
        filters = dialog->nameFilters();
        // Qt's own dialog is required because the step drives it through its child "fileNameEdit",
        // which only the widget dialog has.
        ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        // Overwrite confirmation counts only when it is not switched off and the dialog is in save
        // mode.
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite)
            && dialog->acceptMode() == QFileDialog::AcceptSave;
        dialog->setDirectory(folder);
        auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }});
    m_view->saveAction()->trigger();
    QVERIFY(driver.done());
    QCOMPARE(title, u"Protokoll speichern unter"_s);
    QCOMPARE(suffix, u"rtf"_s);
    QCOMPARE(filters, (QStringList{u"RTF-Dateien (*.rtf)"_s, u"Alle Dateien (*)"_s}));
    QVERIFY(ownDialog);
    QVERIFY(confirms);

    const QByteArray bytes = readAll(folder + u'/' + saved);
    // RTF output must match ProtocolFile::toRtf byte for byte; plain output must match the UTF-8
    // plain text.
    QCOMPARE(bytes, rtf ? ProtocolFile::toRtf(*m_protocol) : m_protocol->plainText().toUtf8());
    // Exactly one file ends up in the folder, so no temporary or extra file is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
}

void TestProtocolView::failedSaveShowsErrorAndKeepsOldFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("folder missing") << false;
    QTest::newRow("disk full, old file kept") << true;
}

void TestProtocolView::failedSaveShowsErrorAndKeepsOldFile()
{
    QFETCH(bool, fullDisk);
    for (int i = 0; i < 200; ++i)
        m_protocol->add(u"Ok bei    : Erzeuge      /quelle/datei-%1.txt  in  /ziel"_s.arg(i));

    TmpfsMounts mounts;
    QString target;
    QList<ModalDriver::Step> steps;
    // Builds a step that types the name into the dialog's "fileNameEdit" and presses Return; a
    // modal without that child is ignored.
    auto typeName = [](const QString &name) {
        return [name](QWidget *modal) {
            if (auto *edit = modal->findChild<QLineEdit *>(u"fileNameEdit"_s)) {
                edit->setText(name);
                QTest::keyClick(edit, Qt::Key_Return);
            }
        };
    };
    if (fullDisk) {
        const QString volume = m_dir.filePath(u"voll"_s);
        // The full-disk row needs a tmpfs mount and is skipped when that is not possible.
        if (!mounts.mount(QFile::encodeName(volume), "64k"))
            QSKIP("cannot mount a tmpfs (not root?)");
        target = volume + u"/alt.rtf"_s;
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("altes Protokoll");
        old.close();
        // The volume is filled only after the old file has been written, so the old file exists
        // but there is no room to save over it.
        QVERIFY(TmpfsMounts::fill(QFile::encodeName(volume)));
        steps << typeName(target);
        // The existing file: Qt's dialog asks before overwriting.
        steps << [](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box->button(QMessageBox::Yes)->click();
        };
    } else {
        // Two folder levels below m_dir do not exist, so the save cannot open the file.
        target = m_dir.filePath(u"fehlt/ordner/protokoll.rtf"_s);
        steps << typeName(target);
    }
    QString shownText, caption, button;
    // The last step catches the error box, records its text, caption and first button, then clicks
    // that button to close it.
    steps << [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        shownText = box->text();
        caption = box->windowTitle();
        button = box->buttons().value(0)->text();
        box->buttons().value(0)->click();
    };
    // The errorShown signal must fire exactly once, carrying the same text as the box.
    QSignalSpy errors(m_view.get(), &ProtocolView::errorShown);
    ModalDriver driver(steps);
    m_view->saveWithDialog();
    QVERIFY(driver.done());

    // The expected text is the table's message formatted with the target path as its only
    // argument.
    const QString expected = MessageTable::format(1108, {target});
    QCOMPARE(shownText, expected);
    QCOMPARE(caption, u"Ordovix"_s);
    QCOMPARE(button, u"OK"_s);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), expected);
    if (fullDisk) {
        // After the failed overwrite the old contents are intact, and the folder holds only the
        // old file and the filler file.
        QCOMPARE(readAll(target), QByteArray("altes Protokoll"));
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"alt.rtf"_s, u"filler"_s}));
    } else {
        // A failed save must not create the missing folders.
        QVERIFY(!QFileInfo::exists(QFileInfo(target).path()));
    }
}

// A bold heading and 300 lines, enough for several pages, are printed through a PDF printer with
// no dialog.
void TestProtocolView::printsToPdf()
{
    m_protocol->setAttributes(ProtocolColour::Blue, ProtocolStyle::Bold);
    m_protocol->add(u"Ergebnis der Synchronisation:"_s);
    m_protocol->setAttributes(ProtocolColour::Green, ProtocolStyle::Plain);
    for (int i = 0; i < 300; ++i) // several pages
        m_protocol->add(u"Ok bei    : Erzeuge      /q/datei-%1.txt  in  /z"_s.arg(i), 25, 14);
    const QString pdf = m_dir.filePath(u"protokoll.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QString error;
    // On failure the returned error text is shown in the test output.
    QVERIFY2(m_view->print(printer, &error), qPrintable(error));
    QCOMPARE(printer.docName(), u"Ordovix"_s);
    const QByteArray bytes = readAll(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.size() > 1000);

    // pdftotext is optional; without it the test ends after the byte checks.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        return;
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY(text.contains(u"Ergebnis der Synchronisation:"_s));
    QVERIFY(text.contains(u"/q/datei-0.txt"_s));
    QVERIFY(text.contains(u"/q/datei-299.txt"_s));
    // pdftotext ends each page with a form feed, so at least two form feeds means at least two
    // pages.
    QVERIFY(text.count(u'\f') >= 2); // more than one page
}

// Printing into a folder that does not exist must fail, report the file in the error text and
// leave no file behind.
void TestProtocolView::failedPrintReportsTheFile()
{
    m_protocol->add(u"Zeile"_s);
    const QString pdf = m_dir.filePath(u"fehlt/protokoll.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QString error;
    QVERIFY(!m_view->print(printer, &error));
    QCOMPARE(error, MessageTable::format(1108, {pdf}));
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestProtocolView::printsThroughTheDialog()
{
    m_protocol->add(u"Zeile"_s);
    const QString pdf = m_dir.filePath(u"dialog.pdf"_s);
    QString docName;
    // The step reads the document name from the dialog's printer, sets the output file field named
    // "filename" to the target path and accepts the dialog.
    ModalDriver driver({[&](QWidget *modal) {
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        if (!dialog)
            return;
        docName = dialog->printer()->docName();
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
            if (edit->objectName() == u"filename"_s)
                edit->setText(pdf);
        }
        dialog->accept();
    }});
    m_view->printAction()->trigger();
    QVERIFY(driver.done());
    QCOMPARE(docName, u"Ordovix"_s);
    // The file named in the dialog is written as a PDF.
    QVERIFY(readAll(pdf).startsWith("%PDF"));
}

ORDOVIX_WIDGET_TEST_MAIN(TestProtocolView)
#include "tst_protocolview.moc"
