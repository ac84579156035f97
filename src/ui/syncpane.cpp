/*
 * One side of the two-pane file view: a folder tree above a header with the path box and selection
 * counter, and a stack holding a details view, an icon/list view sharing its selection model, and
 * an error label laid over both. A change of the tree's current node drives showFolder, which
 * fills the file list, sets the folder watches and emits folderChanged. The FolderWatcher feeds
 * changed folders into m_pending, and a single-shot timer batches them into one refresh that is
 * held back while a run is active. In expert mode the pane also renames, creates, deletes, copies,
 * pastes and drags files, refusing all changes while a run is active.
 */
#include "syncpane.h"

#include "centringsplitter.h"
#include "fileclipboard.h"
#include "filelistmodel.h"
#include "filedeletion.h"
#include "filesystem.h"
#include "filetransfer.h"
#include "foldertreemodel.h"
#include "folderwatcher.h"
#include "messagetable.h"
#include "panequestion.h"
#include "pathshortener.h"
#include "transferdialog.h"
#include "vxedit.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int RefreshInterval = 300; // ms: at most one refill per interval

const QString TreeHint = u"Auswahl des Quell- bzw. Zielordners für die Synchronisation\n"
                         u"(Strg + Klick: Auto-Auswahlversuch auf anderer Seite)."_s;
const QString ListHint = u"Auswahlfenster für markierte Dateien und Unterordner"_s;
const QString PathHint = u"Anzeige des aktuell ausgewählten Pfades.\n"
                         u"Auch direkte Eingabe möglich, Übernahme dann durch Taste ENTER.\n"
                         u"Schalter rechts im Eingabefeld führt zum nächsthöheren Verzeichnis."_s;
const QString CounterHint = u"Anzahl der unten selektierten Dateien/Ordner."_s;
const QString SplitterHint = u"Zusätzlich Taste Strg: linkes und rechtes Fenster gleichzeitig!\n"
                             u"Doppelklick setzt Splitbar auf Mittelstellung."_s;

// The selection stays visible without the focus.
void keepSelectionVisible(QWidget *view)
{
    // Copies the active highlight colours into the inactive group, so a selection looks the same
    // whether or not its view has the focus.
    QPalette p = view->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(p);
}

} // namespace

