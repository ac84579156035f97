#include "fileclipboard.h"
#include "filelistmodel.h"
#include "folderproperties.h"
#include "foldertreemodel.h"
#include "localfilesystem.h"
#include "mainwindow.h"
#include "messagetable.h"
#include "panemenu.h"
#include "panequestion.h"
#include "privatebus.h"
#include "syncpane.h"
#include "testmain.h"
#include "tmpfsmounts.h"
#include "treefixture.h"

#include <QAction>
#include <QClipboard>
#include <QDBusConnection>
#include <QMimeData>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The fake desktop file manager on the test's own session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    void ShowItemProperties(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

quint64 inodeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class TestPaneOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void expertModeOffAndOn();
    void drops_data();
    void drops();
    void folderNeverIntoItself();
    void clipboardFormats();
    void cutAndPaste();
    void menuActsOnItsSide();
    void newFolderNames();
    void properties();
    void noOperationDuringARun();

private:
    // Answers questions in order; records every text asked.
    void answer(QList<PaneQuestion::Answer> answers)
    {
        m_answers = std::move(answers);
        m_asked.clear();
    }
    void drop(SyncPane &pane, QWidget *viewport, const QPoint &pos, const QList<QByteArray> &paths,
              Qt::KeyboardModifiers modifiers = {})
    {
        // As a drag brings them: enter (which makes the viewport the drop target), move, drop.
        QMimeData *data = FileClipboard::mimeData(paths, false);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent event(pos, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &event);
        QVERIFY(event.isAccepted());
        delete data;
        Q_UNUSED(pane);
        QCoreApplication::processEvents();
    }

    LocalFileSystem m_fs;
    PrivateBus m_bus;
    QList<PaneQuestion::Answer> m_answers;
    QStringList m_asked;
};

void TestPaneOperations::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PaneQuestion::setHandler([this](const QString &text, const QList<PaneQuestion::Answer> &buttons) {
        m_asked.append(text);
        return m_answers.isEmpty() ? buttons.last() : m_answers.takeFirst();
    });
    if (PrivateBus::isInstalled() && m_bus.start())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
}

void TestPaneOperations::init()
{
    answer({});
    QGuiApplication::clipboard()->clear();
}

void TestPaneOperations::cleanupTestCase()
{
    PaneQuestion::setHandler({});
    QDBusConnection::disconnectFromBus(u"filemanager"_s);
}

