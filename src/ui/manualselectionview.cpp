#include "manualselectionview.h"

#include "charadvancetable.h"
#include "todolist.h"
#include "todolistmodel.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

using namespace Qt::StringLiterals;

ManualSelectionView::ManualSelectionView(ToDoList &list, QWidget *parent)
    : QTreeView(parent)
{
    setObjectName(u"vlToDo"_s);
    setAccessibleName(u"Ergebnis des jeweils letzten Testlaufes"_s);
    m_model = new ToDoListModel(list, this);
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(NoEditTriggers);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->resizeSection(ToDoListModel::SourceColumn, 300);
    header()->resizeSection(ToDoListModel::ActionColumn, ActionColumnWidth);
    header()->resizeSection(ToDoListModel::TargetColumn, 300);

    connect(m_model, &ToDoListModel::checksChanged, this, &ManualSelectionView::checksChanged);
    connect(&list, &ToDoList::selectionChanged, this, &ManualSelectionView::showRow);
}

ToDoListModel *ManualSelectionView::toDoModel() const
{
    return m_model;
}

void ManualSelectionView::setChecksLocked(bool locked)
{
    m_model->setChecksLocked(locked);
}

bool ManualSelectionView::checksLocked() const
{
    return m_model->checksLocked();
}

void ManualSelectionView::doItemsLayout()
{
    QElapsedTimer timer;
    timer.start();
    QTreeView::doItemsLayout();
    // Laying out all rows costs more the more rows there are: batches of new rows
    // come less often then, so a test run never waits long for the list.
    m_model->setFlushInterval(int(qMin<qint64>(timer.elapsed() * 10, 2000)));
}

void ManualSelectionView::showRow(int row)
{
    // The row a manual run carries out is selected and scrolled into view.
    if (row < 0) {
        clearSelection();
        return;
    }
    m_model->flush();
    const QModelIndex index = m_model->index(row, ToDoListModel::SourceColumn);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

QList<int> ManualSelectionView::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ManualSelectionView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && (event->key() == Qt::Key_A || event->key() == Qt::Key_N)) {
        if (!m_model->checksLocked())
            m_model->list().setAllChecked(event->key() == Qt::Key_A);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
        // Acted on when released; the press is remembered so that a release whose
        // press went elsewhere (the Enter that closed a message box) does nothing.
        if (!event->isAutoRepeat())
            m_pressedKey = event->key();
        event->accept();
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

void ManualSelectionView::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Delete) {
        QTreeView::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || key != m_pressedKey)
        return;
    m_pressedKey = 0;
    m_model->setRowsChecked(selectedRows(), key != Qt::Key_Delete);
}

int ManualSelectionView::fittedWidth(int column) const
{
    // Estimating every row from cached character widths is cheap; only the few
    // widest candidates are then measured exactly, with check box and picture.
    constexpr int Candidates = 8;
    const CharAdvanceTable table(font());
    const ToDoList &list = m_model->list();
    const PathTable &paths = list.paths();
    // Rows share their folders: each folder is measured once.
    std::vector<int> folderWidths(size_t(paths.folderCount()), -1);
    std::vector<std::pair<int, int>> widest; // (estimated width, row), widest first
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const PathTable::Ref ref = column == ToDoListModel::SourceColumn ? list.sourceRef(row) : list.targetRef(row);
        int &folderWidth = folderWidths[ref.folder];
        if (folderWidth < 0)
            folderWidth = table.widthOfUtf8(paths.folder(ref.folder));
        const int width = folderWidth + table.widthOfUtf8(paths.name(ref.name));
        if (int(widest.size()) == Candidates && width <= widest.back().first)
            continue;
        widest.insert(std::upper_bound(widest.begin(), widest.end(), std::pair{width, row},
                                       [](const auto &a, const auto &b) { return a.first > b.first; }),
                      {width, row});
        if (int(widest.size()) > Candidates)
            widest.pop_back();
    }
    int result = header()->sectionSizeHint(column);
    for (const auto &[width, row] : widest)
        result = qMax(result, sizeHintForIndex(m_model->index(row, column)).width());
    return result + 4;
}

void ManualSelectionView::fitColumns()
{
    m_model->flush();
    for (int column : {int(ToDoListModel::SourceColumn), int(ToDoListModel::TargetColumn)})
        header()->resizeSection(column, fittedWidth(column));
}
