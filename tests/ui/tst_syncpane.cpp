/*
 * Exercises SyncPane, which shows one side's folder tree and file list, either on the real file
 * system or on StagedFileSystem, which injects errors and attribute flags into listing and info
 * calls. Each test fills a TreeFixture folder, points a pane at it with setFolder, and reads back
 * the list model, the views, the counter and the path box. shownNames gives the sorted, decoded
 * on-screen order, while entries() gives the pane's own byte-exact list. Tests that need volumes
 * mount tmpfs and skip where mounting fails; the MainWindow tests check both panes together and a
 * run limited to the clicked selection.
 */
#include "filelistmodel.h"
#include "foldermatch.h"
#include "foldertreemodel.h"
#include "localfilesystem.h"
#include "mainwindow.h"
#include "mountwatcher.h"
#include "optionspanel.h"
#include "syncpane.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "treefixture.h"
#include "vxedit.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The real file system with unreadable folders, vanished entries and the flags C and E,
// which tests running as root cannot get otherwise.
class StagedFileSystem : public LocalFileSystem
{
public:
    // Folders whose listing fails with EACCES; tests clear the set right after setFolder so later
    // listings are read normally.
    QSet<QByteArray> unreadable;
    // Paths whose info fails with ENOENT, as if they were deleted between listing and reading
    // details.
    QSet<QByteArray> vanished;
    // Extra attribute bits ORed into the real attributes of a path.
    QHash<QByteArray, quint32> flags;

    bool listFolder(const QByteArray &folder, QList<Entry> &entries) override
    {
        if (unreadable.contains(folder)) {
            // entries is emptied first so a failed listing never hands back stale rows.
            entries.clear();
            return fail(EACCES);
        }
        return LocalFileSystem::listFolder(folder, entries);
    }
    bool info(const QByteArray &path, Info &info, InfoDetail detail) override
    {
        if (vanished.contains(path)) {
            info = Info();
            return fail(ENOENT);
        }
        const bool ok = LocalFileSystem::info(path, info, detail);
        // The flags are added after the real call, whatever it reported.
        info.attributes |= flags.value(path);
        return ok;
    }
};

// Reads column 0 row by row from the list model, so the result is the display order with decoded
// names, not the byte order of entries().
QStringList shownNames(SyncPane &pane)
{
    QStringList names;
    FileListModel *model = pane.listModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// The name must be listed; the row it returns is used as a click target.
QRect rowRect(SyncPane &pane, const QByteArray &name)
{
    const int row = pane.listModel()->rowOfName(name);
    return pane.detailsView()->visualRect(pane.listModel()->index(row, 0));
}

} // namespace

class TestSyncPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsAtTheRoot();
    void seamGivesExactEntries();
    void hundredThousandEntries();
    void details_data();
    void details();
    void attributeSorting();
    void pathBox();
    void unreadableFolderShowsTheReason();
    void refillKeepsSelection();
    void vanishingFolderSelectsTheRoot();
    void unmountedVolumeSelectsTheRoot();
    void folderMatch_data();
    void folderMatch();
    void ctrlClickFindsTheOtherSide();
    void runWithTheClickedSelection();

private:
    StagedFileSystem m_fs;
};

