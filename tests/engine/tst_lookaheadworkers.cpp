// The look-ahead workers on a slow target (a share): more of them join where looks wait
// for the disk, none where looks are quick or the number is fixed, and what the walk
// takes is the same either way. A scanner that sleeps before each look stands in for
// the network. Copies made ahead on a file system without unnamed files get a
// temporary name instead: renamed when the walk takes them, never over a file that
// came meanwhile, and removed when dropped. A whole run onto a share-like file system
// (no unnamed files, copies that take a few milliseconds, so that they are spread over
// the target folders entered before) gives the lines and the tree of one thread, also
// when stopped. The new files of folders the walk has not entered yet are copied
// ahead into the nearest target folder above them that exists, never shown before the
// walk links them, never linked over a file that came meanwhile, and dropped with
// the folders it passes over. Copies made ahead of the rest of the folders above do
// not hold up those of the subfolder the walk enters, and keep no folder open.

#include "testmain.h"

#include "folderscanner.h"
#include "headlesswindow.h"
#include "localfilesystem.h"
#include "lookahead.h"
#include "syncengine.h"
#include "treefixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Side = SyncWindow::Side;

class TestLookaheadWorkers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workersGrowOnlyWhereLooksWait_data();
    void workersGrowOnlyWhereLooksWait();
    void namedCopiesAhead();
    void runWithNamedCopiesAhead_data();
    void runWithNamedCopiesAhead();
    void copiesIntoFoldersNotEnteredYet();
    void subfolderCopiesNotHeldUpByThoseAbove();
};

namespace {

class SlowScanner : public FolderScanner
{
public:
    SlowScanner(const QByteArrayList &roots, int delayMs) : FolderScanner(roots), m_delayMs(delayMs) {}
    Look scan(const QByteArray &folder, const QByteArray &otherFolder, const std::atomic<bool> *cancel) const override
    {
        if (m_delayMs > 0)
            QThread::msleep(m_delayMs);
        return FolderScanner::scan(folder, otherFolder, cancel);
    }

private:
    int m_delayMs;
};

// A share as the look-ahead sees it: no unnamed files, and every copy takes a while.
// Counts the copies made ahead outside their own target folder.
class SlowCopyScanner : public FolderScanner
{
public:
    using FolderScanner::FolderScanner;
    UnnamedCopy copy(const Folders &folders, const QByteArray &source, const FileSystem::CopyDetails &details,
                     const FileSystem::CopyProgress &progress, const qint32 *cancel, int &error) const override
    {
        QThread::msleep(6);
        const QByteArray where = QFile::symLinkTarget(u"/proc/self/fd/"_s + QString::number(folders.target)).toUtf8();
        if (FileSystem::fileName(where) != FileSystem::fileName(FileSystem::parentPath(source)))
            ++elsewhere;
        return FolderScanner::copy(folders, source, details, progress, cancel, error);
    }
    static inline std::atomic<int> elsewhere = 0;
};

class ShareLikeFileSystem : public LocalFileSystem
{
public:
    ShareLikeFileSystem() { setUnnamedFiles(false); }
    // The walk's own copies and renames wait for the network too.
    bool copyFile(const QByteArray &source, const QByteArray &target, const CopyProgress &progress,
                  const qint32 *cancel, const CopyDetails &details = {}) override
    {
        QThread::msleep(6);
        return LocalFileSystem::copyFile(source, target, progress, cancel, details);
    }
    bool linkUnnamedCopy(UnnamedCopy &copy, const QByteArray &target) override
    {
        QThread::msleep(1);
        return LocalFileSystem::linkUnnamedCopy(copy, target);
    }
    std::unique_ptr<FolderScanner> folderScanner() override
    {
        auto scanner = std::make_unique<SlowCopyScanner>(roots());
        scanner->setUnnamedFiles(false);
        return scanner;
    }
};

// Notes in which folder each copy ahead was made.
class RecordingScanner : public FolderScanner
{
public:
    using FolderScanner::FolderScanner;
    UnnamedCopy copy(const Folders &folders, const QByteArray &source, const FileSystem::CopyDetails &details,
                     const FileSystem::CopyProgress &progress, const qint32 *cancel, int &error) const override
    {
        const QByteArray where = QFile::symLinkTarget(u"/proc/self/fd/"_s + QString::number(folders.target)).toUtf8();
        {
            const std::lock_guard lock(m_mutex);
            m_madeIn.insert(source, where);
        }
        return FolderScanner::copy(folders, source, details, progress, cancel, error);
    }
    QHash<QByteArray, QByteArray> madeIn() const
    {
        const std::lock_guard lock(m_mutex);
        return m_madeIn;
    }

private:
    mutable std::mutex m_mutex;
    mutable QHash<QByteArray, QByteArray> m_madeIn;
};

QByteArrayList namesOf(const FolderScanner::Look &look)
{
    QByteArrayList names;
    for (const FolderScanner::Item &item : look.items)
        names.append(item.entry.name + (item.targetError == 0 ? "=" : "-"));
    return names;
}

QByteArrayList temporaries(const QByteArray &folder)
{
    LocalFileSystem fs;
    QByteArrayList found;
    for (const QByteArray &entry : TreeFixture::listTree(folder)) {
        if (fs.isOwnTemporary(FileSystem::fileName(entry)))
            found.append(entry);
    }
    return found;
}

} // namespace