SyncPane::SyncPane(FileSystem &fs, Side side, QWidget *parent)
    : QWidget(parent)
    , m_fs(fs)
{
    const bool left = side == Side::Left;
    setObjectName(left ? u"PTSplitter1_pane1"_s : u"PTSplitter1_pane2"_s);
    setMinimumWidth(100);

    m_splitter = new CentringSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(left ? u"PTSplitter2"_s : u"PTSplitter3"_s);
    m_splitter->setToolTip(SplitterHint);
    m_splitter->setChildrenCollapsible(false);

    // Tree and list have their own models over the same FileSystem.
    m_treeModel = new FolderTreeModel(fs, this);
    m_tree = new QTreeView(m_splitter);
    m_tree->setObjectName(left ? u"PTShellTree1"_s : u"PTShellTree2"_s);
    m_tree->setAccessibleName(left ? u"Ordner links"_s : u"Ordner rechts"_s);
    m_tree->setToolTip(TreeHint);
    m_tree->setModel(m_treeModel);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setAccessibleName(left ? u"Ordnerspalte links"_s : u"Ordnerspalte rechts"_s);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(19);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setAutoExpandDelay(700);
    m_tree->setMinimumHeight(60);
    keepSelectionVisible(m_tree);

    auto *lower = new QWidget(m_splitter);
    lower->setMinimumHeight(80);
    m_header = new QWidget(lower);
    m_header->setObjectName(left ? u"Panel2"_s : u"Panel3"_s);
    m_header->setFixedHeight(22);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(2);
    m_pathBox = new VxEdit(m_header);
    m_pathBox->setObjectName(left ? u"ebDirLeft"_s : u"ebDirRight"_s);
    m_pathBox->setAccessibleName(left ? u"Linker Ordner"_s : u"Rechter Ordner"_s);
    m_pathBox->setToolTip(PathHint);
    m_pathBox->setForbiddenKeys(u"<>\"|*?"_s);
    m_pathBox->setButtonVisible(true);
    m_pathBox->setButtonWidth(20);
    m_pathBox->setButtonIcon(QIcon::fromTheme(u"go-up"_s, style()->standardIcon(QStyle::SP_FileDialogToParent)));
    m_pathBox->setButtonToolTip(PathHint);
    m_counter = new QLabel(u"0"_s, m_header);
    m_counter->setObjectName(left ? u"lblSelLeft"_s : u"lblSelRight"_s);
    m_counter->setAccessibleName(left ? u"Auswahl links"_s : u"Auswahl rechts"_s);
    m_counter->setToolTip(CounterHint);
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setMinimumSize(35, 15);
    headerLayout->addWidget(m_pathBox, 1);
    headerLayout->addWidget(m_counter);

    m_listModel = new FileListModel(fs, this);
    m_stack = new QStackedWidget(lower);
    m_details = new QTreeView(m_stack);
    m_details->setObjectName(left ? u"PTShellList1"_s : u"PTShellList2"_s);
    m_details->setModel(m_listModel);
    m_details->header()->setAccessibleName(left ? u"Spalten links"_s : u"Spalten rechts"_s);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->setSortingEnabled(false);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setSortIndicatorShown(true);
    m_details->header()->setSortIndicator(FileListModel::Name, Qt::AscendingOrder);
    m_details->header()->setStretchLastSection(false);
    m_details->setColumnWidth(FileListModel::Name, 220);
    m_details->setColumnWidth(FileListModel::Size, 100);
    m_details->setColumnWidth(FileListModel::Type, 130);
    m_details->setColumnWidth(FileListModel::Modified, 140);
    m_icons = new QListView(m_stack);
    m_icons->setObjectName(left ? u"PTShellList1Icons"_s : u"PTShellList2Icons"_s);
    m_icons->setModel(m_listModel);
    // Both list views share the details view's selection model, so switching the view style keeps
    // the selection, and entries() and selectedCount() can always read it from m_details.
    m_icons->setSelectionModel(m_details->selectionModel());
    m_icons->setUniformItemSizes(true);
    m_icons->setWrapping(true);
    m_icons->setResizeMode(QListView::Adjust);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_details), static_cast<QAbstractItemView *>(m_icons)})
        setupListView(view);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_icons);
    m_error = new QLabel(m_stack);
    m_error->setObjectName(u"listError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    QPalette grey = m_error->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    m_error->setPalette(grey);
    // The label lies over the views and lets mouse events through to them.
    m_error->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_error->hide();

    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(m_header);
    lowerLayout->addWidget(m_stack, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_watcher = new FolderWatcher(this);
    connect(m_watcher, &FolderWatcher::folderChanged, this, &SyncPane::folderWatchFired);
    // An overflow means changes were lost, so everything is marked for refresh; the empty path
    // adds nothing to m_pending.
    connect(m_watcher, &FolderWatcher::overflowed, this, [this] {
        m_pendingAll = true;
        folderWatchFired({});
    });
    // Single-shot and started only when idle, so a burst of changes within 300 ms gives one
    // refresh.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SyncPane::runPendingRefresh);

    // Every change of the current node, by click, key or setFolder, goes through showFolder.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { showFolder(current); });
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        // m_expanded holds paths rather than indexes, so it survives model refreshes; the watched
        // folders follow it.
        m_expanded.insert(m_treeModel->pathOf(index));
        updateWatches();
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        m_expanded.remove(m_treeModel->pathOf(index));
        updateWatches();
    });
    // Lets the current node move to the root before its rows are removed from the model.
    connect(m_treeModel, &FolderTreeModel::nodesAboutToGo, this, &SyncPane::guardRemoval);
    connect(m_details->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateCounter();
        Q_EMIT selectionChanged();
    });
    connect(m_details->header(), &QHeaderView::sectionClicked, this, &SyncPane::headerClicked);
    connect(m_listModel, &FileListModel::attributeColumnAdded, this, [this] {
        // Wide enough for its caption.
        QHeaderView *header = m_details->header();
        // The attribute column is sized to its caption plus 28 pixels.
        const QString caption = m_listModel->headerData(FileListModel::Attributes, Qt::Horizontal, Qt::DisplayRole).toString();
        header->resizeSection(FileListModel::Attributes, header->fontMetrics().horizontalAdvance(caption) + 28);
    });
    // Queued: the in-place editor closes and gives the focus back to its view first,
    // so an error box opens over a settled view, and the rows it edited may change.
    connect(m_listModel, &FileListModel::renameRequested, this,
            [this](int entry, const QString &newName) { renamePath(m_listModel->path(entry), newName); },
            Qt::QueuedConnection);
    connect(m_treeModel, &FolderTreeModel::renameRequested, this, &SyncPane::renamePath, Qt::QueuedConnection);
    connect(m_pathBox, &VxEdit::pressEnter, this, &SyncPane::pathEntered);
    connect(m_pathBox, &VxEdit::buttonClicked, this, &SyncPane::goUp);
    // The path box is filtered for resizes, the tree and its viewport for keys, Ctrl+click and
    // drops, the stack for resizes; the list views are added in setupListView.
    m_pathBox->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    m_stack->installEventFilter(this);

    // At start the root is selected and shows its volumes.
    const QModelIndex root = m_treeModel->rootIndex();
    // setCurrentIndex reaches showFolder through currentChanged; if the root was already current
    // no signal comes and the list is still empty, so showFolder is called directly.
    m_tree->expand(root);
    m_tree->setCurrentIndex(root);
    if (m_folder.isEmpty() && m_listModel->rowCount() == 0)
        showFolder(root);
}

