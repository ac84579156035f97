/*
 * Checks RecentFiles, the list of recently used job files. The list keeps at most 25 entries with
 * the newest first. Two paths count as one entry when they name the same file, through links or an
 * unclean spelling. Captions give each position its own accelerator. touch() creates real files in
 * a QTemporaryDir so that links can be resolved.
 */
#include "recentfiles.h"
#include "testmain.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class TestRecentFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twentySixPushesTheOldestOut();
    void equalEntries();
    void relativeNameAndSpelling();
    void storedListSkipsRepeats();
    void moveAndRemove();
    void captions_data();
    void captions();

private:
    // Creates an empty file so that sameEntry finds it and compares resolved paths. qFatal ends
    // the run because a QVERIFY cannot be used in a helper that returns a value.
    static QString touch(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }
};

void TestRecentFiles::twentySixPushesTheOldestOut()
{
    RecentFiles list;
    // The second argument is the folder that a relative name would be taken against.
    for (int i = 1; i <= 26; ++i)
        list.add(u"/jobs/f%1.syn"_s.arg(i), u"/"_s);
    // The 26th add pushes out f1, the oldest, which leaves f26 at the top and f2 at the bottom.
    QCOMPARE(list.size(), 25);
    QCOMPARE(list.entries().first(), u"/jobs/f26.syn"_s);
    QCOMPARE(list.entries().last(), u"/jobs/f2.syn"_s);
}

void TestRecentFiles::equalEntries()
{
    QTemporaryDir dir;
    const QString real = touch(dir.filePath(u"a.syn"_s));
    QVERIFY(QFile::link(dir.path(), dir.filePath(u"link"_s)));
    QVERIFY(QFile::link(real, dir.filePath(u"b.syn"_s)));
    // Through a linked folder, a link to the file, an unclean spelling: one file.
    QVERIFY(RecentFiles::sameEntry(real, dir.filePath(u"link/a.syn"_s)));
    QVERIFY(RecentFiles::sameEntry(real, dir.filePath(u"b.syn"_s)));
    QVERIFY(RecentFiles::sameEntry(real, dir.path() + u"/./x/../a.syn"_s));
    // Letter case counts; missing files are equal only by their paths.
    touch(dir.filePath(u"A.syn"_s));
    QVERIFY(!RecentFiles::sameEntry(real, dir.filePath(u"A.syn"_s)));
    // A missing file is compared by its cleaned path, so the doubled slash still matches but a
    // change of case does not.
    QVERIFY(RecentFiles::sameEntry(u"/gone/x.syn"_s, u"/gone//x.syn"_s));
    QVERIFY(!RecentFiles::sameEntry(u"/gone/x.syn"_s, u"/gone/X.syn"_s));
}

void TestRecentFiles::relativeNameAndSpelling()
{
    QTemporaryDir dir;
    touch(dir.filePath(u"a.syn"_s));
    QVERIFY(QFile::link(dir.path(), dir.filePath(u"link"_s)));
    RecentFiles list;
    // The relative name is made absolute against dir.path(), and the next add then goes in above
    // it.
    list.add(u"a.syn"_s, dir.path());
    list.add(u"/other.syn"_s, dir.path());
    QCOMPARE(list.entries(), (QStringList{u"/other.syn"_s, dir.filePath(u"a.syn"_s)}));
    // Added again under another spelling: one entry, at the top, spelled as now.
    list.add(dir.filePath(u"link/a.syn"_s), u"/"_s);
    QCOMPARE(list.entries(), (QStringList{dir.filePath(u"link/a.syn"_s), u"/other.syn"_s}));
}

void TestRecentFiles::storedListSkipsRepeats()
{
    QTemporaryDir dir;
    const QString a = touch(dir.filePath(u"a.syn"_s));
    QVERIFY(QFile::link(a, dir.filePath(u"b.syn"_s)));
    RecentFiles list;
    // The empty name is dropped. b.syn links to a.syn, and a appears a second time, so both are
    // repeats and are dropped. The missing file stays, since it counts by its path alone.
    list.setEntries({a, u""_s, dir.filePath(u"b.syn"_s), u"/stick/missing.syn"_s, a});
    QCOMPARE(list.entries(), (QStringList{a, u"/stick/missing.syn"_s}));
}

void TestRecentFiles::moveAndRemove()
{
    RecentFiles list;
    list.setEntries({u"/1.syn"_s, u"/2.syn"_s, u"/3.syn"_s});
    // moveToTop takes a list index: index 2, /3.syn, goes to the front and the others move down
    // one place.
    list.moveToTop(2);
    QCOMPARE(list.entries(), (QStringList{u"/3.syn"_s, u"/1.syn"_s, u"/2.syn"_s}));
    list.remove(u"/1.syn"_s);
    QCOMPARE(list.entries(), (QStringList{u"/3.syn"_s, u"/2.syn"_s}));
    // An index past the end changes nothing.
    list.moveToTop(7);
    QCOMPARE(list.size(), 2);
}

void TestRecentFiles::captions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    // Indexes 0 to 8 get the digits 1 to 9, and 9 to 24 get the letters from A, so 24 gives P. An
    // & in the file name is doubled so that it shows as text instead of marking an accelerator.
    QTest::newRow("first") << 0 << u"/a/job.syn"_s << u"&1 job.syn"_s;
    QTest::newRow("ninth") << 8 << u"/a/job.syn"_s << u"&9 job.syn"_s;
    QTest::newRow("tenth") << 9 << u"/a/job.syn"_s << u"&A job.syn"_s;
    QTest::newRow("last") << 24 << u"/a/b.c.syn"_s << u"&P b.c.syn"_s;
    QTest::newRow("ampersand") << 1 << u"/a/R&D.syn"_s << u"&2 R&&D.syn"_s;
}

void TestRecentFiles::captions()
{
    QFETCH(int, index);
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QCOMPARE(RecentFiles::caption(index, path), caption);
}

ORDOVIX_TEST_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
