// The manual-selection list keeps its rows compact: paths split into shared folders
// and names, action texts made when asked for. What comes out must be exactly what
// went in.

#include "testmain.h"

#include "messagetable.h"
#include "pathtable.h"
#include "todolist.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Fills every field the tests compare except checked, which stays at the row's default, so any
// later tick comes only from the list itself.
ToDoRow makeRow(RowKind kind, const QByteArray &source, const QByteArray &target, int code, int image)
{
    ToDoRow row;
    row.kind = kind;
    row.sourcePath = source;
    row.targetFolder = target;
    row.actionCode = code;
    row.image = image;
    return row;
}

} // namespace

class TestToDoList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The cases cover the shapes a split into folder and name must survive: no folder at all, a
    // lone slash, a trailing slash that leaves an empty name, an empty segment, bytes that are not
    // valid UTF-8, and names from short to very long.
    void pathsComeBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("root") << QByteArray("/");
        QTest::newRow("no slash") << QByteArray("name");
        QTest::newRow("file") << QByteArray("/a/b/file.txt");
        QTest::newRow("folder") << QByteArray("/a/b/");
        QTest::newRow("double slash") << QByteArray("/a//b");
        QTest::newRow("not UTF-8") << QByteArray("/q/b\xff\xfe/\x80.txt");
        // Name lengths around the steps of the stored length.
        QTest::newRow("name of 127") << QByteArray("/a/" + QByteArray(127, 'n'));
        QTest::newRow("name of 128") << QByteArray("/a/" + QByteArray(128, 'n'));
        QTest::newRow("name of 20000") << QByteArray("/a/" + QByteArray(20000, 'n'));
    }
    // The path under test goes in between two others, so a split that overran its own bytes or
    // took the wrong folder would show up in a neighbour, not only in itself.
    void pathsComeBackByteForByte()
    {
        QFETCH(QByteArray, path);
        PathTable table;
        // Among others, before and after, so that offsets and folders are not all 0.
        const PathTable::Ref before = table.add("/x/y/z");
        const PathTable::Ref ref = table.add(path);
        const PathTable::Ref after = table.add("/x/y/w");
        QCOMPARE(table.path(ref), path);
        QCOMPARE(table.path(before), QByteArray("/x/y/z"));
        QCOMPARE(table.path(after), QByteArray("/x/y/w"));
        // The two /x/y paths must share one folder entry even though another path was added
        // between them.
        QCOMPARE(before.folder, after.folder);
    }

    // For i from 0 to 999, i % 3 gives three source folders and three target folders; a thousand
    // distinct files and a thousand repeated folder paths must still leave only those six plus the
    // empty one.
    void foldersAreStoredOnce()
    {
        PathTable table;
        for (int i = 0; i < 1000; ++i) {
            table.add("/quelle/ordner-" + QByteArray::number(i % 3) + "/datei-" + QByteArray::number(i));
            table.add("/ziel/ordner-" + QByteArray::number(i % 3) + '/');
        }
        QCOMPARE(table.folderCount(), 1 + 6); // the empty folder and the six used
        // Clearing leaves only the empty folder, and the table must still take new paths
        // afterwards.
        table.clear();
        QCOMPARE(table.folderCount(), 1);
        QCOMPARE(table.path(table.add("/n/a")), QByteArray("/n/a"));
    }

    // The rows cover every kind, the named images as well as plain numbers, a name that is not
    // UTF-8 and a target folder without a trailing slash.
    void rowsComeBackAsAppended()
    {
        ToDoList list;
        QSignalSpy appended(&list, &ToDoList::rowAppended);
        const QList<ToDoRow> rows{
            makeRow(RowKind::CreateFolder, "/l/sub/", "/r/sub/", -1, 0),
            makeRow(RowKind::CreateFile, "/l/sub/a.txt", "/r/sub/", 1024, 0),
            makeRow(RowKind::UpdateFile, "/r/b\xff.txt", "/l/", 1025, 1),
            makeRow(RowKind::DeleteFolder, "/r/old/", "", -1, 2),
            makeRow(RowKind::DeleteFile, "/l/old.txt", "", 1059, 3),
            makeRow(RowKind::CarryDeleteFile, "/l/gone.txt", "", 1059, ToDoRow::CarryDeleteLeft),
            makeRow(RowKind::Conflict, "/l/c.txt", "/r/c.txt", 1192, ToDoRow::ConflictImage),
            makeRow(RowKind::CopyBack, "/r/d.txt", "/l", 1024, ToDoRow::CopyBackImage),
        };
        for (const ToDoRow &row : rows)
            list.append(row);
        // One rowAppended signal for each append, no more.
        QCOMPARE(appended.size(), rows.size());
        QCOMPARE(list.rowCount(), int(rows.size()));
        for (int i = 0; i < list.rowCount(); ++i) {
            const ToDoRow r = list.row(i);
            QCOMPARE(r.kind, rows[i].kind);
            QCOMPARE(r.sourcePath, rows[i].sourcePath);
            QCOMPARE(r.targetFolder, rows[i].targetFolder);
            QCOMPARE(r.actionCode, rows[i].actionCode);
            QCOMPARE(r.image, rows[i].image);
            // Appending never ticks a row, whatever the row carried.
            QCOMPARE(r.checked, false);
            QCOMPARE(list.sourcePath(i), rows[i].sourcePath);
            // The text the list makes on demand must equal the one the row itself makes.
            QCOMPARE(list.actionText(i), rows[i].actionText());
        }
        // The texts the engine wrote into each row before they were made on demand.
        QCOMPARE(list.actionText(0), MessageTable::text(1024));
        // File rows add a second message after a space; the folder rows get their text from their
        // kind, since they carry code -1 yet show the texts of 1024 and 1059.
        QCOMPARE(list.actionText(1), MessageTable::text(1024) + u" "_s + MessageTable::text(1015));
        QCOMPARE(list.actionText(2), MessageTable::text(1025) + u" "_s + MessageTable::text(1015));
        QCOMPARE(list.actionText(3), MessageTable::text(1059));
        QCOMPARE(list.actionText(6), MessageTable::text(1192));
        // The copy-back row has the same code as the create row and so the same text.
        QCOMPARE(list.actionText(7), list.actionText(1));
    }

    // Ten rows alternate: even indexes are CreateFile rows with target /r/, odd ones DeleteFile
    // rows without a target.
    void removingTickedRowsKeepsTheOthersInOrder()
    {
        ToDoList list;
        for (int i = 0; i < 10; ++i)
            list.append(makeRow(i % 2 ? RowKind::DeleteFile : RowKind::CreateFile, "/l/" + QByteArray::number(i),
                                i % 2 ? QByteArray() : QByteArray("/r/"), i % 2 ? 1059 : 1024, i % 2 ? 2 : 0));
        // Ticks 0, 1, 4, 5 and 9; only 1, 5 and 9 are deletions, so the predicate removes those
        // three and leaves seven rows.
        for (int i : {0, 1, 4, 5, 9})
            list.setChecked(i, true);
        list.setSelectedRow(3);
        QSignalSpy reset(&list, &ToDoList::reset);
        // Only the ticked deletions go.
        list.removeCheckedRows([](const ToDoRow &row) { return row.isDeletionRow(); });
        // One reset for the whole removal, and the selection is dropped because indexes have
        // moved.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(list.selectedRow(), -1);
        QByteArrayList left;
        for (int i = 0; i < list.rowCount(); ++i)
            left << list.sourcePath(i);
        QCOMPARE(left, (QByteArrayList{"/l/0", "/l/2", "/l/3", "/l/4", "/l/6", "/l/7", "/l/8"}));
        // Surviving rows keep their ticks: index 0 is /l/0 and index 3 is now /l/4, both ticked,
        // while index 1 is /l/2, never ticked.
        QVERIFY(list.isChecked(0));
        QVERIFY(!list.isChecked(1));
        QVERIFY(list.isChecked(3));
        // The even row at index 3 keeps its target folder after the rows before it shifted.
        QCOMPARE(list.targetFolder(3), QByteArray("/r/"));

        // Nothing ticked belongs: no change, no reset.
        list.removeCheckedRows([](const ToDoRow &row) { return row.isDeletionRow(); });
        // Rows 0 and 3 are still ticked, but both are creations, so the predicate refuses them and
        // no reset is sent.
        QCOMPARE(reset.size(), 1);
        // Clearing sends its own reset and empties the path table down to the empty folder.
        list.clear();
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(list.paths().folderCount(), 1);
        QCOMPARE(reset.size(), 2);
    }
};

ORDOVIX_TEST_MAIN(TestToDoList)
#include "tst_todolist.moc"