SyncPane::~SyncPane() = default;

void SyncPane::setupListView(QAbstractItemView *view)
{
    view->setToolTip(ListHint);
    // The side is read from the object name, so the constructor must set it before calling
    // setupListView.
    view->setAccessibleName(objectName() == u"PTSplitter1_pane1"_s ? u"Dateien links"_s : u"Dateien rechts"_s);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setFrameShape(QFrame::NoFrame);
    keepSelectionVisible(view);
    connect(view, &QAbstractItemView::activated, this, &SyncPane::openListItem);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        Q_EMIT listMenuRequested(view->viewport()->mapToGlobal(pos));
    });
    // Scrolling changes which rows are visible, so the model is told again.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &SyncPane::updateVisibleRows);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &SyncPane::updateVisibleRows);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

QAbstractItemView *SyncPane::listView() const
{
    // Style 3 is the details view; 0 to 2 all use the QListView in different modes.
    return m_viewStyle == 3 ? static_cast<QAbstractItemView *>(m_details) : m_icons;
}

bool SyncPane::isFolderPath(const QByteArray &path)
{
    // A link counts as a folder when its resolved target is one; a link that resolves to an empty
    // path does not.
    const FileSystem::Kind k = m_fs.kind(path);
    if (k == FileSystem::Kind::Folder)
        return true;
    if (k != FileSystem::Kind::Link)
        return false;
    const QByteArray target = m_fs.canonicalPath(path);
    return !target.isEmpty() && m_fs.kind(target) == FileSystem::Kind::Folder;
}

bool SyncPane::setFolder(const QByteArray &path)
{
    // Choosing the folder already shown only scrolls to it; if it has gone, the lookup below runs
    // and may move the tree.
    if (path == m_folder && (path.isEmpty() || folderStillThere())) {
        m_tree->scrollTo(m_tree->currentIndex());
        return true;
    }
    // False when the tree has no node for the path; the tree then stays where it was.
    const QModelIndex index = m_treeModel->indexForPath(path);
    if (!index.isValid())
        return false;
    // This reaches showFolder through currentChanged, which does not fire if the index already was
    // current.
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

void SyncPane::showFolder(const QModelIndex &index)
{
    // The empty path is the root: its list shows the volumes that are the root's children in the
    // tree.
    const QByteArray path = m_treeModel->pathOf(index);
    m_folder = path;
    // The mount id lets folderStillThere notice another file system under the same path; 0 means
    // unknown and skips that test.
    m_folderMount = 0;
    if (path.isEmpty()) {
        QList<QByteArray> volumes;
        const QModelIndex root = m_treeModel->rootIndex();
        for (int row = 0; row < m_treeModel->rowCount(root); ++row)
            volumes.append(m_treeModel->pathOf(m_treeModel->index(row, 0, root)));
        m_listModel->setVirtualFolders(volumes);
    } else {
        FileSystem::Info info;
        if (m_fs.info(path, info, FileSystem::WithoutAttributes))
            m_folderMount = info.mountId;
        m_listModel->setFolder(path);
    }
    m_error->setText(m_listModel->errorText());
    m_error->setVisible(!m_listModel->errorText().isEmpty());
    // Sized by hand because the label is not a page of the stack; the Resize filter keeps it so.
    m_error->setGeometry(m_stack->rect());
    m_error->raise();
    listView()->scrollToTop();
    updateWatches();
    showPath();
    updateCounter();
    // Deferred, so the views have laid out the new rows before the visible range is measured.
    QTimer::singleShot(0, this, &SyncPane::updateVisibleRows);
    Q_EMIT folderChanged();
    Q_EMIT selectionChanged();
}

std::vector<FileListEntry> SyncPane::entries() const
{
    // Starts from the model's entries and marks those whose rows are selected.
    std::vector<FileListEntry> result = m_listModel->entries();
    // Ranges, not selectedRows(): one pass over the selection however large it is.
    const QItemSelection selection = m_details->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        // Only ranges that start at column 0 are taken, so a row split into column ranges counts
        // once.
        if (range.left() != 0)
            continue;
        // View rows are mapped through entryAt before indexing the entry vector.
        for (int row = range.top(); row <= range.bottom(); ++row)
            result[size_t(m_listModel->entryAt(row))].selected = true;
    }
    return result;
}