void TestLookaheadWorkers::workersGrowOnlyWhereLooksWait_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("maxWorkers");
    QTest::addColumn<bool>("grows");
    QTest::newRow("quick looks: a local disk") << 0 << 15 << false;
    QTest::newRow("slow looks: a share") << 20 << 15 << true;
    QTest::newRow("slow looks, the number fixed") << 20 << 2 << false;
}

void TestLookaheadWorkers::workersGrowOnlyWhereLooksWait()
{
    QFETCH(int, delayMs);
    QFETCH(int, maxWorkers);
    QFETCH(bool, grows);
    TreeFixture tree;
    const int folders = 40;
    for (int f = 0; f < folders; ++f) {
        const QByteArray name = "L/f" + QByteArray::number(f).rightJustified(2, '0');
        for (int i = 0; i < 20; ++i)
            QVERIFY(tree.file(name + "/file" + QByteArray::number(i), "x"));
        // Every other file is there on the right too.
        for (int i = 0; i < 20; i += 2)
            QVERIFY(tree.file("R" + name.mid(1) + "/file" + QByteArray::number(i), "x"));
    }
    const QByteArrayList roots{tree.path("L"), tree.path("R")};
    Lookahead lookahead(std::make_unique<SlowScanner>(roots, delayMs), 2, maxWorkers);
    const FolderScanner plain(roots);
    QByteArrayList names;
    for (int f = 0; f < folders; ++f) {
        names.append("/f" + QByteArray::number(f).rightJustified(2, '0'));
        lookahead.announce(tree.path("L") + names.last(), tree.path("R") + names.last());
    }
    for (const QByteArray &name : names) {
        const auto look = lookahead.take(tree.path("L") + name);
        QVERIFY(look);
        QCOMPARE(look->error, 0);
        QCOMPARE(namesOf(*look), namesOf(plain.scan(tree.path("L") + name, tree.path("R") + name, nullptr)));
    }
    if (grows) {
        QVERIFY2(lookahead.workers() > 2, QByteArray::number(lookahead.workers()).constData());
        QVERIFY(lookahead.workers() <= maxWorkers);
    } else {
        QCOMPARE(lookahead.workers(), 2);
    }
}