void TestSyncPane::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestSyncPane::startsAtTheRoot()
{
    // An empty folder stands for the root node "Computer", whose list shows volumes instead of
    // files and leaves pseudo file systems such as /proc out.
    SyncPane pane(m_fs, SyncPane::Side::Left);
    QCOMPARE(pane.folder(), QByteArray());
    QCOMPARE(pane.tree()->currentIndex(), pane.treeModel()->rootIndex());
    QCOMPARE(pane.treeModel()->rootIndex().data().toString(), u"Computer"_s);
    QCOMPARE(pane.counter()->text(), u"0"_s);
    const QStringList volumes = shownNames(pane);
    QVERIFY(volumes.contains(QDir::homePath()));
    QVERIFY(volumes.contains(u"/"_s));
    QVERIFY(!volumes.contains(u"/proc"_s));
    // A failed setFolder leaves the previous folder in place.
    QVERIFY(!pane.setFolder("/no/such/folder"));
    QCOMPARE(pane.folder(), QByteArray());

    // isVolume takes mount point, file system type and device: a vfat stick counts, while tmpfs,
    // cgroup2 and proc do not.
    QVERIFY(FolderTreeModel::isVolume({"/run/media/u/stick", "vfat", "/dev/sdb1"}));
    QVERIFY(!FolderTreeModel::isVolume({"/run/user/0", "tmpfs", "tmpfs"}));
    QVERIFY(!FolderTreeModel::isVolume({"/sys/fs/cgroup", "cgroup2", "cgroup2"}));
    QVERIFY(!FolderTreeModel::isVolume({"/mnt/x", "proc", "proc"}));
}

void TestSyncPane::seamGivesExactEntries()
{
    TreeFixture t;
    // The entries cover a hidden file, a folder, a link to it, a FIFO and two names that are not
    // valid UTF-8.
    QVERIFY(t.file(".hidden"));
    QVERIFY(t.folder("sub"));
    QVERIFY(t.link("to-sub", "sub"));
    QVERIFY(t.fifo("pipe"));
    QVERIFY(t.file("b\xe4r.txt"));
    QVERIFY(t.file("\xff"));
    QVERIFY(t.file("ok.txt"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 500);
    pane.show();
    QVERIFY(pane.setFolder(t.root()));
    QCOMPARE(pane.folder(), t.root());
    // The node is selected and its parents are expanded.
    QCOMPARE(pane.treeModel()->pathOf(pane.tree()->currentIndex()), t.root());
    QVERIFY(pane.tree()->isExpanded(pane.tree()->currentIndex().parent()));

    std::vector<FileListEntry> entries = pane.entries();
    QByteArrayList names;
    for (const FileListEntry &e : entries) {
        names << e.name;
        QCOMPARE(e.path, t.path(e.name));
        // Only the real folder counts as a folder; the link to it and the FIFO do not.
        QCOMPARE(e.isFolder, e.name == "sub");
        QVERIFY(e.isFileSystem);
        QVERIFY(!e.selected);
    }
    // entries() keeps byte order: "." sorts before the letters and the byte 0xFF after every ASCII
    // name.
    QCOMPARE(names, QByteArrayList({".hidden", "b\xe4r.txt", "ok.txt", "pipe", "sub", "to-sub", "\xff"}));
    // The folder comes first on screen, the order of the seam stays bytes.
    QCOMPARE(shownNames(pane).first(), u"sub"_s);
    // Bytes that do not decode are shown as U+FFFD, while entries() keeps the raw name.
    QVERIFY(shownNames(pane).contains(u"b\uFFFDr.txt"_s));

    // Clicked selection: a click and a Ctrl+click.
    QWidget *viewport = pane.detailsView()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowRect(pane, "b\xe4r.txt").center());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowRect(pane, "\xff").center());
    // The counter shows the number of selected rows: a click plus a Ctrl+click gives 2.
    QCOMPARE(pane.counter()->text(), u"2"_s);
    QByteArrayList selected;
    for (const FileListEntry &e : pane.entries()) {
        if (e.selected)
            selected << e.name;
    }
    QCOMPARE(selected, QByteArrayList({"b\xe4r.txt", "\xff"}));

    // A style change keeps the selection; the tree lists the link to a folder too.
    pane.setViewStyle(0);
    // Style 0 shows the icon view, which must carry over both selected rows.
    QCOMPARE(pane.iconView()->selectionModel()->selectedRows().size(), 2);
    pane.setViewStyle(3);
    const QModelIndex node = pane.tree()->currentIndex();
    pane.tree()->expand(node);
    QStringList subfolders;
    for (int row = 0; row < pane.treeModel()->rowCount(node); ++row)
        subfolders << pane.treeModel()->index(row, 0, node).data().toString();
    // The link to a folder appears as a subfolder beside the real folder.
    QCOMPARE(subfolders, QStringList({u"sub"_s, u"to-sub"_s}));

    // Opening a folder in the list selects it in the tree.
    const QPoint toSub = rowRect(pane, "to-sub").center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, toSub);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, toSub);
    // Opening the link keeps the link's own path, not the path of sub it points to.
    QCOMPARE(pane.folder(), t.path("to-sub"));
}