void SyncPane::refill()
{
    // Selected names and scroll positions are recorded before the reload replaces the rows.
    QList<QByteArray> selected;
    for (const FileListEntry &e : entries()) {
        if (e.selected)
            selected.append(e.name);
    }
    QAbstractItemView *view = listView();
    const int vertical = view->verticalScrollBar()->value();
    const int horizontal = view->horizontalScrollBar()->value();
    // If the folder vanished, the tree goes to the root, whose showFolder refills the list;
    // nothing is restored then.
    if (!m_folder.isEmpty() && !folderStillThere()) {
        m_tree->setCurrentIndex(m_treeModel->rootIndex());
        return;
    }
    if (m_folder.isEmpty())
        showFolder(m_treeModel->rootIndex());
    else
        m_listModel->setFolder(m_folder);
    m_error->setText(m_listModel->errorText());
    m_error->setVisible(!m_listModel->errorText().isEmpty());
    // Restored by name, so entries that remain keep their selection even if their rows moved;
    // vanished names drop out.
    selectNames(selected);
    view->verticalScrollBar()->setValue(vertical);
    view->horizontalScrollBar()->setValue(horizontal);
    updateCounter();
}

void SyncPane::refreshAll()
{
    // Re-reads every tree node listing an expanded folder, then the current node if it still shows
    // m_folder, then the list.
    for (const QByteArray &path : std::as_const(m_expanded)) {
        for (const QModelIndex &node : m_treeModel->listedNodes(path))
            m_treeModel->refresh(node);
    }
    if (m_treeModel->pathOf(m_tree->currentIndex()) == m_folder)
        m_treeModel->refresh(m_tree->currentIndex());
    refill();
}

void SyncPane::selectNames(const QList<QByteArray> &names)
{
    std::vector<int> rows;
    rows.reserve(size_t(names.size()));
    for (const QByteArray &name : names) {
        const int row = m_listModel->rowOfName(name);
        if (row >= 0)
            rows.push_back(row);
    }
    // Sorting lets consecutive rows merge into one range: rows 3, 4, 5 and 9 become 3 to 5 and 9
    // to 9, each across all columns.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int last = m_listModel->columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(m_listModel->index(rows[i], 0), m_listModel->index(rows[j], last));
        i = j + 1;
    }
    // ClearAndSelect replaces the previous selection; an empty list clears it.
    m_details->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int SyncPane::selectedCount() const
{
    int count = 0;
    const QItemSelection selection = m_details->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        // The same column-0 rule as entries(), counted without building the entry list.
        if (range.left() == 0)
            count += range.height();
    }
    return count;
}

void SyncPane::openListItem(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int entry = m_listModel->entryAt(index.row());
    const QByteArray path = m_listModel->path(entry);
    // A link to a folder opens as that folder; files do nothing.
    if (m_listModel->kind(entry) == FileSystem::Kind::Folder || isFolderPath(path))
        setFolder(path);
}

void SyncPane::pathEntered()
{
    // Only an absolute path to an existing folder is taken; otherwise the text stays.
    const QString text = m_pathBox->text();
    if (!text.startsWith(u'/'))
        return;
    // cleanPath drops trailing slashes and resolves . and .. before encoding to the file system's
    // bytes. Example: /home/u/../x/ becomes /home/x.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(text));
    if (isFolderPath(path))
        setFolder(path);
}

void SyncPane::goUp()
{
    // Nothing above "/" or the root.
    if (!m_folder.isEmpty() && m_folder != "/")
        setFolder(FileSystem::parentPath(m_folder));
}

void SyncPane::updateCounter()
{
    m_counter->setText(QString::number(selectedCount()));
}

void SyncPane::showPath()
{
    const QString full = QString::fromUtf8(m_folder);
    // The box holds a form shortened to its width, recomputed on every resize through the event
    // filter.
    const QString shortened = PathShortener::shorten(full, m_pathBox->width(), m_pathBox->fontMetrics());
    // Exact comparison: on Linux a change of case is another folder.
    if (shortened != m_pathBox->text()) {
        m_pathBox->setText(shortened);
        // Cursor at 0 shows the start of the path.
        m_pathBox->setCursorPosition(0);
    }
}

void SyncPane::setViewStyle(int style)
{
    if (style < 0 || style > 3)
        return;
    m_viewStyle = style;
    if (style == 3) {
        m_stack->setCurrentWidget(m_details);
    } else {
        // 0 large icons, 1 small icons in rows, 2 small icons filled column by column; 3 is the
        // details view above.
        m_icons->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
        m_icons->setIconSize(style == 0 ? QSize(32, 32) : QSize(16, 16));
        m_icons->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setMovement(QListView::Static);
        m_stack->setCurrentWidget(m_icons);
    }
    // The error label must stay above whichever page is now current.
    m_error->raise();
    updateVisibleRows();
}

void SyncPane::setColors(const QColor &compressed, const QColor &encrypted)
{
    m_treeModel->setColors(compressed, encrypted);
    m_listModel->setColors(compressed, encrypted);
}

