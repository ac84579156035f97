// The manual-selection list "vlToDo" over the engine's ToDoList: what the rows show,
// ticks through clicks, keys and the model all landing in the one list, locking
// during a run, a test run's many rows arriving in batches, fitted columns.

#include "testmain.h"

#include "manualselectionview.h"
#include "todolist.h"
#include "todolistmodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// Builds a row with an action code chosen by kind. For example, UpdateFile gets 1025, while the
// three folder kinds keep the default code.
ToDoRow makeRow(RowKind kind, const QByteArray &source, const QByteArray &target, int image)
{
    ToDoRow row;
    row.kind = kind;
    row.sourcePath = source;
    row.targetFolder = target;
    row.image = image;
    switch (kind) {
    case RowKind::CreateFolder:
    case RowKind::DeleteFolder:
    case RowKind::CarryDeleteFolder: break;
    case RowKind::CreateFile:
    case RowKind::CopyBack: row.actionCode = 1024; break;
    case RowKind::UpdateFile: row.actionCode = 1025; break;
    case RowKind::DeleteFile:
    case RowKind::CarryDeleteFile: row.actionCode = 1059; break;
    case RowKind::Conflict: row.actionCode = 1192; break;
    }
    return row;
}

// Each row's tick, read straight from the list and not through the model.
QList<bool> checks(const ToDoList &list)
{
    QList<bool> result;
    for (int i = 0; i < list.rowCount(); ++i)
        result << list.isChecked(i);
    return result;
}

// Counts pixels of a 16x16 rendering that are mostly opaque (alpha over 128) and strongly red (red
// over 150, green and blue under 80). picturesByPhase expects 0 for copies and more than 10 for
// deletions.
int redPixels(const QIcon &icon)
{
    const QImage image = icon.pixmap(16, 16).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() > 128 && c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    }
    return count;
}

} // namespace

// Each test gets a fresh list and a shown 800x300 view over it. cleanup() destroys the view before
// the list.
class TestManualSelectionView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rowsShowTheirTexts();
    void actionTextByKind_data();
    void actionTextByKind();
    void picturesByPhase();
    void ticksGoThroughTheList();
    void keys_data();
    void keys();
    void releaseWithoutPressDoesNothing();
    void lockedChecksStay();
    void showsTheRowBeingCarriedOut();
    void removedRowsLeaveTheView();
    void manyRowsArriveInBatches();
    void fitColumnsOnce();

private:
    void fill(); // five rows, two of each sync direction and a deletion
    void settle();
    QRect checkBoxRect(int row) const;
    ToDoListModel *model() const { return m_view->toDoModel(); }

    std::unique_ptr<ToDoList> m_list;
    std::unique_ptr<ManualSelectionView> m_view;
};