void TestPaneOperations::expertModeOffAndOn()
{
    TreeFixture t;
    QVERIFY(t.file("a", "A"));
    QVERIFY(t.file("b", "B"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.show();
    QVERIFY(pane.setFolder(t.root()));
    QTreeView *list = pane.detailsView();
    const QModelIndex a = pane.listModel()->index(pane.listModel()->rowOfName("a"), 0);

    // Off: no dragging, no renaming, no deleting key.
    QVERIFY(!list->dragEnabled());
    QVERIFY(!list->viewport()->acceptDrops());
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    pane.selectNames({"a"});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(t.read("a"), QByteArray("A"));

    // On: all of them, and renaming never replaces an existing name.
    pane.setExpertMode(true);
    QVERIFY(list->dragEnabled());
    QVERIFY(list->viewport()->acceptDrops());
    QVERIFY(list->editTriggers() & QAbstractItemView::EditKeyPressed);
    pane.listModel()->setData(a, u"b"_s, Qt::EditRole);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(t.read("a"), QByteArray("A"));
    QCOMPARE(t.read("b"), QByteArray("B"));
    pane.listModel()->setData(a, u"c\u00e4"_s, Qt::EditRole);
    QTRY_COMPARE(t.list(), QByteArrayList({"b", "c\xc3\xa4"}));
    QTRY_COMPARE(pane.counter()->text(), u"1"_s);

    // Delete asks first: Nein keeps, Ja deletes for good with Shift.
    pane.selectNames({"b"});
    answer({PaneQuestion::No});
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(m_asked, QStringList({MessageTable::format(1138, {u"1"_s})}));
    QCOMPARE(t.read("b"), QByteArray("B"));
    answer({PaneQuestion::Yes});
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(t.list(), QByteArrayList({"c\xc3\xa4"}));
    pane.setExpertMode(false);
    QVERIFY(!list->dragEnabled());
}

void TestPaneOperations::drops_data()
{
    QTest::addColumn<bool>("otherVolume");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<PaneQuestion::Answer>>("answers");
    QTest::addColumn<QByteArrayList>("sourceAfter");
    QTest::addColumn<QByteArrayList>("targetAfter");
    QTest::addColumn<int>("questions");

    const QByteArrayList all = {"b\xe4r", "dir/", "dir/inner", "old"};
    QTest::newRow("other volume: copy") << true << 0 << QList<PaneQuestion::Answer>{PaneQuestion::Yes} << all
                                        << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"}) << 1;
    QTest::newRow("same volume: move") << false << 0 << QList<PaneQuestion::Answer>{PaneQuestion::Yes}
                                       << QByteArrayList() << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"})
                                       << 1;
    QTest::newRow("same volume with Ctrl: copy")
        << false << int(Qt::ControlModifier) << QList<PaneQuestion::Answer>{PaneQuestion::Yes} << all
        << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"}) << 1;
    QTest::newRow("other volume with Shift: move, Nein keeps the old one and its source")
        << true << int(Qt::ShiftModifier) << QList<PaneQuestion::Answer>{PaneQuestion::No}
        << QByteArrayList({"old"}) << QByteArrayList({"b\xe4r", "dir/", "dir/inner", "old"}) << 1;
    QTest::newRow("Abbrechen stops") << true << 0 << QList<PaneQuestion::Answer>{PaneQuestion::Cancel} << all
                                     << QByteArrayList({"old"}) << 1;
}

void TestPaneOperations::drops()
{
    QFETCH(bool, otherVolume);
    QFETCH(int, modifiers);
    QFETCH(QList<PaneQuestion::Answer>, answers);
    QFETCH(QByteArrayList, sourceAfter);
    QFETCH(QByteArrayList, targetAfter);
    QFETCH(int, questions);

    TreeFixture t;
    TmpfsMounts volume;
    if (otherVolume && !volume.mount(t.path("target")))
        QSKIP("tmpfs cannot be mounted here");
    QVERIFY(t.file("source/b\xe4r", "bear"));
    QVERIFY(t.file("source/dir/inner", "inner"));
    QVERIFY(t.file("source/old", "new"));
    QVERIFY(t.file("target/old", "old"));
    const quint64 inode = inodeOf(t.path("source/b\xe4r"));
    SyncPane pane(m_fs, SyncPane::Side::Right);
    pane.resize(600, 400);
    pane.show();
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("target")));
    answer(answers);
    // Dropped on empty space below the rows: into the list's folder.
    drop(pane, pane.detailsView()->viewport(), QPoint(20, pane.detailsView()->viewport()->height() - 5),
         {t.path("source/old"), t.path("source/b\xe4r"), t.path("source/dir")}, Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(m_asked.size(), questions);
    QTRY_COMPARE(TreeFixture::listTree(t.path("target")), targetAfter);
    QCOMPARE(TreeFixture::listTree(t.path("source")), sourceAfter);
    if (targetAfter.contains("b\xe4r"))
        QCOMPARE(TreeFixture(t.path("target")).read("b\xe4r"), QByteArray("bear"));
    QVERIFY(m_asked.first().startsWith(u"\""_s + QString::fromUtf8(t.path("target/old")) + u"\" existiert bereits"_s));
    const bool replaced = answers.first() == PaneQuestion::Yes;
    QCOMPARE(TreeFixture(t.path("target")).read("old"), replaced ? QByteArray("new") : QByteArray("old"));
    if (!otherVolume && !(modifiers & Qt::ControlModifier))
        QCOMPARE(inodeOf(t.path("target/b\xe4r")), inode); // a rename, not a copy
    const qsizetype topLevel = std::count_if(targetAfter.begin(), targetAfter.end(), [](const QByteArray &e) {
        const qsizetype slash = e.indexOf('/');
        return slash < 0 || slash == e.size() - 1;
    });
    QTRY_COMPARE(pane.listModel()->rowCount(), int(topLevel));
}

void TestPaneOperations::folderNeverIntoItself()
{
    TreeFixture t;
    QVERIFY(t.file("dir/child/x"));
    TreeFixture big;
    TmpfsMounts volume;
    const bool full = volume.mount(t.path("small"), "64k");
    QVERIFY(big.file("large", QByteArray(256 * 1024, 'x')));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.resize(600, 400);
    pane.show();
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("dir")));
    // Dropped on the folder item "child": into it, which is below the folder itself.
    const QRect child = pane.detailsView()->visualRect(pane.listModel()->index(pane.listModel()->rowOfName("child"), 0));
    drop(pane, pane.detailsView()->viewport(), child.center(), {t.path("dir")}, Qt::ShiftModifier);
    QTRY_COMPARE(m_asked.size(), 1);
    QVERIFY(m_asked.first().contains(MessageTable::text(1132)));
    QCOMPARE(t.list(), QByteArrayList({"dir/", "dir/child/", "dir/child/x"}) + (full ? QByteArrayList{"small/"} : QByteArrayList{}));

    if (!full)
        QSKIP("tmpfs cannot be mounted here");
    // A move into a full volume fails and keeps its source whole, with no partial file.
    answer({});
    QVERIFY(pane.setFolder(t.path("small")));
    drop(pane, pane.detailsView()->viewport(), QPoint(10, 100), {big.path("large")}, Qt::ShiftModifier);
    QTRY_COMPARE(m_asked.size(), 1);
    QVERIFY(m_asked.first().contains(FileSystem::errorText(ENOSPC)));
    QCOMPARE(big.read("large").size(), 256 * 1024);
    QCOMPARE(TreeFixture::listTree(t.path("small")), QByteArrayList());
}