void TestSyncPane::hundredThousandEntries()
{
    TreeFixture t;
    TmpfsMounts fast;
    fast.mount(t.path("many"), "200m"); // in memory where it can be; a plain folder otherwise
    QVERIFY(t.folder("many"));
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = t.path("many/f" + QByteArray::number(i));
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    SyncPane pane(m_fs, SyncPane::Side::Right);
    pane.resize(600, 500);
    pane.show();
    QVERIFY(pane.setFolder(t.path("many")));
    QCOMPARE(pane.listModel()->rowCount(), 100000);
    // Numeric order on screen: f2 before f10.
    QCOMPARE(shownNames(pane).mid(0, 3), QStringList({u"f0"_s, u"f1"_s, u"f2"_s}));
    pane.detailsView()->setFocus();
    QTest::keyClick(pane.detailsView(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects every row; the counter prints the count without group separators, unlike the
    // size column.
    QCOMPARE(pane.counter()->text(), u"100000"_s);
    const std::vector<FileListEntry> entries = pane.entries();
    QCOMPARE(entries.size(), size_t(100000));
    QVERIFY(std::all_of(entries.begin(), entries.end(), [](const FileListEntry &e) { return e.selected; }));
    // Byte order puts f10 right after f1, but f0 and f99999 still stay at the two ends.
    QCOMPARE(entries.front().name, QByteArray("f0"));
    QCOMPARE(entries.back().name, QByteArray("f99999"));
    // The details are still filling; another folder drops the fill.
    QVERIFY(pane.listModel()->isFilling());
    QVERIFY(pane.setFolder(t.root()));
    // The dropped fill adds no rows to the new list: the root holds only the folder many.
    QCOMPARE(pane.listModel()->rowCount(), 1);
    QTRY_VERIFY(!pane.listModel()->isFilling());
}

void TestSyncPane::details_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QColor>("colour");

    // An invalid QColor stands for the default text colour.
    const QColor none;
    // ftruncate makes this file sparse at 5 GiB; its size is shown in bytes with German group
    // separators.
    QTest::newRow("5 GiB sparse") << QByteArray("big") << u"5.368.709.120"_s << u"02.03.21 14:05:09"_s << u""_s << none;
    // A time of exactly midnight shows the date alone.
    QTest::newRow("midnight") << QByteArray("midnight") << u"0"_s << u"02.03.21"_s << u""_s << none;
    QTest::newRow("hidden read-only") << QByteArray(".ro") << u"3"_s << u"02.03.21 14:05:09"_s << u"HR"_s << none;
    QTest::newRow("archive system") << QByteArray("as") << u"0"_s << u"02.03.21 14:05:09"_s << u"AS"_s << none;
    // A folder shows no size and the letter D.
    QTest::newRow("folder") << QByteArray("dir") << u""_s << u"02.03.21 14:05:09"_s << u"D"_s << none;
    QTest::newRow("compressed") << QByteArray("c") << u"0"_s << u"02.03.21 14:05:09"_s << u"C"_s << QColor(0, 128, 0);
    QTest::newRow("encrypted") << QByteArray("e") << u"0"_s << u"02.03.21 14:05:09"_s << u"E"_s << QColor(0, 0, 255);
    // With both flags both letters show, but the encrypted colour is used.
    QTest::newRow("both: encrypted wins") << QByteArray("ce") << u"0"_s << u"02.03.21 14:05:09"_s << u"CE"_s
                                          << QColor(0, 0, 255);
    // When info fails the name is still listed, while size, time and letters stay empty.
    QTest::newRow("vanished") << QByteArray("gone") << u""_s << u""_s << u""_s << none;
}

void TestSyncPane::details()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, size);
    QFETCH(QString, time);
    QFETCH(QString, letters);
    QFETCH(QColor, colour);

    TreeFixture t;
    for (const char *n : {"midnight", "as", "c", "e", "ce", "gone"})
        QVERIFY(t.file(n));
    QVERIFY(t.file(".ro", "abc"));
    QVERIFY(t.folder("dir"));
    const int fd = ::open(t.path("big").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0 && ::ftruncate(fd, qint64(5) << 30) == 0);
    ::close(fd);
    QVERIFY(t.setAttributes(".ro", FileSystem::ReadOnly));
    QVERIFY(t.setAttributes("as", FileSystem::Archive | FileSystem::System));
    // 700 ms here and 700000000 ns to setTime: the expected "14:05:09" shows the fraction is cut
    // off, not rounded up to 10.
    const qint64 afternoon = QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9, 700)).toSecsSinceEpoch();
    for (const char *n : {"big", ".ro", "as", "dir", "c", "e", "ce"})
        QVERIFY(t.setTime(n, afternoon, 700000000));
    // Midnight plus 0.3 s still counts as midnight, so only the date shows.
    QVERIFY(t.setTime("midnight", QDateTime(QDate(2021, 3, 2), QTime(0, 0)).toSecsSinceEpoch(), 300000000));
    // Flags and vanished must be set before setFolder, because the fill reads info then; they are
    // cleared once the fill ends so later tests see the plain file system.
    m_fs.flags = {{t.path("c"), FileSystem::Compressed}, {t.path("e"), FileSystem::Encrypted},
                  {t.path("ce"), FileSystem::Compressed | FileSystem::Encrypted}};
    m_fs.vanished = {t.path("gone")};

    SyncPane pane(m_fs, SyncPane::Side::Left);
    QVERIFY(pane.setFolder(t.root()));
    FileListModel *model = pane.listModel();
    // The details fill in after setFolder returns, so the cells are read only when filling has
    // ended.
    QTRY_VERIFY(!model->isFilling());
    m_fs.flags.clear();
    m_fs.vanished.clear();
    const int row = model->rowOfName(name);
    QVERIFY(row >= 0);
    QCOMPARE(model->index(row, FileListModel::Name).data().toString(), QString::fromUtf8(name));
    QCOMPARE(model->index(row, FileListModel::Size).data().toString(), size);
    QCOMPARE(model->index(row, FileListModel::Modified).data().toString(), time);
    QCOMPARE(model->index(row, FileListModel::Attributes).data().toString(), letters);
    QCOMPARE(model->index(row, FileListModel::Name).data(Qt::ForegroundRole).value<QColor>(), colour);
    QCOMPARE(model->headerData(FileListModel::Attributes, Qt::Horizontal, Qt::DisplayRole).toString(),
             u"Attribute"_s);
    QCOMPARE(model->columnCount(), 5);
}

