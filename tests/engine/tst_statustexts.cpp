// A window that no one sees (batch mode) gets no per-item status texts; the run
// itself, its counters and its protocol stay the same.

#include "testmain.h"

#include "headlesswindow.h"
#include "localfilesystem.h"
#include "protocol.h"
#include "syncengine.h"
#include "treefixture.h"

using Side = SyncWindow::Side;

namespace {

struct Outcome
{
    RunStatistics stats;
    QStringList itemLines; // the lines of the walk, with the tree's root cut out
    int statusWrites = 0;
};

// A left tree of `files` new files in two folders, one file to update and one that
// cannot be copied (a folder stands at its target), synchronised left to right.
Outcome runOn(int files, bool showsTexts)
{
    TreeFixture tree;
    for (int i = 0; i < files; ++i)
        tree.file("left/" + QByteArray(i % 2 ? "a/" : "b/") + QByteArray::number(i), "x");
    tree.file("left/old.txt", "new");
    tree.setTime("left/old.txt", 1'600'000'100);
    tree.file("right/old.txt", "old");
    tree.setTime("right/old.txt", 1'600'000'000);
    tree.file("left/blocked", "x");
    tree.folder("right/blocked");

    LocalFileSystem fs;
    HeadlessWindow win(fs);
    SyncEngine engine(win, fs);
    win.setShowsStatusTexts(showsTexts);
    win.setSelectedFolder(Side::Left, tree.path("left"));
    win.setSelectedFolder(Side::Right, tree.path("right"));
    win.setSyncButtonChecked(SyncDirection::LeftToRight, true);
    engine.RunSync(SyncDirection::LeftToRight);

    Outcome o;
    o.stats = engine.statistics();
    const QString root = QFile::decodeName(tree.root());
    for (const ProtocolLine &line : win.protocol().lines()) {
        if (line.text.contains(root))
            o.itemLines << QString(line.text).replace(root, QStringLiteral("<root>"));
    }
    o.statusWrites = win.statusWrites();
    return o;
}

} // namespace

class TestStatusTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameRunWithoutTexts();
};

void TestStatusTexts::sameRunWithoutTexts()
{
    const Outcome shown = runOn(20, true);
    const Outcome unseen = runOn(20, false);
    QCOMPARE(unseen.stats, shown.stats);
    QCOMPARE(unseen.itemLines, shown.itemLines);
    QCOMPARE(shown.stats.FilesSynced, 21);
    QCOMPARE(shown.stats.FilesFailed, 1);

    // Shown, the texts follow every item; unseen, their number does not grow with
    // the number of items (what is left is the start and end of the run).
    QVERIFY(shown.statusWrites > 2 * 20);
    QCOMPARE(runOn(2, false).statusWrites, unseen.statusWrites);
}

ORDOVIX_TEST_MAIN(TestStatusTexts)
#include "tst_statustexts.moc"