void TestManualSelectionView::init()
{
    m_list = std::make_unique<ToDoList>();
    m_view = std::make_unique<ManualSelectionView>(*m_list);
    m_view->resize(800, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestManualSelectionView::cleanup()
{
    // View first, since it was built on *m_list.
    m_view.reset();
    m_list.reset();
}

void TestManualSelectionView::fill()
{
    // Pictures 0, 0, 1, 2, 3, so rows 0 and 1 share one; picturesByPhase and the key tests rely on
    // this order.
    m_list->append(makeRow(RowKind::CreateFolder, "/q/neu/", "/z/neu/", 0));
    m_list->append(makeRow(RowKind::CreateFile, "/q/neu/a.txt", "/z/neu", 0));
    m_list->append(makeRow(RowKind::UpdateFile, "/z/b.txt", "/q", 1));
    m_list->append(makeRow(RowKind::DeleteFile, "/z/alt.txt", "", 2));
    m_list->append(makeRow(RowKind::DeleteFolder, "/q/weg/", "", 3));
    settle();
}

void TestManualSelectionView::settle()
{
    // flush() moves appended rows into the model now, and one event pass lets the view lay them
    // out before any check.
    model()->flush();
    QCoreApplication::processEvents();
}

QRect TestManualSelectionView::checkBoxRect(int row) const
{
    // Asks the view's style where a column-0 item's check indicator lies, using the features the
    // row shows (check, text, picture). A click at its centre then hits the box on any style.
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    option.rect = m_view->visualRect(model()->index(row, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = m_view->iconSize();
    return m_view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_view.get());
}

void TestManualSelectionView::rowsShowTheirTexts()
{
    // \xff\xfe is not valid UTF-8; it checks the replacement characters shown below.
    m_list->append(makeRow(RowKind::CreateFile, "/q/b\xff\xfe.txt", "/z/ordner", 0));
    m_list->append(makeRow(RowKind::DeleteFolder, "/z/weg/", "", 2));
    settle();
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(model()->columnCount(), 3);
    const QStringList headers{model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                              model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                              model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString()};
    QCOMPARE(headers, (QStringList{u"Quellpfad"_s, u"Nötige Aktion"_s, u"Zielordner"_s}));
    // The action column has a fixed width of 100.
    QCOMPARE(m_view->header()->sectionSize(1), 100);

    // Bytes that are not UTF-8 show as replacement characters; the row keeps them.
    QCOMPARE(model()->index(0, 0).data().toString(), u"/q/b\uFFFD\uFFFD.txt"_s);
    QCOMPARE(m_list->row(0).sourcePath, QByteArray("/q/b\xff\xfe.txt"));
    QCOMPARE(model()->index(0, 1).data().toString(), u"Erzeuge       in"_s);
    QCOMPARE(model()->index(0, 2).data().toString(), u"/z/ordner"_s);
    QCOMPARE(model()->index(1, 0).data().toString(), u"/z/weg/"_s);
    QCOMPARE(model()->index(1, 2).data().toString(), QString());
    // Only column 0 carries a check state, and new rows start unticked.
    QCOMPARE(model()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(!model()->index(0, 1).data(Qt::CheckStateRole).isValid());

    QCOMPARE(m_view->objectName(), u"vlToDo"_s);
    QVERIFY(!m_view->accessibleName().isEmpty());
    QVERIFY(!m_view->rootIsDecorated());
    QVERIFY(m_view->uniformRowHeights());
    QCOMPARE(m_view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
}

void TestManualSelectionView::actionTextByKind_data()
{
    QTest::addColumn<RowKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("create folder") << RowKind::CreateFolder << u"Erzeuge      "_s;
    QTest::newRow("create file") << RowKind::CreateFile << u"Erzeuge       in"_s;
    QTest::newRow("update file") << RowKind::UpdateFile << u"Aktualisiere  in"_s;
    QTest::newRow("delete folder") << RowKind::DeleteFolder << u"Lösche       "_s;
    QTest::newRow("delete file") << RowKind::DeleteFile << u"Lösche       "_s;
    QTest::newRow("carried folder deletion") << RowKind::CarryDeleteFolder << u"Lösche       "_s;
    QTest::newRow("carried file deletion") << RowKind::CarryDeleteFile << u"Lösche       "_s;
    QTest::newRow("conflict") << RowKind::Conflict << u"Konflikt     "_s;
    QTest::newRow("copy back") << RowKind::CopyBack << u"Erzeuge       in"_s;
}

void TestManualSelectionView::actionTextByKind()
{
    // The text is made from the kind and action when shown, not kept per row.
    QFETCH(RowKind, kind);
    QFETCH(QString, text);
    // Two rows of one kind must show the same text, and it must match the row's own actionText().
    m_list->append(makeRow(kind, "/q/a", "/z/", 0));
    m_list->append(makeRow(kind, "/q/b", "/z/", 0));
    settle();
    QCOMPARE(model()->index(0, 1).data().toString(), text);
    QCOMPARE(model()->index(1, 1).data().toString(), text);
    QCOMPARE(m_list->row(1).actionText(), text);
}

void TestManualSelectionView::picturesByPhase()
{
    fill();
    QList<QImage> images;
    // One picture per row. Rows 0 and 1 share phase 0 and must be equal; the other pairs compared
    // must differ.
    for (int row = 0; row < 5; ++row) {
        const QIcon icon = model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());
        images << icon.pixmap(16, 16).toImage();
    }
    QCOMPARE(images[0], images[1]); // both phase 0
    QVERIFY(images[0] != images[2]);
    QVERIFY(images[3] != images[4]);
    QVERIFY(images[2] != images[3]);
    // Deletions carry a red cross, copies none.
    QCOMPARE(redPixels(model()->image(0)), 0);
    QCOMPARE(redPixels(model()->image(1)), 0);
    QVERIFY(redPixels(model()->image(2)) > 10);
    QVERIFY(redPixels(model()->image(3)) > 10);
    // Only column 0 carries a picture.
    QVERIFY(!model()->index(0, 2).data(Qt::DecorationRole).isValid());
}

void TestManualSelectionView::ticksGoThroughTheList()
{
    fill();
    // The spy counts tick changes from any source: clicks, keys, the model or the list.
    QSignalSpy changed(m_view.get(), &ManualSelectionView::checksChanged);

    // A click on the check box.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, checkBoxRect(2).center());
    QCOMPARE(checks(*m_list), (QList<bool>{false, false, true, false, false}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model()->index(2, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, checkBoxRect(2).center());
    QCOMPARE(checks(*m_list), QList<bool>(5, false));
    QCOMPARE(changed.size(), 2);

    // Through the model.
    QVERIFY(model()->setData(model()->index(4, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m_list->row(4).checked);
    QVERIFY(!model()->setData(model()->index(4, 1), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(m_list->row(4).checked);

    // The list changed by the engine shows in the view.
    QSignalSpy data(model(), &QAbstractItemModel::dataChanged);
    // A change made on the list reaches the model as one dataChanged and the view as the fourth
    // checksChanged: two clicks, one setData and this one.
    m_list->setChecked(0, true);
    QCOMPARE(model()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QCOMPARE(data.size(), 1);
    QCOMPARE(changed.size(), 4);
}

void TestManualSelectionView::keys_data()
{
    QTest::addColumn<QList<bool>>("before");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QList<bool>>("after");
    // Five rows from fill(). For example, Enter with rows 1 and 3 selected on {T,F,T,F,F} gives
    // {T,T,T,T,F}, since it ticks and never unticks.
    const QList<bool> none(5, false), all(5, true);
    const QList<bool> some{true, false, true, false, false};
    QTest::newRow("Ctrl+A ticks all") << some << QList<int>{1} << int(Qt::Key_A)
                                      << Qt::KeyboardModifiers(Qt::ControlModifier) << all;
    QTest::newRow("Ctrl+N unticks all") << some << QList<int>{1} << int(Qt::Key_N)
                                        << Qt::KeyboardModifiers(Qt::ControlModifier) << none;
    QTest::newRow("Enter ticks the selected") << some << QList<int>{1, 3} << int(Qt::Key_Return)
                                              << Qt::KeyboardModifiers() << QList<bool>{true, true, true, true, false};
    QTest::newRow("keypad Enter") << none << QList<int>{4} << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << QList<bool>{false, false, false, false, true};
    // Delete with rows 0, 2 and 3 selected on all ticked leaves only rows 1 and 4 ticked.
    QTest::newRow("Delete unticks the selected") << all << QList<int>{0, 2, 3} << int(Qt::Key_Delete)
                                                 << Qt::KeyboardModifiers() << QList<bool>{false, true, false, false, true};
    QTest::newRow("plain A changes nothing") << some << QList<int>{1} << int(Qt::Key_A)
                                             << Qt::KeyboardModifiers() << some;
}

void TestManualSelectionView::keys()
{
    QFETCH(QList<bool>, before);
    QFETCH(QList<int>, selected);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QList<bool>, after);
    fill();
    // The starting ticks are set before the spy exists, so only the key's change is counted.
    for (int row = 0; row < before.size(); ++row)
        m_list->setChecked(row, before[row]);
    for (int row : selected)
        m_view->selectionModel()->select(model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view->setFocus();
    QSignalSpy changed(m_view.get(), &ManualSelectionView::checksChanged);
    QTest::keyClick(m_view.get(), Qt::Key(key), modifiers);
    QCOMPARE(checks(*m_list), after);
    // Only the plain A row expects no signal. In every other row the key changes or re-sets the
    // ticks and emits.
    QCOMPARE(changed.isEmpty(), before == after && key == Qt::Key_A && modifiers == Qt::NoModifier);
    for (int row = 0; row < 5; ++row)
        QCOMPARE(model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, after[row]);
    // The rows stay selected (a tick is no reset of the list).
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), selected.size());
}

void TestManualSelectionView::releaseWithoutPressDoesNothing()
{
    // The Enter that closed a message box is released over the list: no tick.
    fill();
    m_view->selectionModel()->select(model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A release alone, like the one left by a box closed with Enter, must not tick. A press
    // followed by a release does.
    QTest::keyRelease(m_view.get(), Qt::Key_Return);
    QCOMPARE(checks(*m_list), QList<bool>(5, false));
    QTest::keyPress(m_view.get(), Qt::Key_Return);
    QTest::keyRelease(m_view.get(), Qt::Key_Return);
    QVERIFY(m_list->row(1).checked);
}

void TestManualSelectionView::lockedChecksStay()
{
    fill();
    m_list->setChecked(1, true);
    // While locked, keys, clicks and setData all leave the ticks as they are and emit nothing, and
    // rows are not user-checkable.
    m_view->setChecksLocked(true);
    QVERIFY(m_view->checksLocked());
    m_view->selectionModel()->select(model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy changed(m_view.get(), &ManualSelectionView::checksChanged);
    const QList<bool> before = checks(*m_list);

    QTest::keyClick(m_view.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, checkBoxRect(3).center());
    QVERIFY(!model()->setData(model()->index(2, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(checks(*m_list), before);
    QVERIFY(changed.isEmpty());
    QVERIFY(!(model()->flags(model()->index(0, 0)) & Qt::ItemIsUserCheckable));

    // After the run the ticks can change again.
    m_view->setChecksLocked(false);
    // Unlocked again, one Ctrl+N unticks row 1 and emits once.
    QTest::keyClick(m_view.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(checks(*m_list), QList<bool>(5, false));
    QCOMPARE(changed.size(), 1);
}

void TestManualSelectionView::showsTheRowBeingCarriedOut()
{
    // With 500 rows, row 420 lies far below the 300-pixel-high view. Selecting it must select it,
    // make it current and scroll it into view.
    for (int i = 0; i < 500; ++i)
        m_list->append(makeRow(RowKind::CreateFile, "/q/datei-" + QByteArray::number(i), "/z", 0));
    settle();
    m_list->setSelectedRow(-1);
    m_list->setSelectedRow(420);
    QCOMPARE(m_view->selectionModel()->selectedRows(), QModelIndexList{model()->index(420, 0)});
    QCOMPARE(m_view->currentIndex().row(), 420);
    QVERIFY(m_view->viewport()->rect().contains(m_view->visualRect(model()->index(420, 0)).center()));
    m_list->setSelectedRow(-1);
    QVERIFY(m_view->selectionModel()->selectedRows().isEmpty());

    // A row the view has not taken in yet is taken in first.
    m_list->append(makeRow(RowKind::CreateFile, "/q/spaet", "/z", 0));
    // Row 500 was appended without settle(), so the view must take it in before it can select it.
    m_list->setSelectedRow(500);
    QCOMPARE(m_view->currentIndex().row(), 500);
}

void TestManualSelectionView::removedRowsLeaveTheView()
{
    fill();
    m_list->setChecked(0, true);
    m_list->setChecked(3, true);
    QSignalSpy changed(m_view.get(), &ManualSelectionView::checksChanged);
    // Removes ticked rows that are not deletions. Row 0 (create folder) goes, row 3 (delete file)
    // stays, and the view emits once.
    m_list->removeCheckedRows([](const ToDoRow &row) { return !row.isDeletionRow(); });
    QCOMPARE(model()->rowCount(), 4);
    QCOMPARE(model()->index(0, 0).data().toString(), u"/q/neu/a.txt"_s);
    QCOMPARE(changed.size(), 1);
    // clear() empties the model at once, and later appends still arrive.
    m_list->clear();
    QCOMPARE(model()->rowCount(), 0);
    m_list->append(makeRow(RowKind::CreateFile, "/q/x", "/z", 0));
    settle();
    QCOMPARE(model()->rowCount(), 1);
}

void TestManualSelectionView::manyRowsArriveInBatches()
{
    QSignalSpy insertions(model(), &QAbstractItemModel::rowsInserted);
    // 50,000 appends, each followed by an event pass, must arrive in fewer than 500 insertions,
    // which is more than 100 rows per batch on average.
    constexpr int Rows = 50000;
    for (int i = 0; i < Rows; ++i) {
        m_list->append(makeRow(RowKind::CreateFile, "/quelle/ordner/datei-" + QByteArray::number(i), "/ziel/ordner", 0));
        QCoreApplication::processEvents(); // as a test run does between items
    }
    QTRY_COMPARE(model()->rowCount(), Rows);
    QVERIFY2(insertions.size() < Rows / 100, qPrintable(QString::number(insertions.size())));
    m_view->scrollToBottom();
    QTRY_VERIFY(m_view->viewport()->rect().contains(m_view->visualRect(model()->index(Rows - 1, 0)).center()));
    // Every row shows what was appended, made from the shared folders and names.
    for (int row : {0, Rows / 2, Rows - 1}) {
        QCOMPARE(model()->index(row, 0).data().toString(), u"/quelle/ordner/datei-%1"_s.arg(row));
        QCOMPARE(model()->index(row, 1).data().toString(), u"Erzeuge       in"_s);
        QCOMPARE(model()->index(row, 2).data().toString(), u"/ziel/ordner"_s);
    }

    // Ticking and carrying out still work on the batched rows.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model()->setData(model()->index(Rows / 2, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m_list->isChecked(Rows / 2));
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    // Removal resets the model once, without per-row removals. Row 25,000 then shows datei-25001.
    m_list->removeCheckedRows([](const ToDoRow &row) { return row.isSyncRow(); });
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model()->rowCount(), Rows - 1);
    QCOMPARE(model()->index(Rows / 2, 0).data().toString(), u"/quelle/ordner/datei-%1"_s.arg(Rows / 2 + 1));
}

void TestManualSelectionView::fitColumnsOnce()
{
    fill();
    const QByteArray longest = "/q/ein/sehr/langer/pfad/mit/vielen/ordnern/darin/und/einer/datei.txt";
    m_list->append(makeRow(RowKind::CreateFile, longest, "/z/ziel/ordner/tief/drinnen", 0));
    settle();
    m_view->fitColumns();
    const QFontMetrics metrics(m_view->font());
    const int source = m_view->header()->sectionSize(0);
    const int target = m_view->header()->sectionSize(2);
    // The widest text fits with its check box and picture, without much room to spare.
    QVERIFY(source >= metrics.horizontalAdvance(QString::fromLatin1(longest)) + m_view->iconSize().width() + 16);
    QVERIFY(source < metrics.horizontalAdvance(QString::fromLatin1(longest)) + 100);
    QVERIFY(target >= metrics.horizontalAdvance(u"/z/ziel/ordner/tief/drinnen"_s));
    QVERIFY(target < metrics.horizontalAdvance(u"/z/ziel/ordner/tief/drinnen"_s) + 60);
    QCOMPARE(m_view->header()->sectionSize(1), 100);
    // Their text stays whole on screen.
    QCOMPARE(model()->index(5, 0).data().toString(), QString::fromLatin1(longest));

    // Later rows do not move the columns; only the next fit does.
    m_list->append(makeRow(RowKind::CreateFile, longest + longest, "/z", 0));
    settle();
    QCOMPARE(m_view->header()->sectionSize(0), source);
    m_view->fitColumns();
    QVERIFY(m_view->header()->sectionSize(0) > source);
}

ORDOVIX_WIDGET_TEST_MAIN(TestManualSelectionView)
#include "tst_manualselectionview.moc"
