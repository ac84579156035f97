// The "Versionen..." dialog on a real versions folder: its runs with date, files and
// size, one run's items, restore in place (asking before it replaces) and into a
// chosen folder, and the job's folder and limits it edits.

#include "testmain.h"
#include "treefixture.h"

#include "localfilesystem.h"
#include "messagetable.h"
#include "versionsdialog.h"
#include "versionstore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TestVersionsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsItemsAndRestore();
};

void TestVersionsDialog::runsItemsAndRestore()
{
    TreeFixture tree;
    const QByteArray versions = "R/" + QByteArray(VersionStore::DefaultFolderName);
    QVERIFY(tree.file(versions + "/2026-12-13 080000/sub/a", "oldest a"));
    QVERIFY(tree.file(versions + "/2026-12-14 103012/sub/a", "old a"));
    QVERIFY(tree.file(versions + "/2026-12-14 103012/b", "old bb"));
    QVERIFY(tree.file(versions + "/notes", "not a run"));
    QVERIFY(tree.file("R/sub/a", "present a"));
    QVERIFY(tree.folder("L"));
    LocalFileSystem fs;

    VersionsDialog dialog(fs, tree.path("L"), tree.path("R"), {QString(), 0, 3});
    QStringList questions;
    bool answer = false;
    dialog.setReplaceQuestion([&](const QString &text) {
        questions << text;
        return answer;
    });
    QByteArray chosen;
    dialog.setFolderChooser([&chosen] { return chosen; });
    QStringList failures;
    dialog.setFailureReport([&failures](const QString &text) { failures << text; });
    dialog.show();

    // The right side first; newest run first, with its files and bytes.
    auto *place = dialog.findChild<QComboBox *>(u"cbVersionsPlace"_s);
    QCOMPARE(place->count(), 2);
    QVERIFY(place->currentText().contains(QFile::decodeName(tree.path(versions))));
    auto *runs = dialog.findChild<QTreeWidget *>(u"vlRuns"_s);
    QCOMPARE(runs->topLevelItemCount(), 2);
    QCOMPARE(runs->topLevelItem(0)->text(1), u"2"_s);
    QVERIFY(runs->topLevelItem(0)->text(2).startsWith(u"11"_s));
    QCOMPARE(runs->currentItem(), runs->topLevelItem(0));
    auto *items = dialog.findChild<QTreeWidget *>(u"tvVersionItems"_s);
    QVERIFY(findItem(items, u"b"_s));
    QVERIFY(findItem(items, u"a"_s));

    auto *restore = dialog.findChild<QPushButton *>(u"BtnRestore"_s);
    QVERIFY(!restore->isEnabled());
    findItem(items, u"sub"_s)->setSelected(true);
    findItem(items, u"b"_s)->setSelected(true);
    QVERIFY(restore->isEnabled());

    // Declined: the present file stays, the missing one is back.
    QTest::mouseClick(restore, Qt::LeftButton);
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.first().startsWith(u"\""_s + QFile::decodeName(tree.path("R/sub/a")) + u"\" existiert bereits."_s));
    QCOMPARE(tree.read("R/sub/a"), QByteArray("present a"));
    QCOMPARE(tree.read("R/b"), QByteArray("old bb"));

    // Accepted: replaced.
    answer = true;
    QTest::mouseClick(restore, Qt::LeftButton);
    QCOMPARE(tree.read("R/sub/a"), QByteArray("old a"));
    QVERIFY(failures.isEmpty());

    // Into a folder of the user's choice.
    runs->setCurrentItem(runs->topLevelItem(1));
    findItem(items, u"a"_s)->setSelected(true);
    QVERIFY(tree.folder("picked"));
    chosen = tree.path("picked");
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"BtnRestoreTo"_s), Qt::LeftButton);
    QCOMPARE(tree.read("picked/a"), QByteArray("oldest a"));

    // The left side has no versions yet.
    place->setCurrentIndex(1);
    QCOMPARE(runs->topLevelItemCount(), 0);

    // The job's folder and limits as edited.
    auto *folder = dialog.findChild<QLineEdit *>(u"ebVersionsFolder"_s);
    folder->setText(u" /mnt/x "_s);
    dialog.findChild<QSpinBox *>(u"sbVersionsDays"_s)->setValue(14);
    const VersionsDialog::Settings s = dialog.settings();
    QCOMPARE(s.folder, u"/mnt/x"_s);
    QCOMPARE(s.days, 14);
    QCOMPARE(s.runs, 3);
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (w->isVisible() && !w->objectName().startsWith(u"qt_"_s) && (qobject_cast<QPushButton *>(w) || qobject_cast<QLineEdit *>(w)
                               || qobject_cast<QSpinBox *>(w) || qobject_cast<QTreeWidget *>(w)))
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

ORDOVIX_WIDGET_TEST_MAIN(TestVersionsDialog)
#include "tst_versionsdialog.moc"