void SyncPane::headerClicked(int section)
{
    QHeaderView *header = m_details->header();
    if (section == FileListModel::Attributes) {
        // Byte order of the letters; every click turns the direction round.
        m_listModel->sortByAttributes(m_attrSortDirection);
        header->setSortIndicator(section, m_attrSortDirection > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // Flipped after sorting, so the next click sorts the other way.
        m_attrSortDirection = -m_attrSortDirection;
        return;
    }
    // Any other column resets the attribute direction to ascending and sorts by the order the
    // header's indicator shows after the click.
    m_attrSortDirection = 1;
    m_listModel->sortBy(section, header->sortIndicatorOrder());
}

void SyncPane::updateVisibleRows()
{
    QAbstractItemView *view = listView();
    const QRect area = view->viewport()->rect();
    // Probes one pixel inside the viewport's corners for the first and last visible item.
    const QModelIndex first = view->indexAt(area.topLeft() + QPoint(1, 1));
    QModelIndex last = view->indexAt(area.bottomRight() - QPoint(1, 1));
    // Below the end of a short list the bottom-right probe finds nothing, so the left end of the
    // bottom row is tried.
    if (!last.isValid())
        last = view->indexAt(QPoint(1, area.bottom() - 1));
    const int firstRow = first.isValid() ? first.row() : 0;
    // With still nothing, rows are taken as about 12 pixels. Example: a 240-pixel viewport from
    // row 0 gives rows 0 to 21.
    const int lastRow = last.isValid() ? last.row() : firstRow + area.height() / 12 + 1;
    // max keeps the range ordered and non-empty.
    m_listModel->setVisibleRows(firstRow, std::max(firstRow, lastRow));
}

void SyncPane::updateWatches()
{
    QList<QByteArray> folders;
    // Watches the shown folder and each expanded tree folder, each once; the root's empty path is
    // never watched.
    if (!m_folder.isEmpty())
        folders.append(m_folder);
    for (const QByteArray &path : std::as_const(m_expanded)) {
        if (!path.isEmpty() && !folders.contains(path))
            folders.append(path);
    }
    m_watcher->setFolders(folders);
}

void SyncPane::folderWatchFired(const QByteArray &folder)
{
    if (!folder.isEmpty())
        m_pending.insert(folder);
    // During a run changes only accumulate until setRunActive(false) starts the timer; a running
    // timer is not restarted, so the refresh follows at most 300 ms after the first change.
    if (!m_runActive && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void SyncPane::runPendingRefresh()
{
    if (m_runActive)
        return;
    // Takes and clears the pending state first, so changes reported during this refresh count for
    // the next round.
    const QSet<QByteArray> pending = std::exchange(m_pending, {});
    const bool all = std::exchange(m_pendingAll, false);
    for (const QByteArray &path : m_expanded) {
        if (!all && !pending.contains(path))
            continue;
        for (const QModelIndex &node : m_treeModel->listedNodes(path))
            m_treeModel->refresh(node);
    }
    // The list reloads only when its own folder changed, everything is due or the folder vanished;
    // otherwise only the watches are renewed.
    if (all || pending.contains(m_folder) || !folderStillThere())
        refill();
    else
        updateWatches();
}

bool SyncPane::folderStillThere()
{
    if (m_folder.isEmpty())
        return true;
    FileSystem::Info info;
    if (!m_fs.info(m_folder, info, FileSystem::WithoutAttributes))
        return false;
    // A link is judged by its target.
    if (info.kind == FileSystem::Kind::Link)
        return isFolderPath(m_folder);
    // A folder at the same path on another mount counts as gone, such as the empty mount point
    // left after a disk is unmounted.
    return info.kind == FileSystem::Kind::Folder && (m_folderMount == 0 || info.mountId == m_folderMount);
}

void SyncPane::guardRemoval(const QModelIndex &parent, int first, int last)
{
    // A vanishing selected node gives way to the root, never to a neighbour.
    for (QModelIndex i = m_tree->currentIndex(); i.isValid(); i = i.parent()) {
        // Walks up from the current node, so the removal of any of its ancestors counts too.
        if (i.parent() == parent && i.row() >= first && i.row() <= last) {
            m_tree->setCurrentIndex(m_treeModel->rootIndex());
            return;
        }
    }
}

void SyncPane::setMounts(const QList<MountTable::Mount> &mounts)
{
    m_treeModel->setMounts(mounts);
    // After a mount change the shown folder may be gone, which moves the tree to the root; if the
    // root is shown, its volume list is rebuilt.
    if (!folderStillThere())
        m_tree->setCurrentIndex(m_treeModel->rootIndex());
    else if (m_folder.isEmpty())
        refill();
}

void SyncPane::setRunActive(bool active)
{
    m_runActive = active;
    // Ending a run flushes what the watcher reported during it.
    if (!active && (!m_pending.isEmpty() || m_pendingAll))
        m_refreshTimer.start();
}

bool SyncPane::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched == m_tree->viewport()) {
            // Ctrl+click never deselects a node: it selects it like a plain click.
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_tree->indexAt(mouse->position().toPoint());
            // Ctrl+click with the left button on a node selects it like a plain click.
            if ((mouse->modifiers() & Qt::ControlModifier) && index.isValid() && mouse->button() == Qt::LeftButton) {
                m_tree->setFocus(Qt::MouseFocusReason);
                m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                // Consumed, so the tree's own Ctrl+click handling, which would deselect, never
                // runs.
                return true;
            }
        }
        break;
    case QEvent::Resize:
        if (watched == m_stack)
            m_error->setGeometry(m_stack->rect());
        else if (watched == m_pathBox)
            showPath();
        else if (watched == m_details->viewport() || watched == m_icons->viewport())
            updateVisibleRows();
        break;
    case QEvent::FocusIn:
        if (watched == m_details || watched == m_icons)
            Q_EMIT listFocusChanged(true);
        break;
    case QEvent::FocusOut:
        if (watched == m_details || watched == m_icons)
            Q_EMIT listFocusChanged(false);
        break;
    case QEvent::Drop:
        if (watched == m_details->viewport() || watched == m_icons->viewport() || watched == m_tree->viewport())
            return handleDrop(watched, static_cast<QDropEvent *>(event));
        break;
    case QEvent::KeyPress:
        if ((watched == m_details || watched == m_icons) && handleListKey(static_cast<QKeyEvent *>(event)))
            return true;
        if (watched == m_tree && handleTreeKey(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        // F5 and Insert act on a non-repeated release, so holding the key acts once.
        if (key->key() == Qt::Key_F5 && !key->isAutoRepeat() && (watched == m_tree || watched == m_details || watched == m_icons)) {
            refreshAll();
            return true;
        }
        if (key->key() == Qt::Key_Insert && m_expert && !key->isAutoRepeat()
            && (watched == m_tree || watched == m_details || watched == m_icons)) {
            // From the tree the new node opens for renaming, from a list the new row.
            createNewFolder(watched == m_tree);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SyncPane::setExpertMode(bool on)
{
    m_expert = on;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_details), static_cast<QAbstractItemView *>(m_icons),
                                    static_cast<QAbstractItemView *>(m_tree)}) {
        // Dragging, dropping and renaming by edit key or click on a selected item exist only in
        // expert mode; drops default to copying.
        view->setDragEnabled(on);
        view->setAcceptDrops(on);
        view->viewport()->setAcceptDrops(on);
        view->setDropIndicatorShown(on);
        view->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
        view->setDefaultDropAction(Qt::CopyAction);
    }
    const QAbstractItemView::EditTriggers rename = QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
    m_details->setEditTriggers(on ? rename : QAbstractItemView::NoEditTriggers);
    m_icons->setEditTriggers(on ? rename : QAbstractItemView::NoEditTriggers);
    m_tree->setEditTriggers(on ? rename : QAbstractItemView::NoEditTriggers);
}

bool SyncPane::refusedDuringRun()
{
    // While a run is active every changing action stops here after telling the user.
    if (!m_runActive)
        return false;
    PaneQuestion::tell(this, MessageTable::text(1139));
    return true;
}

QList<QByteArray> SyncPane::selectedPaths() const
{
    QList<QByteArray> paths;
    for (const FileListEntry &e : entries()) {
        // Entries with an empty path are skipped.
        if (e.selected && !e.path.isEmpty())
            paths.append(e.path);
    }
    return paths;
}

bool SyncPane::transfer(const QList<QByteArray> &paths, const QByteArray &target, Qt::DropAction action)
{
    if (paths.isEmpty() || target.isEmpty() || refusedDuringRun())
        return false;
    // Any action other than copy or move becomes a move within one file system and a copy across
    // two.
    if (action != Qt::CopyAction && action != Qt::MoveAction)
        action = FileTransfer::sameFileSystem(m_fs, paths.first(), target) ? Qt::MoveAction : Qt::CopyAction;
    // Nested in its own event pumping, nothing else may start on this pane meanwhile.
    if (m_transferring)
        return false;
    // The rollback clears m_transferring on every return.
    const QScopedValueRollback busy(m_transferring, true);
    const FileTransfer::Mode mode = action == Qt::MoveAction ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy;
    bool done;
    FileOperationFailures failures;
    {
        // Scoped, so the progress dialog is closed before the list is refilled and failures are
        // shown.
        TransferDialog dialog(this, mode == FileTransfer::Mode::Move);
        FileTransfer job(m_fs, dialog);
        done = job.run(paths, target, mode);
        failures = job.failures();
    }
    refill();
    if (!failures.isEmpty())
        PaneQuestion::tellFailures(this, failures);
    return done;
}

bool SyncPane::paste()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QList<QByteArray> paths = FileClipboard::paths(data);
    // Nothing is pasted without clipboard paths or while the root is shown, as the root is no
    // folder.
    if (paths.isEmpty() || m_folder.isEmpty())
        return false;
    const bool cut = FileClipboard::isCut(data);
    const bool done = transfer(paths, m_folder, cut ? Qt::MoveAction : Qt::CopyAction);
    // What was cut is gone from its place now; a second paste would find nothing.
    if (done && cut)
        QGuiApplication::clipboard()->clear();
    return done;
}

void SyncPane::copyToClipboard(bool cut)
{
    copyToClipboard(selectedPaths(), cut);
}

void SyncPane::copyToClipboard(const QList<QByteArray> &paths, bool cut)
{
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setMimeData(FileClipboard::mimeData(paths, cut));
}

QByteArray SyncPane::createNewFolder(bool inTree)
{
    if (m_folder.isEmpty() || refusedDuringRun())
        return {};
    // Tries Neuer Ordner, then Neuer Ordner (2), (3) and so on until no entry of any kind has the
    // name.
    const QByteArray base = QByteArrayLiteral("Neuer Ordner");
    QByteArray path = FileSystem::joinPath(m_folder, base);
    for (int n = 2; m_fs.kind(path) != FileSystem::Kind::None; ++n)
        path = FileSystem::joinPath(m_folder, base + " (" + QByteArray::number(n) + ')');
    if (!m_fs.createFolder(path)) {
        PaneQuestion::tell(this, MessageTable::text(1131) + u"\n\n"_s + QString::fromUtf8(path) + u" ("_s
                                     + m_fs.lastErrorText() + u')');
        return {};
    }
    // Tree nodes listing the folder are refreshed so the new child appears.
    for (const QModelIndex &node : m_treeModel->listedNodes(m_folder))
        m_treeModel->refresh(node);
    if (inTree) {
        // The list keeps its selection: it may be what the next run copies.
        refill();
        if (m_expert) {
            // Expanding the current node lists the new child before its index is looked up.
            m_tree->expand(m_tree->currentIndex());
            const QModelIndex node = m_treeModel->indexForPath(path);
            m_tree->scrollTo(node);
            m_tree->setFocus(Qt::OtherFocusReason);
            m_tree->edit(node);
        }
        return path;
    }
    refill();
    // After the refill the new entry's row is found by name; -1 when it is not listed.
    const int row = m_listModel->rowOfName(FileSystem::fileName(path));
    if (row >= 0) {
        const QModelIndex index = m_listModel->index(row, FileListModel::Name);
        QAbstractItemView *view = listView();
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(index);
        if (m_expert) {
            view->setFocus(Qt::OtherFocusReason);
            view->edit(index);
        }
    }
    return path;
}

void SyncPane::renamePath(const QByteArray &from, const QString &newName)
{
    const QByteArray name = QFile::encodeName(newName);
    // The new name must be one path component: empty, containing a slash, . or .. is dropped
    // without a message.
    if (from.isEmpty() || name.isEmpty() || name.contains('/') || name == "." || name == ".." || refusedDuringRun())
        return;
    const QByteArray to = FileSystem::joinPath(FileSystem::parentPath(from), name);
    // Never replaces: an existing name refuses the rename.
    if (!m_fs.renameEntry(from, to)) {
        PaneQuestion::tell(this, MessageTable::text(1131) + u"\n\n"_s + QString::fromUtf8(from) + u" ("_s
                                     + m_fs.lastErrorText() + u')');
        return;
    }
    followRename(from, to);
}

void SyncPane::followRename(const QByteArray &from, const QByteArray &to)
{
    const QByteArray parent = FileSystem::parentPath(from);
    // Maps a path at or below the old path to the same place under the new one. Example: from /a/b
    // to /a/c, /a/b/d becomes /a/c/d.
    const auto moved = [&](const QByteArray &path) {
        return FileSystem::isAtOrBelow(path, from) ? to + path.mid(from.size()) : path;
    };
    QList<QByteArray> selected;
    // Selected names are recorded before the refresh and mapped, so a renamed selected item keeps
    // its selection under its new name.
    for (const FileListEntry &e : entries()) {
        if (e.selected)
            selected.append(FileSystem::fileName(moved(e.path)));
    }
    const QByteArray folder = moved(m_folder);
    QList<QByteArray> reopen;
    // Expanded paths inside the renamed item leave m_expanded and are collected under their new
    // paths.
    for (auto it = m_expanded.begin(); it != m_expanded.end();) {
        if (FileSystem::isAtOrBelow(*it, from)) {
            reopen.append(moved(*it));
            it = m_expanded.erase(it);
        } else {
            ++it;
        }
    }
    for (const QModelIndex &node : m_treeModel->listedNodes(parent))
        m_treeModel->refresh(node);
    // Sorted so a parent comes before its children, as a child's index exists only once its parent
    // is expanded.
    std::sort(reopen.begin(), reopen.end());
    for (const QByteArray &path : std::as_const(reopen))
        m_tree->expand(m_treeModel->indexForPath(path));
    // If the shown folder lay inside the renamed item the tree follows it; if the renamed item lay
    // in the shown folder the list reloads and reselects by the new names.
    if (folder != m_folder) {
        setFolder(folder);
    } else if (m_folder == parent) {
        refill();
        selectNames(selected);
    }
}

void SyncPane::deleteSelected(bool permanently)
{
    deleteItems(selectedPaths(), permanently);
}

bool SyncPane::deleteItems(const QList<QByteArray> &paths, bool permanently)
{
    if (paths.isEmpty() || refusedDuringRun())
        return false;
    // The question names the number of items.
    const QString question = MessageTable::format(permanently ? 1138 : 1137, {QString::number(paths.size())});
    if (PaneQuestion::ask(this, question, {PaneQuestion::Yes, PaneQuestion::No}) != PaneQuestion::Yes)
        return false;
    FileDeletion deletion(m_fs);
    deletion.run(paths, permanently);
    refill();
    if (!deletion.failures().isEmpty())
        PaneQuestion::tellFailures(this, deletion.failures());
    // True only when nothing failed; a No answer returns false earlier.
    return deletion.failures().isEmpty();
}

bool SyncPane::handleTreeKey(QKeyEvent *key)
{
    if (!m_expert)
        return false;
    // Only Ctrl, Shift and Alt count, so keypad or other modifiers do not block the shortcuts.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool remove = key->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
    const bool copy = key->key() == Qt::Key_C && mods == Qt::ControlModifier;
    const bool cut = key->key() == Qt::Key_X && mods == Qt::ControlModifier;
    if (key->key() == Qt::Key_V && mods == Qt::ControlModifier) {
        paste();
        return true;
    }
    if (!remove && !copy && !cut)
        return false;
    // The selected folder is the item, as the list's selection is there. The root
    // has no path; a volume may be copied but is never deleted or moved away (the
    // tree's flags: dragged, renamed).
    const QModelIndex node = m_tree->currentIndex();
    const Qt::ItemFlags flags = m_treeModel->flags(node);
    const QByteArray path = m_treeModel->pathOf(node);
    // Copy needs a draggable node, cut and delete an editable one; the key is consumed even when
    // refused.
    if (path.isEmpty() || !(flags & (copy ? Qt::ItemIsDragEnabled : Qt::ItemIsEditable)))
        return true;
    if (!remove) {
        copyToClipboard({path}, cut);
        return true;
    }
    const QByteArray parent = FileSystem::parentPath(path);
    // Shift+Delete deletes permanently; after deleting, the parent is refreshed and shown.
    if (deleteItems({path}, mods == Qt::ShiftModifier)) {
        for (const QModelIndex &listed : m_treeModel->listedNodes(parent))
            m_treeModel->refresh(listed);
        setFolder(parent);
    }
    return true;
}

bool SyncPane::handleListKey(QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Ctrl+V works in every mode; the other keys only in expert mode.
    if (key->key() == Qt::Key_V && mods == Qt::ControlModifier) {
        paste();
        return true;
    }
    if (!m_expert)
        return false;
    if (key->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        deleteSelected(mods == Qt::ShiftModifier);
        return true;
    }
    if ((key->key() == Qt::Key_C || key->key() == Qt::Key_X) && mods == Qt::ControlModifier) {
        copyToClipboard(key->key() == Qt::Key_X);
        return true;
    }
    // Alt+Enter asks the window for the properties of the selection.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::AltModifier) {
        Q_EMIT propertiesRequested();
        return true;
    }
    return false;
}