void TestSyncPane::attributeSorting()
{
    TreeFixture t;
    QVERIFY(t.file("a-plain"));
    QVERIFY(t.file("b-archive"));
    QVERIFY(t.file("c-readonly"));
    QVERIFY(t.folder("d-folder"));
    QVERIFY(t.setAttributes("b-archive", FileSystem::Archive));
    QVERIFY(t.setAttributes("c-readonly", FileSystem::ReadOnly));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(800, 400);
    pane.show();
    QVERIFY(pane.setFolder(t.root()));
    QHeaderView *header = pane.detailsView()->header();
    const auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    };
    // Name order puts folders first, then files by name.
    QCOMPARE(shownNames(pane), QStringList({u"d-folder"_s, u"a-plain"_s, u"b-archive"_s, u"c-readonly"_s}));
    // "" < "A" < "D" < "R"
    const QStringList ascending = {u"a-plain"_s, u"b-archive"_s, u"d-folder"_s, u"c-readonly"_s};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    click(FileListModel::Attributes);
    QCOMPARE(shownNames(pane), ascending);
    QCOMPARE(header->sortIndicatorSection(), int(FileListModel::Attributes));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same header reverses the order.
    click(FileListModel::Attributes);
    QCOMPARE(shownNames(pane), descending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(FileListModel::Name);
    QCOMPARE(header->sortIndicatorSection(), int(FileListModel::Name));
    // Going back to Name restores folders-first order, and a later click on Attributes starts
    // ascending again.
    QCOMPARE(shownNames(pane), QStringList({u"d-folder"_s, u"a-plain"_s, u"b-archive"_s, u"c-readonly"_s}));
    click(FileListModel::Attributes);
    QCOMPARE(shownNames(pane), ascending);
}