void TestLookaheadWorkers::namedCopiesAhead()
{
    TreeFixture tree;
    QVERIFY(tree.file("L/a.txt", "new a"));
    QVERIFY(tree.file("L/b.txt", "new b"));
    QVERIFY(tree.file("L/c.txt", "new c"));
    QVERIFY(tree.file("R/b.txt", "came meanwhile"));
    QVERIFY(tree.setTime("L/a.txt", 1600000000, 500000000));
    FolderScanner scanner({tree.path("L"), tree.path("R")});
    scanner.setUnnamedFiles(false);
    const auto folders = scanner.openFolders(tree.path("L"), tree.path("R"));
    QCOMPARE(folders->error, 0);
    const auto copyOf = [&](const QByteArray &name) {
        int error = -1;
        UnnamedCopy copy = scanner.copy(*folders, tree.path("L/" + name), {}, {}, nullptr, error);
        return std::pair(std::move(copy), error);
    };

    // Linked: under its name, with its time, nothing else left.
    auto [a, aError] = copyOf("a.txt");
    QCOMPARE(aError, 0);
    QVERIFY(a.isNamed());
    QCOMPARE(temporaries(tree.path("R")).size(), 1);
    QVERIFY(tree.fs().linkUnnamedCopy(a, tree.path("R/a.txt")));
    QCOMPARE(tree.read("R/a.txt"), QByteArray("new a"));
    qint64 seconds = 0, nanoseconds = 0;
    QVERIFY(tree.fs().modificationTime(tree.path("R/a.txt"), seconds, nanoseconds));
    QCOMPARE(seconds, 1600000000);
    QCOMPARE(nanoseconds, 500000000);

    // A file of that name came meanwhile: it stays, and the copy goes with its object.
    {
        auto [b, bError] = copyOf("b.txt");
        QCOMPARE(bError, 0);
        QVERIFY(!tree.fs().linkUnnamedCopy(b, tree.path("R/b.txt")));
        QCOMPARE(tree.fs().lastError(), EEXIST);
        QCOMPARE(tree.read("R/b.txt"), QByteArray("came meanwhile"));
    }
    // Dropped without being taken (a stop): nothing of it is left.
    {
        auto [c, cError] = copyOf("c.txt");
        QCOMPARE(cError, 0);
        QCOMPARE(temporaries(tree.path("R")).size(), 1);
    }
    QCOMPARE(temporaries(tree.path("R")), QByteArrayList());
    QCOMPARE(tree.fs().kind(tree.path("R/c.txt")), FileSystem::Kind::None);
}

void TestLookaheadWorkers::runWithNamedCopiesAhead_data()
{
    QTest::addColumn<int>("stopAfter"); // files copied before a stop; 0: none
    QTest::newRow("whole run") << 0;
    QTest::newRow("stopped") << 25;
}

void TestLookaheadWorkers::runWithNamedCopiesAhead()
{
    // The same job with one thread and with workers copying ahead into named
    // temporary files: the same lines, the same tree, no temporary file left.
    QFETCH(int, stopAfter);
    QStringList lines[2];
    QByteArrayList trees[2];
    SlowCopyScanner::elsewhere = 0;
    for (int pass = 0; pass < 2; ++pass) {
        TreeFixture tree;
        ShareLikeFileSystem fs;
        for (int f = 0; f < 12; ++f) {
            for (int i = 0; i < 8; ++i) {
                const QByteArray file = "L/m" + QByteArray::number(f) + "/f" + QByteArray::number(i);
                QVERIFY(tree.file(file, file));
                QVERIFY(tree.setTime(file, 1600000000 + f * 10 + i));
            }
        }
        // Older, newer and equal copies on the right.
        QVERIFY(tree.file("R/m1/f1", "old"));
        QVERIFY(tree.setTime("R/m1/f1", 1500000000));
        QVERIFY(tree.file("R/m2/f2", "newer"));
        QVERIFY(tree.setTime("R/m2/f2", 1700000000));
        QVERIFY(tree.file("R/m3/f3", "L/m3/f3"));
        QVERIFY(tree.setTime("R/m3/f3", 1600000033));
        HeadlessWindow win(fs);
        SyncEngine engine(win, fs);
        win.setSelectedFolder(Side::Left, tree.path("L"));
        win.setSelectedFolder(Side::Right, tree.path("R"));
        win.options().Files = true;
        win.options().Overwrite = true;
        win.options().Folders = true;
        win.options().CreateFolders = true;
        engine.context().threads = pass == 0 ? 1 : 4;
        engine.context().maxThreads = engine.context().threads;
        if (stopAfter > 0) {
            win.onPumpUntil([&engine, stopAfter] {
                if (engine.statistics().FilesSynced < stopAfter)
                    return false;
                engine.state().RunMode = RunState::Idle;
                return true;
            });
        }
        win.setSyncButtonChecked(SyncDirection::LeftToRight, true);
        engine.RunSync(SyncDirection::LeftToRight);
        for (const ProtocolLine &line : win.protocol().lines())
            lines[pass].append(QString(line.text).replace(QString::fromUtf8(tree.root()), u"ROOT"_s));
        trees[pass] = TreeFixture::listTree(tree.path("R"));
        QCOMPARE(temporaries(tree.path("R")), QByteArrayList());
        if (stopAfter == 0)
            QCOMPARE(engine.statistics().FilesSynced, 12 * 8 - 2);
    }
    // The clock times of start and end differ.
    const auto masked = [](QStringList l) {
        l.replaceInStrings(QRegularExpression(u"\\d{2}:\\d{2}:\\d{2}"_s), u"hh:mm:ss"_s);
        return l;
    };
    QCOMPARE(masked(lines[1]), masked(lines[0]));
    QCOMPARE(trees[1], trees[0]);
    if (stopAfter == 0)
        QVERIFY(SlowCopyScanner::elsewhere > 0);
}