void TestPaneOperations::clipboardFormats()
{
    QMimeData *data = FileClipboard::mimeData({"/a b/c\xff", "/x"}, true);
    QCOMPARE(data->data(u"text/uri-list"_s), QByteArray("file:///a%20b/c%FF\r\nfile:///x\r\n"));
    QCOMPARE(data->data(u"x-special/gnome-copied-files"_s), QByteArray("cut\nfile:///a%20b/c%FF\nfile:///x"));
    QCOMPARE(data->data(u"application/x-kde-cutselection"_s), QByteArray("1"));
    QCOMPARE(FileClipboard::paths(data), QList<QByteArray>({"/a b/c\xff", "/x"}));
    QVERIFY(FileClipboard::isCut(data));
    delete data;

    QMimeData foreign;
    foreign.setData(u"text/uri-list"_s, "# comment\r\nhttps://example.org/x\r\nfile://otherhost/y\r\nfile://localhost/z%C3%A4/\r\n");
    QCOMPARE(FileClipboard::paths(&foreign), QList<QByteArray>({"/z\xc3\xa4"}));
    QVERIFY(!FileClipboard::isCut(&foreign));
    foreign.setData(u"application/x-kde-cutselection"_s, "1");
    QVERIFY(FileClipboard::isCut(&foreign));
    QMimeData web;
    web.setData(u"text/uri-list"_s, "https://example.org/x\r\n");
    QVERIFY(!FileClipboard::hasFiles(&web));
}