void TestSyncPane::pathBox()
{
    TreeFixture t;
    QVERIFY(t.folder("alpha/beta/gamma"));
    QVERIFY(t.folder("Alpha"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(900, 400);
    pane.show();
    VxEdit *box = pane.pathBox();
    QVERIFY(pane.setFolder(t.path("alpha/beta/gamma")));
    QCOMPARE(box->text(), QString::fromUtf8(t.path("alpha/beta/gamma")));

    // Narrow: leading folders give way to "..."; wide again: the whole path.
    pane.resize(160, 400);
    // The path is shortened only after the resize has been handled, hence QTRY.
    QTRY_VERIFY(box->text().startsWith(u"/..."_s));
    QVERIFY(box->text().endsWith(u"/gamma"_s));
    // The width check is waived only when no "/" is left to cut, that is when a single name
    // remains.
    QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) <= box->width()
            || !box->text().contains(u'/'));
    const QString shortened = box->text();
    // Enter on a shortened path does nothing, and the text stays.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(pane.folder(), t.path("alpha/beta/gamma"));
    QCOMPARE(box->text(), shortened);
    pane.resize(900, 400);
    // Widening again brings back the full path.
    QTRY_COMPARE(box->text(), QString::fromUtf8(t.path("alpha/beta/gamma")));

    // Typed paths: exact (case matters), absolute only.
    const auto enter = [&](const QString &text) {
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    enter(QString::fromUtf8(t.path("Alpha")));
    QCOMPARE(pane.folder(), t.path("Alpha"));
    // A relative name is refused: the folder stays at Alpha and the typed text stays in the box.
    enter(u"alpha"_s);
    QCOMPARE(pane.folder(), t.path("Alpha"));
    QCOMPARE(box->text(), u"alpha"_s);
    // A path that does not exist is refused as well.
    enter(QString::fromUtf8(t.path("missing")));
    QCOMPARE(pane.folder(), t.path("Alpha"));

    // The side button goes up; nothing above "/" or the root.
    QVERIFY(pane.setFolder(t.path("alpha/beta")));
    QTest::mouseClick(box->button(), Qt::LeftButton);
    QCOMPARE(pane.folder(), t.path("alpha"));
    QVERIFY(pane.setFolder("/"));
    QTest::mouseClick(box->button(), Qt::LeftButton);
    QCOMPARE(pane.folder(), QByteArray("/"));
    // setFolder with an empty path selects the root node and succeeds.
    QVERIFY(pane.setFolder({}));
    QTest::mouseClick(box->button(), Qt::LeftButton);
    QCOMPARE(pane.folder(), QByteArray());
}

void TestSyncPane::unreadableFolderShowsTheReason()
{
    TreeFixture t;
    QVERIFY(t.file("locked/inside"));
    // Only the first listing fails; clearing the set right after setFolder shows the error comes
    // from that listing.
    m_fs.unreadable = {t.path("locked")};
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.show();
    QVERIFY(pane.setFolder(t.path("locked")));
    m_fs.unreadable.clear();
    QCOMPARE(pane.listModel()->rowCount(), 0);
    QVERIFY(pane.errorLabel()->isVisible());
    // The label shows the system text for the errno that listFolder reported.
    QCOMPARE(pane.errorLabel()->text(), FileSystem::errorText(EACCES));
    QVERIFY(pane.setFolder(t.root()));
    // Going to a readable folder hides the label again.
    QVERIFY(!pane.errorLabel()->isVisible());
}

void TestSyncPane::refillKeepsSelection()
{
    TreeFixture t;
    for (int i = 0; i < 200; ++i)
        QVERIFY(t.file("f" + QByteArray::number(i)));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(400, 300);
    pane.show();
    QVERIFY(pane.setFolder(t.root()));
    // Selects by byte name, without clicks.
    pane.selectNames({"f7", "f150"});
    pane.detailsView()->verticalScrollBar()->setValue(40);
    // A new name sorting near the top shifts row numbers, so keeping the selection must go by name
    // and not by row.
    QVERIFY(t.file("f0a"));
    pane.refill();
    QCOMPARE(pane.listModel()->rowCount(), 201);
    QCOMPARE(pane.selectedCount(), 2);
    QCOMPARE(pane.counter()->text(), u"2"_s);
    // The scroll position survives the refill as well.
    QCOMPARE(pane.detailsView()->verticalScrollBar()->value(), 40);
    // A change on disk refills by itself, keeping the selection too.
    QVERIFY(t.file("zz"));
    // A refill on a change on disk arrives later, hence QTRY.
    QTRY_COMPARE(pane.listModel()->rowCount(), 202);
    QCOMPARE(pane.selectedCount(), 2);
    // Not while a run goes on: then at its end.
    pane.setRunActive(true);
    QVERIFY(t.file("zzz"));
    // Half a second gives the change time to be noticed; the list must still hold 202 rows while
    // the run is active.
    QTest::qWait(500);
    QCOMPARE(pane.listModel()->rowCount(), 202);
    pane.setRunActive(false);
    // Ending the run lets the held-back refill happen.
    QTRY_COMPARE(pane.listModel()->rowCount(), 203);
}

void TestSyncPane::vanishingFolderSelectsTheRoot()
{
    TreeFixture t;
    QVERIFY(t.folder("a/b"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.show();
    QVERIFY(pane.setFolder(t.path("a/b")));
    // Removes the shown folder on disk; the pane must fall back to the root, and the tree must
    // drop the node.
    QVERIFY(::rmdir(t.path("a/b").constData()) == 0);
    QTRY_COMPARE(pane.folder(), QByteArray());
    QCOMPARE(pane.tree()->currentIndex(), pane.treeModel()->rootIndex());
    QVERIFY(!pane.treeModel()->indexForPath(t.path("a/b")).isValid());
}

void TestSyncPane::unmountedVolumeSelectsTheRoot()
{
    TreeFixture t;
    TmpfsMounts volume;
    // Tests that need a mount skip where mounting is not allowed.
    if (!volume.mount(t.path("vol")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.folder("vol/inner"));
    SyncPane left(m_fs, SyncPane::Side::Left);
    SyncPane right(m_fs, SyncPane::Side::Right);
    MountWatcher watcher;
    // On every change both panes take the watcher's current mount list.
    connect(&watcher, &MountWatcher::changed, &left, [&] {
        left.setMounts(watcher.mounts());
        right.setMounts(watcher.mounts());
    });
    // The volume is a node below the root in both trees.
    for (SyncPane *pane : {&left, &right})
        QVERIFY(shownNames(*pane).contains(QString::fromUtf8(t.path("vol"))));
    QVERIFY(left.setFolder(t.path("vol/inner")));
    QCOMPARE(left.tree()->currentIndex().parent().data().toString(), QString::fromUtf8(t.path("vol")));
    // Nothing of the pane keeps the volume busy: a plain umount succeeds.
    QCOMPARE(::umount(t.path("vol").constData()), 0);
    // The left pane was inside the unmounted volume and falls back to the root.
    QTRY_COMPARE(left.folder(), QByteArray());
    QTRY_VERIFY(!shownNames(right).contains(QString::fromUtf8(t.path("vol"))));
    QVERIFY(right.setFolder({}));
    QCOMPARE(left.tree()->currentIndex(), left.treeModel()->rootIndex());
}

void TestSyncPane::folderMatch_data()
{
    QTest::addColumn<QByteArrayList>("folders");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<QByteArray>("expected");

    // Paths are relative to the fixture, with c and d as separate tmpfs volumes; find(changed,
    // other) looks on other's volume for the folder that matches changed.
    const QByteArrayList all = {"c/Daten/Fotos", "d/Daten/Fotos", "d/Backup/Fotos", "d/Fotos"};
    // The rows show the order of preference: the same path on the other volume, then a same-named
    // subfolder of the other folder, then a same-named sibling of it; an empty result means no
    // match.
    QTest::newRow("same place on the other volume")
        << all << QByteArray("c/Daten/Fotos") << QByteArray("d/Backup") << QByteArray("d/Daten/Fotos");
    QTest::newRow("subfolder of the other folder")
        << QByteArrayList({"c/Daten/Fotos", "d/Backup/Fotos", "d/Fotos"}) << QByteArray("c/Daten/Fotos")
        << QByteArray("d/Backup") << QByteArray("d/Backup/Fotos");
    QTest::newRow("sibling of the other folder") << QByteArrayList({"c/Daten/Fotos", "d/Backup", "d/Fotos"})
                                                 << QByteArray("c/Daten/Fotos") << QByteArray("d/Backup")
                                                 << QByteArray("d/Fotos");
    QTest::newRow("none") << QByteArrayList({"c/Daten/Fotos", "d/Backup"}) << QByteArray("c/Daten/Fotos")
                          << QByteArray("d/Backup") << QByteArray();
    QTest::newRow("volume root to volume root")
        << QByteArrayList({"c/x", "d/y"}) << QByteArray("c") << QByteArray("d/y") << QByteArray("d");
    // On one volume the same path would be the changed folder itself, so it is skipped and the
    // subfolder rule picks c/Backup/Fotos.
    QTest::newRow("one volume: the folder itself is passed over")
        << QByteArrayList({"c/Daten/Fotos", "c/Backup/Fotos"}) << QByteArray("c/Daten/Fotos")
        << QByteArray("c/Backup") << QByteArray("c/Backup/Fotos");
    QTest::newRow("other side at the root") << all << QByteArray("c/Daten/Fotos") << QByteArray("") << QByteArray();
}

void TestSyncPane::folderMatch()
{
    QFETCH(QByteArrayList, folders);
    QFETCH(QByteArray, changed);
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, expected);
    TreeFixture t;
    TmpfsMounts volumes;
    if (!volumes.mount(t.path("c")) || !volumes.mount(t.path("d")))
        QSKIP("tmpfs cannot be mounted here");
    for (const QByteArray &f : folders)
        QVERIFY(t.folder(f));
    // An empty path stays empty, so both the root and "no match" are the empty path rather than
    // the fixture root.
    const auto full = [&](const QByteArray &p) { return p.isEmpty() ? p : t.path(p); };
    QCOMPARE(FolderMatch::find(m_fs, full(changed), full(other)), full(expected));
}

void TestSyncPane::ctrlClickFindsTheOtherSide()
{
    TreeFixture t;
    TmpfsMounts volumes;
    if (!volumes.mount(t.path("c")) || !volumes.mount(t.path("d")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.folder("c/Daten/Fotos"));
    QVERIFY(t.folder("c/Daten/Musik"));
    QVERIFY(t.folder("d/Daten/Fotos"));
    QVERIFY(t.folder("d/Backup"));
    MainWindow window(m_fs);
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SyncPane *left = window.pane(SyncWindow::Side::Left);
    SyncPane *right = window.pane(SyncWindow::Side::Right);
    QVERIFY(left->setFolder(t.path("c/Daten/Fotos")));
    QVERIFY(right->setFolder(t.path("d/Backup")));
    const auto ctrlClick = [](SyncPane *pane, const QByteArray &path, Qt::KeyboardModifiers modifiers) {
        const QModelIndex node = pane->treeModel()->indexForPath(path);
        // Scrolling first gives the node an on-screen rectangle to click.
        pane->tree()->scrollTo(node);
        QTest::mouseClick(pane->tree()->viewport(), Qt::LeftButton, modifiers,
                          pane->tree()->visualRect(node).center());
    };
    // A plain click moves only its own side.
    ctrlClick(left, t.path("c/Daten"), {});
    QCOMPARE(left->folder(), t.path("c/Daten"));
    QCOMPARE(right->folder(), t.path("d/Backup"));
    // Ctrl: the other side follows to the same place on its volume, and does not
    // bounce back (the left side stays where it was clicked).
    ctrlClick(left, t.path("c/Daten/Fotos"), Qt::ControlModifier);
    QCOMPARE(left->folder(), t.path("c/Daten/Fotos"));
    QCOMPARE(right->folder(), t.path("d/Daten/Fotos"));
    // Nothing matches: the other side stays.
    ctrlClick(left, t.path("c/Daten/Musik"), Qt::ControlModifier);
    QCOMPARE(left->folder(), t.path("c/Daten/Musik"));
    QCOMPARE(right->folder(), t.path("d/Daten/Fotos"));
    // Ctrl+click on the selected node keeps it selected.
    ctrlClick(left, t.path("c/Daten/Musik"), Qt::ControlModifier);
    // The Ctrl modifier must not toggle the current node off.
    QVERIFY(left->tree()->selectionModel()->isSelected(left->tree()->currentIndex()));
    // The other side at the root: nothing happens.
    QVERIFY(right->setFolder({}));
    ctrlClick(left, t.path("c/Daten/Fotos"), Qt::ControlModifier);
    QCOMPARE(right->folder(), QByteArray());
}

void TestSyncPane::runWithTheClickedSelection()
{
    TreeFixture left;
    TreeFixture right;
    // Names that are not valid UTF-8 make sure the run copies byte-exact names.
    QVERIFY(left.file("b\xe4r.txt", "bear"));
    QVERIFY(left.file("\xff", "ff"));
    QVERIFY(left.file("skip.txt"));
    QVERIFY(left.file("sub/x", "x"));
    QVERIFY(left.file("other/y"));
    MainWindow window(m_fs);
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setSelectedFolder(SyncWindow::Side::Left, left.root());
    window.setSelectedFolder(SyncWindow::Side::Right, right.root());
    SyncPane *pane = window.pane(SyncWindow::Side::Left);
    QWidget *viewport = pane->detailsView()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowRect(*pane, "b\xe4r.txt").center());
    for (const char *name : {"\xff", "sub"})
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowRect(*pane, name).center());
    QCOMPARE(pane->counter()->text(), u"3"_s);
    auto *selected = qobject_cast<QCheckBox *>(window.optionsPanel()->control(u"cbSelected"_s));
    QVERIFY(selected);
    // With cbSelected on, the run copies only the selected entries, so skip.txt and other stay
    // behind.
    selected->click();
    QVERIFY(selected->isChecked());
    window.BtnSyncOrStopClick(SyncDirection::LeftToRight);
    // The selected folder is copied together with its contents.
    QCOMPARE(right.list(), QByteArrayList({"b\xe4r.txt", "sub/", "sub/x", "\xff"}));
    QCOMPARE(right.read("\xff"), QByteArray("ff"));
    // The lists are refilled after the run; the selection stays.
    QCOMPARE(window.pane(SyncWindow::Side::Right)->listModel()->rowCount(), 3);
    QCOMPARE(pane->selectedCount(), 3);
}

ORDOVIX_WIDGET_TEST_MAIN(TestSyncPane)
#include "tst_syncpane.moc"