void TestLookaheadWorkers::copiesIntoFoldersNotEnteredYet()
{
    TreeFixture tree;
    // a is entered; b, b/x, c, e are missing on the right, d is there.
    for (const char *file : {"a/f1", "a/f2", "a/b/g1", "a/b/g2", "a/b/x/y1", "a/c/h1", "a/d/k1", "a/d/n/z1", "a/e/m1"})
        QVERIFY(tree.file("L/" + QByteArray(file), "new " + QByteArray(file)));
    QVERIFY(tree.folder("R/a/d"));
    // Its own group passes to what is made in it, as a setgid folder does.
    const bool chowned = ::chown(tree.path("R/a/d").constData(), -1, 4321) == 0
                         && ::chmod(tree.path("R/a/d").constData(), 02755) == 0;
    const QByteArray L = tree.path("L"), R = tree.path("R");
    auto scanner = std::make_unique<RecordingScanner>(QByteArrayList{L, R});
    const RecordingScanner &recorded = *scanner;
    Lookahead lookahead(std::move(scanner), 2, 2);
    lookahead.enableCopies({}, true, true);
    lookahead.announce(L + "/a", R + "/a");
    QVERIFY(tree.folder("R/a")); // the walk creates it
    const auto look = lookahead.take(L + "/a");
    QVERIFY(look);
    lookahead.copyAhead(*look, L + "/a", R + "/a");

    // Before the walk gets there: made in the nearest folder that exists, shown nowhere.
    const QHash<QByteArray, QByteArray> expected{
        {"a/f1", "a"}, {"a/f2", "a"}, {"a/b/g1", "a"}, {"a/b/g2", "a"}, {"a/b/x/y1", "a"},
        {"a/c/h1", "a"}, {"a/d/k1", "a/d"}, {"a/d/n/z1", "a/d"}, {"a/e/m1", "a"}};
    QTRY_COMPARE_WITH_TIMEOUT(recorded.madeIn().size(), expected.size(), 10000);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(recorded.madeIn().value(L + "/" + it.key()), R + "/" + it.value());
    QCOMPARE(TreeFixture::listTree(R), QByteArrayList({"a/", "a/d/"}));

    // The walk links each when it comes to it.
    const auto linkAhead = [&](const QByteArray &file) {
        UnnamedCopy copy;
        int error = -1;
        if (lookahead.awaitCopy(L + "/" + file, {}, nullptr, copy, error) != Lookahead::CopyOutcome::Copied)
            return false;
        return tree.fs().linkUnnamedCopy(copy, R + "/" + file) && tree.read("R/" + file) == "new " + file;
    };
    const auto enter = [&](const QByteArray &folder) {
        if (!tree.folder("R/" + folder))
            return false;
        const auto entered = lookahead.take(L + "/" + folder);
        if (!entered)
            return false;
        lookahead.copyAhead(*entered, L + "/" + folder, R + "/" + folder);
        return true;
    };
    // A file that came meanwhile under the name of one: the link refuses, it stays.
    const auto cameMeanwhile = [&](const QByteArray &file) {
        UnnamedCopy copy;
        int error = -1;
        return tree.file("R/" + file, "came meanwhile")
               && lookahead.awaitCopy(L + "/" + file, {}, nullptr, copy, error) == Lookahead::CopyOutcome::Copied
               && !tree.fs().linkUnnamedCopy(copy, R + "/" + file) && tree.fs().lastError() == EEXIST
               && tree.read("R/" + file) == "came meanwhile";
    };
    // In walk order: b, c (passed over, as a filter would), d, e, then the files; a
    // step ending in "/" enters that folder, one starting with "!" finds its name taken.
    for (const QByteArray step : {"a/b/", "a/b/g1", "!a/b/g2", "a/b/x/", "a/b/x/y1", "a/d/", "a/d/k1", "a/d/n/",
                                  "a/d/n/z1", "a/e/", "a/e/m1", "a/f1", "a/f2"}) {
        const bool done = step.endsWith('/') ? enter(step.chopped(1))
                          : step.startsWith('!') ? cameMeanwhile(step.mid(1))
                                                 : linkAhead(step);
        QVERIFY2(done, step.constData());
    }
    UnnamedCopy none;
    int error = 0;
    QCOMPARE(lookahead.awaitCopy(L + "/a/c/h1", {}, nullptr, none, error), Lookahead::CopyOutcome::NotCopied);
    QCOMPARE(TreeFixture::listTree(R),
             QByteArrayList({"a/", "a/b/", "a/b/g1", "a/b/g2", "a/b/x/", "a/b/x/y1", "a/d/", "a/d/k1", "a/d/n/",
                             "a/d/n/z1", "a/e/", "a/e/m1", "a/f1", "a/f2"}));
    if (chowned) {
        struct stat st;
        QVERIFY(::stat(tree.path("R/a/d/n/z1").constData(), &st) == 0);
        QCOMPARE(st.st_gid, gid_t(4321));
    }
}

