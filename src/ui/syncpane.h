#pragma once

#include "filelistentry.h"
#include "mounttable.h"

#include <QColor>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <vector>

class CentringSplitter;
class FileListModel;
class FileSystem;
class FolderTreeModel;
class FolderWatcher;
class QAbstractItemView;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QListView;
class QModelIndex;
class QStackedWidget;
class QTreeView;
class VxEdit;

// One side's pane: the folder tree (root "Computer" over the volumes) over a header
// with the path box and the selection counter and the file list of the folder
// selected in the tree. The list has one model and one selection shared by a details
// view and an icon/list view, so a style change keeps the selection. Paths are bytes
// throughout; the folder is empty for the root.
class SyncPane : public QWidget
{
    Q_OBJECT

public:
    enum class Side { Left, Right };

    SyncPane(FileSystem &fs, Side side, QWidget *parent = nullptr);
    ~SyncPane() override;

    // The tree's selected folder (empty: the root).
    QByteArray folder() const { return m_folder; }
    // Selects the node of `path` (expanding the tree and scrolling it into view); the
    // empty path is the root. False when there is no such folder; nothing changes then.
    bool setFolder(const QByteArray &path);
    // Every entry of the list in byte order of the names, hidden ones included, with
    // the selection; complete while details still fill.
    std::vector<FileListEntry> entries() const;
    // Reads the list again; selected names stay selected, the scroll position stays.
    void refill();
    // Reads the tree's listed nodes and the list again (F5).
    void refreshAll();
    void selectNames(const QList<QByteArray> &names);
    int selectedCount() const;

    // The volumes changed: the tree follows; a folder whose volume went gives way
    // to the root.
    void setMounts(const QList<MountTable::Mount> &mounts);
    // While a run goes on, refreshes wait for its end.
    void setRunActive(bool active);
    bool isRunActive() const { return m_runActive; }

    // Expert mode: drag and drop, renaming in place and the file keys.
    void setExpertMode(bool on);
    bool expertMode() const { return m_expert; }
    // File operations; each refuses while a run goes on (nested in the run's event
    // pumping it would act during the run).
    // Pastes the clipboard's files into the folder (a move after a cut).
    bool paste();
    // Creates "Neuer Ordner" ("Neuer Ordner (2)", ...) in the folder and, in expert
    // mode, starts renaming it: its node in the tree when `inTree`, else its list item.
    // The new path, empty on failure.
    QByteArray createNewFolder(bool inTree = false);
    void copyToClipboard(bool cut);
    void copyToClipboard(const QList<QByteArray> &paths, bool cut);
    // Moves the selected entries to the trash or deletes them for good, asking first.
    void deleteSelected(bool permanently);
    // As deleteSelected for `paths`; true when the user agreed and every item went.
    bool deleteItems(const QList<QByteArray> &paths, bool permanently);
    // Copies or moves `paths` into `target` as a drop does; `action` Ignore picks
    // the default: a move on one file system, else a copy.
    bool transfer(const QList<QByteArray> &paths, const QByteArray &target, Qt::DropAction action);
    QList<QByteArray> selectedPaths() const;

    // 0 large icons, 1 small icons, 2 list, 3 details.
    void setViewStyle(int style);
    int viewStyle() const { return m_viewStyle; }
    void setColors(const QColor &compressed, const QColor &encrypted);
    // Shows the folder in the path box again, shortened to the box (after resizes).
    void showPath();

    CentringSplitter *splitter() const { return m_splitter; }
    QTreeView *tree() const { return m_tree; }
    QTreeView *detailsView() const { return m_details; }
    QListView *iconView() const { return m_icons; }
    // The list view of the current style.
    QAbstractItemView *listView() const;
    VxEdit *pathBox() const { return m_pathBox; }
    QLabel *counter() const { return m_counter; }
    QWidget *header() const { return m_header; }
    QLabel *errorLabel() const { return m_error; }
    FileListModel *listModel() const { return m_listModel; }
    FolderTreeModel *treeModel() const { return m_treeModel; }

Q_SIGNALS:
    void folderChanged();
    void selectionChanged();
    // The list got (true) or lost (false) the keyboard focus.
    void listFocusChanged(bool focused);
    // A right-click in the list.
    void listMenuRequested(const QPoint &globalPos);
    // Alt+Enter in the list.
    void propertiesRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFolder(const QModelIndex &index);
    void openListItem(const QModelIndex &index);
    void pathEntered();
    void goUp();
    void updateCounter();
    void updateWatches();
    void updateVisibleRows();
    void headerClicked(int section);
    void folderWatchFired(const QByteArray &folder);
    void runPendingRefresh();
    // The list's folder is still there on the volume it was on.
    bool folderStillThere();
    void guardRemoval(const QModelIndex &parent, int first, int last);
    bool isFolderPath(const QByteArray &path);
    void setupListView(QAbstractItemView *view);
    bool refusedDuringRun();
    // Renames in place without replacing; errors are told.
    void renamePath(const QByteArray &from, const QString &newName);
    // Tree and list follow a rename: nodes, expanded state and selections move along.
    void followRename(const QByteArray &from, const QByteArray &to);
    bool handleDrop(QObject *viewport, QDropEvent *event);
    bool handleListKey(QKeyEvent *key);
    // Expert mode's file keys in the tree act on its selected folder.
    bool handleTreeKey(QKeyEvent *key);

    FileSystem &m_fs;
    QByteArray m_folder;
    quint64 m_folderMount = 0;
    bool m_runActive = false;
    bool m_expert = false;
    bool m_transferring = false;
    int m_viewStyle = 3;
    int m_attrSortDirection = 1;
    QWidget *m_header = nullptr;
    VxEdit *m_pathBox = nullptr;
    QLabel *m_counter = nullptr;
    CentringSplitter *m_splitter = nullptr;
    QTreeView *m_tree = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTreeView *m_details = nullptr;
    QListView *m_icons = nullptr;
    QLabel *m_error = nullptr;
    FolderTreeModel *m_treeModel = nullptr;
    FileListModel *m_listModel = nullptr;
    FolderWatcher *m_watcher = nullptr;
    QSet<QByteArray> m_expanded;
    QSet<QByteArray> m_pending;
    bool m_pendingAll = false;
    QTimer m_refreshTimer;
};
