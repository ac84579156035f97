#pragma once

#include "filelistentry.h"

#include <QWidget>
#include <vector>

class FileSystem;
class PaneListModel;
class QLabel;
class QListView;
class QModelIndex;
class CentringSplitter;
class VxEdit;

// One side's pane: a header with the path box and the selection counter, and below
// it, split, the folder list (subfolders and "..") over the file list (every entry of
// the folder, several selectable). The folder is empty for the virtual top, which
// lists the home folder and "/". Paths are bytes throughout.
class SyncPane : public QWidget
{
    Q_OBJECT

public:
    enum class Side { Left, Right };

    SyncPane(FileSystem &fs, Side side, QWidget *parent = nullptr);

    QByteArray folder() const { return m_folder; }
    // Shows `path` (empty: the virtual top); false when it is not a folder, and then
    // nothing changes.
    bool setFolder(const QByteArray &path);
    // Every entry of the folder in byte order of the names, with the selection.
    std::vector<FileListEntry> entries() const;
    // Reads the folder again; selected names stay selected, the scroll position stays.
    void refill();
    // Selects the entries of these names (tests, settings).
    void selectNames(const QList<QByteArray> &names);
    int selectedCount() const;

    CentringSplitter *splitter() const { return m_splitter; }
    QListView *folderView() const { return m_folderView; }
    QListView *fileView() const { return m_fileView; }
    VxEdit *pathBox() const { return m_pathBox; }
    QLabel *counter() const { return m_counter; }
    QWidget *header() const { return m_header; }

Q_SIGNALS:
    void folderChanged();
    void selectionChanged();

private:
    void openFolderItem(const QModelIndex &index);
    void pathEntered();
    void goUp();
    void updateCounter();
    void showPath();

    FileSystem &m_fs;
    QByteArray m_folder;
    QWidget *m_header = nullptr;
    VxEdit *m_pathBox = nullptr;
    QLabel *m_counter = nullptr;
    CentringSplitter *m_splitter = nullptr;
    QListView *m_folderView = nullptr;
    QListView *m_fileView = nullptr;
    PaneListModel *m_folders = nullptr;
    PaneListModel *m_files = nullptr;
};