void TestLookaheadWorkers::subfolderCopiesNotHeldUpByThoseAbove()
{
    // A chain of folders, each with a subfolder "d" and after it (in walk order) three
    // new files: the walk enters "d" first, while the files of every folder above are
    // made ahead already and wait to be taken. More of them than one folder's window.
    constexpr int Levels = 60;
    static_assert(Levels * 3 > 32 && Levels * 3 < Lookahead::MaxCopiesHeld);
    TreeFixture tree;
    QByteArrayList levels{"c"};
    for (int i = 1; i < Levels; ++i)
        levels.append(levels.last() + "/d");
    for (const QByteArray &level : levels) {
        for (const char *name : {"/f1", "/f2", "/f3"})
            QVERIFY(tree.file("L/" + level + name, level + name));
    }
    QVERIFY(tree.folder("R"));
    const QByteArray L = tree.path("L"), R = tree.path("R");
    const int before = TreeFixture::openDescriptors();
    auto scanner = std::make_unique<RecordingScanner>(QByteArrayList{L, R});
    const RecordingScanner &recorded = *scanner;
    Lookahead lookahead(std::move(scanner), 2, 2);
    lookahead.enableCopies({});
    lookahead.announce(L + "/c", R + "/c");
    // Going down: each folder's files are made ahead before the walk goes deeper.
    for (int i = 0; i < Levels; ++i) {
        QVERIFY(tree.folder("R/" + levels[i]));
        const auto look = lookahead.take(L + "/" + levels[i]);
        QVERIFY(look);
        lookahead.copyAhead(*look, L + "/" + levels[i], R + "/" + levels[i]);
        QTRY_COMPARE_WITH_TIMEOUT(recorded.madeIn().size(), 3 * (i + 1), 10000);
    }
    // Each copy held keeps its own descriptor, and no folder stays open for it (two
    // for each level; the scanner keeps a few folders of its own open).
    QVERIFY2(TreeFixture::openDescriptors() - before < 4 * Levels, QByteArray::number(TreeFixture::openDescriptors() - before).constData());
    QCOMPARE(TreeFixture::listTree(R).size(), Levels);
    // Coming back up, the walk links them all.
    for (int i = Levels - 1; i >= 0; --i) {
        for (const char *name : {"/f1", "/f2", "/f3"}) {
            const QByteArray file = levels[i] + name;
            UnnamedCopy copy;
            int error = -1;
            QCOMPARE(lookahead.awaitCopy(L + "/" + file, {}, nullptr, copy, error), Lookahead::CopyOutcome::Copied);
            QVERIFY(tree.fs().linkUnnamedCopy(copy, R + "/" + file));
            QCOMPARE(tree.read("R/" + file), file);
        }
    }
    QCOMPARE(TreeFixture::listTree(R), TreeFixture::listTree(L));
}

ORDOVIX_TEST_MAIN(TestLookaheadWorkers)
#include "tst_lookaheadworkers.moc"
