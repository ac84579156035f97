#include "syncpane.h"

#include "centringsplitter.h"
#include "filesystem.h"
#include "panelistmodel.h"
#include "vxedit.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QByteArray parentOf(const QByteArray &path)
{
    if (path.isEmpty() || path == "/")
        return {};
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

SyncPane::SyncPane(FileSystem &fs, Side side, QWidget *parent)
    : QWidget(parent)
    , m_fs(fs)
{
    const bool left = side == Side::Left;
    setObjectName(left ? u"PaneLeft"_s : u"PaneRight"_s);

    m_header = new QWidget(this);
    m_header->setObjectName(left ? u"Panel2"_s : u"Panel3"_s);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    m_pathBox = new VxEdit(m_header);
    m_pathBox->setObjectName(left ? u"ebDirLeft"_s : u"ebDirRight"_s);
    m_pathBox->setAccessibleName(left ? u"Linker Ordner"_s : u"Rechter Ordner"_s);
    m_pathBox->setForbiddenKeys(u"<>\"|*?"_s);
    m_pathBox->setButtonVisible(true);
    m_pathBox->setButtonWidth(20);
    m_pathBox->setButtonIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_pathBox->setButtonToolTip(u"Übergeordneter Ordner"_s);
    m_counter = new QLabel(m_header);
    m_counter->setObjectName(left ? u"lblSelLeft"_s : u"lblSelRight"_s);
    m_counter->setAccessibleName(left ? u"Auswahl links"_s : u"Auswahl rechts"_s);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counter->setMinimumWidth(40);
    headerLayout->addWidget(m_pathBox, 1);
    headerLayout->addWidget(m_counter);

    m_splitter = new CentringSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(left ? u"PTSplitter2"_s : u"PTSplitter3"_s);
    m_splitter->setChildrenCollapsible(false);

    m_folders = new PaneListModel(this);
    m_folderView = new QListView(m_splitter);
    m_folderView->setObjectName(left ? u"PTShellTree1"_s : u"PTShellTree2"_s);
    m_folderView->setAccessibleName(left ? u"Ordner links"_s : u"Ordner rechts"_s);
    m_folderView->setModel(m_folders);
    m_folderView->setUniformItemSizes(true);
    m_folderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_folderView->setMinimumHeight(40);

    m_files = new PaneListModel(this);
    m_fileView = new QListView(m_splitter);
    m_fileView->setObjectName(left ? u"PTShellList1"_s : u"PTShellList2"_s);
    m_fileView->setAccessibleName(left ? u"Dateien links"_s : u"Dateien rechts"_s);
    m_fileView->setModel(m_files);
    m_fileView->setUniformItemSizes(true);
    m_fileView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fileView->setMinimumHeight(40);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_header);
    layout->addWidget(m_splitter, 1);

    connect(m_folderView, &QListView::activated, this, &SyncPane::openFolderItem);
    connect(m_folderView, &QListView::doubleClicked, this, &SyncPane::openFolderItem);
    connect(m_fileView, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_files->item(index.row()).kind == FileSystem::Kind::Folder)
            setFolder(m_files->item(index.row()).path);
    });
    connect(m_fileView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateCounter();
        Q_EMIT selectionChanged();
    });
    connect(m_pathBox, &VxEdit::pressEnter, this, &SyncPane::pathEntered);
    connect(m_pathBox, &VxEdit::buttonClicked, this, &SyncPane::goUp);

    setFolder({});
}

bool SyncPane::setFolder(const QByteArray &path)
{
    QList<PaneListModel::Item> folders;
    QList<PaneListModel::Item> files;
    if (path.isEmpty()) {
        const QByteArray home = QFile::encodeName(QDir::homePath());
        folders.append({home, home, FileSystem::Kind::Folder});
        folders.append({"/", "/", FileSystem::Kind::Folder});
    } else {
        QList<FileSystem::Entry> entries;
        if (m_fs.kind(path) != FileSystem::Kind::Folder || !m_fs.listFolder(path, entries))
            return false;
        folders.append({"..", parentOf(path), FileSystem::Kind::Folder});
        files.reserve(entries.size());
        for (const FileSystem::Entry &e : std::as_const(entries)) {
            const PaneListModel::Item item{e.name, joined(path, e.name), e.kind};
            if (e.kind == FileSystem::Kind::Folder)
                folders.append(item);
            files.append(item);
        }
    }
    const bool changed = path != m_folder;
    m_folder = path;
    m_folders->setItems(std::move(folders));
    m_files->setItems(std::move(files));
    showPath();
    updateCounter();
    if (changed)
        Q_EMIT folderChanged();
    Q_EMIT selectionChanged();
    return true;
}

std::vector<FileListEntry> SyncPane::entries() const
{
    std::vector<FileListEntry> result;
    const QList<PaneListModel::Item> &items = m_files->items();
    result.reserve(size_t(items.size()));
    for (const PaneListModel::Item &item : items) {
        FileListEntry e;
        e.name = item.name;
        e.path = item.path;
        e.isFolder = item.kind == FileSystem::Kind::Folder;
        result.push_back(std::move(e));
    }
    // Ranges, not selectedRows(): one pass over the selection however large it is.
    const QItemSelection selection = m_fileView->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            result[size_t(row)].selected = true;
    }
    return result;
}

void SyncPane::refill()
{
    QSet<QByteArray> selected;
    for (const FileListEntry &e : entries()) {
        if (e.selected)
            selected.insert(e.name);
    }
    const int scroll = m_fileView->verticalScrollBar()->value();
    if (!setFolder(m_folder))
        setFolder({});
    selectNames(selected.values());
    m_fileView->verticalScrollBar()->setValue(scroll);
}

void SyncPane::selectNames(const QList<QByteArray> &names)
{
    const QSet<QByteArray> wanted(names.begin(), names.end());
    QItemSelection selection;
    const QList<PaneListModel::Item> &items = m_files->items();
    for (int row = 0; row < items.size(); ++row) {
        if (wanted.contains(items[row].name))
            selection.select(m_files->index(row), m_files->index(row));
    }
    m_fileView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int SyncPane::selectedCount() const
{
    int count = 0;
    const QItemSelection selection = m_fileView->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        count += range.height();
    return count;
}

void SyncPane::openFolderItem(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const PaneListModel::Item &item = m_folders->item(index.row());
    const QByteArray target = item.path;
    if (!setFolder(target))
        QApplication::beep();
}

void SyncPane::pathEntered()
{
    const QByteArray path = QFile::encodeName(m_pathBox->text());
    if (path.isEmpty()) {
        setFolder({});
        return;
    }
    QByteArray clean = QFile::encodeName(QDir::cleanPath(m_pathBox->text()));
    if (!clean.startsWith('/') || !setFolder(clean)) {
        QApplication::beep();
        showPath();
    }
}

void SyncPane::goUp()
{
    // Nothing above "/" or the virtual top.
    if (!m_folder.isEmpty() && m_folder != "/")
        setFolder(parentOf(m_folder));
}

void SyncPane::updateCounter()
{
    m_counter->setText(QString::number(selectedCount()));
}

void SyncPane::showPath()
{
    m_pathBox->setText(QString::fromUtf8(m_folder));
    m_pathBox->setCursorPosition(0);
}