bool SyncPane::handleDrop(QObject *viewport, QDropEvent *event)
{
    // Outside expert mode the view handles the event itself.
    if (!m_expert)
        return false;
    const QList<QByteArray> paths = FileClipboard::paths(event->mimeData());
    const QPoint pos = event->position().toPoint();
    QByteArray target;
    if (viewport == m_tree->viewport()) {
        // Over the tree the drop goes into the node under the pointer; a node without a path gives
        // no target.
        target = m_treeModel->pathOf(m_tree->indexAt(pos));
    } else {
        // On a folder item into it, elsewhere into the list's folder.
        const QModelIndex index = listView()->indexAt(pos);
        target = m_folder;
        if (index.isValid()) {
            const int entry = m_listModel->entryAt(index.row());
            if (isFolderPath(m_listModel->path(entry)))
                target = m_listModel->path(entry);
        }
    }
    // Ignored but consumed, so the view performs no drop of its own.
    if (paths.isEmpty() || target.isEmpty()) {
        event->ignore();
        return true;
    }
    // The action follows from the offered actions, the held modifiers and whether source and
    // target share a file system.
    const Qt::DropAction action = FileClipboard::dropAction(event->possibleActions(), event->modifiers(),
                                                            FileTransfer::sameFileSystem(m_fs, paths.first(), target));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return true;
    }
    event->setDropAction(action);
    event->accept();
    // After the drag has ended, so the source's drag loop is not nested in our dialogs.
    QTimer::singleShot(0, this, [this, paths, target, action] { transfer(paths, target, action); });
    return true;
}