void TestPaneOperations::cutAndPaste()
{
    TreeFixture t;
    QVERIFY(t.file("left/one", "1"));
    QVERIFY(t.file("left/two", "2"));
    QVERIFY(t.folder("right"));
    SyncPane left(m_fs, SyncPane::Side::Left);
    SyncPane right(m_fs, SyncPane::Side::Right);
    left.setExpertMode(true);
    QVERIFY(left.setFolder(t.path("left")));
    QVERIFY(right.setFolder(t.path("right")));
    left.selectNames({"one"});
    left.detailsView()->setFocus();
    QTest::keyClick(left.detailsView(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(FileClipboard::isCut(QGuiApplication::clipboard()->mimeData()));
    QTest::keyClick(right.detailsView(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t.list(), QByteArrayList({"left/", "left/two", "right/", "right/one"}));
    QCOMPARE(right.listModel()->rowCount(), 1);
    // Copy: the source stays.
    left.selectNames({"two"});
    QTest::keyClick(left.detailsView(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(right.paste());
    QCOMPARE(t.list(), QByteArrayList({"left/", "left/two", "right/", "right/one", "right/two"}));
    QVERIFY(m_asked.isEmpty());
}

void TestPaneOperations::menuActsOnItsSide()
{
    TreeFixture t;
    QVERIFY(t.file("l/x"));
    QVERIFY(t.file("r/y"));
    MainWindow window(m_fs);
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SyncPane *left = window.pane(SyncWindow::Side::Left);
    SyncPane *right = window.pane(SyncWindow::Side::Right);
    PaneMenu *menu = window.listMenu();
    QCOMPARE(menu->objectName(), u"PopupMenuListView"_s);

    // At the root: no folder, so no new folder and no properties; nothing to paste.
    right->detailsView()->setFocus();
    QCOMPARE(window.focusedList(), 1);
    Q_EMIT right->listMenuRequested(QPoint(100, 100));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pane(), right);
    QVERIFY(!menu->item(u"NeuOrdner"_s)->isEnabled());
    QVERIFY(!menu->item(u"Eigenschaften"_s)->isEnabled());
    QVERIFY(!menu->item(u"Einfuegen"_s)->isEnabled());
    QCOMPARE(menu->item(u"Einfuegen"_s)->shortcut(), QKeySequence(u"Ctrl+V"_s));
    QCOMPARE(menu->item(u"Aktualisieren"_s)->toolTip(), u"Aktualisiert die aktuelle Anzeige."_s);
    menu->close();

    QVERIFY(left->setFolder(t.path("l")));
    QVERIFY(right->setFolder(t.path("r")));
    QGuiApplication::clipboard()->setMimeData(FileClipboard::mimeData({t.path("l/x")}, false));
    left->setViewStyle(2);
    Q_EMIT left->listMenuRequested(QPoint(100, 100));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pane(), left);
    QVERIFY(menu->item(u"Einfuegen"_s)->isEnabled());
    QVERIFY(menu->item(u"NeuOrdner"_s)->isEnabled());
    // The view submenu marks the side's style; its items form one radio group.
    Q_EMIT menu->item(u"Ansicht2"_s)->menu()->aboutToShow();
    QVERIFY(menu->item(u"Liste"_s)->isChecked());
    QVERIFY(!menu->item(u"Details"_s)->isChecked());
    menu->item(u"Details"_s)->trigger();
    QCOMPARE(left->viewStyle(), 3);
    QCOMPARE(right->viewStyle(), 3);
    menu->item(u"GrosseSymbole"_s)->trigger();
    QCOMPARE(left->viewStyle(), 0);
    QCOMPARE(right->viewStyle(), 3);
    // Paste into the side the menu opened on, even when the focus moved on.
    right->detailsView()->setFocus();
    menu->item(u"Einfuegen"_s)->trigger();
    QCOMPARE(t.list(), QByteArrayList({"l/", "l/x", "r/", "r/y"})); // pasted onto itself: nothing
    Q_EMIT right->listMenuRequested(QPoint(100, 100));
    menu->item(u"Einfuegen"_s)->trigger();
    QCOMPARE(t.list(), QByteArrayList({"l/", "l/x", "r/", "r/x", "r/y"}));
    menu->close();

    // Expert mode follows BtnExpert.
    QAction *expert = window.action(u"BtnExpert"_s);
    QVERIFY(!left->detailsView()->dragEnabled());
    expert->trigger();
    QVERIFY(expert->isChecked());
    QVERIFY(left->detailsView()->dragEnabled() && right->iconView()->dragEnabled());
    expert->trigger();
    QVERIFY(!right->detailsView()->dragEnabled());
}

void TestPaneOperations::newFolderNames()
{
    TreeFixture t;
    QVERIFY(t.folder("f"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.show();
    QVERIFY(pane.setFolder(t.path("f")));
    QCOMPARE(pane.createNewFolder(), t.path("f/Neuer Ordner"));
    QCOMPARE(pane.createNewFolder(), t.path("f/Neuer Ordner (2)"));
    QVERIFY(t.file("f/Neuer Ordner (3)"));
    QCOMPARE(pane.createNewFolder(), t.path("f/Neuer Ordner (4)"));
    const auto editor = [&] { return pane.detailsView()->viewport()->findChild<QLineEdit *>(); };
    QVERIFY(!editor()); // expert mode off: no renaming
    QCOMPARE(pane.selectedPaths(), QList<QByteArray>({t.path("f/Neuer Ordner (4)")}));
    // The tree lists it too.
    const QModelIndex node = pane.treeModel()->indexForPath(t.path("f/Neuer Ordner (2)"));
    QVERIFY(node.isValid());
    pane.setExpertMode(true);
    QVERIFY(!pane.createNewFolder().isEmpty());
    QVERIFY(editor() && editor()->isVisible());
    QCOMPARE(editor()->text(), u"Neuer Ordner (5)"_s);
}

void TestPaneOperations::properties()
{
    TreeFixture t;
    QVERIFY(t.file("folder/a"));
    QVERIFY(t.folder("folder/sub"));
    QVERIFY(::chmod(t.path("folder").constData(), 0750) == 0);
    // Our own dialog.
    FolderProperties dialog(m_fs, t.path("folder"));
    const QList<QPair<QString, QString>> rows = dialog.rows();
    const auto value = [&](const QString &caption) {
        for (const auto &r : rows) {
            if (r.first == caption)
                return r.second;
        }
        return QString();
    };
    QCOMPARE(value(u"Ort:"_s), QString::fromUtf8(t.root()));
    QCOMPARE(value(u"Inhalt:"_s), u"1 Dateien, 1 Ordner"_s);
    QCOMPARE(value(u"Rechte:"_s), u"rwxr-x---"_s);
    QCOMPARE(value(u"Attribute:"_s), u"D"_s);
    QCOMPARE(value(u"Besitzer:"_s), u"root / root"_s);
    QVERIFY(value(u"Frei:"_s).endsWith(u" Bytes"_s));

    if (m_bus.address().isEmpty())
        QSKIP("no private D-Bus session");
    // No service on the bus: the dialog.
    QWidget owner;
    FolderProperties::show(m_fs, t.path("folder"), &owner);
    QTRY_VERIFY(owner.findChild<FolderProperties *>());
    delete owner.findChild<FolderProperties *>();
    // The file manager answers: it shows them, and no dialog comes.
    QDBusConnection service = QDBusConnection::connectToBus(m_bus.address(), u"filemanager"_s);
    FakeFileManager manager;
    QVERIFY(service.registerObject(u"/org/freedesktop/FileManager1"_s, &manager, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(u"org.freedesktop.FileManager1"_s));
    FolderProperties::show(m_fs, t.path("folder"), &owner);
    QTRY_COMPARE(manager.shown, QStringList({u"file://"_s + QString::fromUtf8(t.path("folder"))}));
    QTest::qWait(100);
    QVERIFY(!owner.findChild<FolderProperties *>());
    service.unregisterService(u"org.freedesktop.FileManager1"_s);
}

void TestPaneOperations::noOperationDuringARun()
{
    TreeFixture t;
    QVERIFY(t.file("a"));
    QVERIFY(t.folder("b"));
    SyncPane pane(m_fs, SyncPane::Side::Left);
    pane.setExpertMode(true);
    QVERIFY(pane.setFolder(t.path("b")));
    QGuiApplication::clipboard()->setMimeData(FileClipboard::mimeData({t.path("a")}, false));
    pane.setRunActive(true);
    QVERIFY(!pane.paste());
    QVERIFY(pane.createNewFolder().isEmpty());
    QVERIFY(!pane.transfer({t.path("a")}, t.path("b"), Qt::CopyAction));
    QCOMPARE(m_asked, QStringList(3, MessageTable::text(1139)));
    QCOMPARE(t.list(), QByteArrayList({"a", "b/"}));
    pane.setRunActive(false);
    QVERIFY(pane.paste());
    QCOMPARE(t.list(), QByteArrayList({"a", "b/", "b/a"}));
}

ORDOVIX_WIDGET_TEST_MAIN(TestPaneOperations)
#include "tst_paneoperations.moc"
