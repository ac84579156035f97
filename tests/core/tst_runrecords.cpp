/*
 * Checks the plain records a run works with: the start values of SyncOptions, the effective
 * getters that combine several switches, the two totals and the byte sums of RunStatistics, and a
 * RunState at rest. Each test builds its own default-constructed object, so no state passes from
 * one test to the next.
 */
#include "runstate.h"
#include "runstatistics.h"
#include "syncoptions.h"
#include "testmain.h"

class TestRunRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshOptions()
    {
        const SyncOptions o;
        QVERIFY(o.Files && o.Overwrite && o.Folders && o.CreateFolders && o.CopyAttributes);
        QVERIFY(!o.Selected && !o.ResetArchive && !o.OneHour);
        // Deleting is never on after a start, and the recycle bin is the default way.
        QVERIFY(!o.Delete);
        QVERIFY(o.RecycleBin);
        QCOMPARE(o.AfterSyncAction, 0);
        QVERIFY(!o.StopAfterDel && !o.StopAfterDelEver);
        // All ten attribute switches, five for files and five for folders, start in the Grey
        // state.
        for (int a : {o.AttrFiA, o.AttrFiR, o.AttrFiH, o.AttrFiS, o.AttrFiC,
                      o.AttrFoA, o.AttrFoR, o.AttrFoH, o.AttrFoS, o.AttrFoC})
            QCOMPARE(a, int(SyncOptions::Grey));
        QVERIFY(!o.AttrFiAll && !o.AttrFoAll);
        QVERIFY(o.FilterFile.isEmpty() && !o.FilterFileOn && !o.FilterFileAll);
        QVERIFY(o.NonfilterFolder.isEmpty() && !o.NonfilterFolderOn && !o.NonfilterFolderAll);
        QVERIFY(!o.Test && !o.NoProtokoll && !o.AutoProtokoll && !o.AskLast && !o.AskFull);
        QCOMPARE(o.LogProtokoll, 0);
    }

    void effectiveValues_data()
    {
        QTest::addColumn<bool>("del");
        QTest::addColumn<bool>("stopAfterDel");
        QTest::addColumn<bool>("stopEver");
        QTest::addColumn<bool>("expectStop");
        QTest::addColumn<bool>("expectEver");
        QTest::addColumn<bool>("expectBin");
        // Delete gates all three effective values: with it off, even a set StopAfterDel,
        // StopAfterDelEver or the default RecycleBin reads false.
        QTest::newRow("delete off hides all") << false << true << true << false << false << false;
        // StopAfterDelEver also needs StopAfterDel, while the recycle bin needs only Delete.
        QTest::newRow("pause off hides always") << true << false << true << false << false << true;
        QTest::newRow("all on") << true << true << true << true << true << true;
        QTest::newRow("pause without always") << true << true << false << true << false << true;
    }
    void effectiveValues()
    {
        QFETCH(bool, del);
        QFETCH(bool, stopAfterDel);
        QFETCH(bool, stopEver);
        SyncOptions o;
        o.Delete = del;
        o.StopAfterDel = stopAfterDel;
        o.StopAfterDelEver = stopEver;
        QTEST(o.effectiveStopAfterDel(), "expectStop");
        QTEST(o.effectiveStopAfterDelEver(), "expectEver");
        QTEST(o.effectiveRecycleBin(), "expectBin");
    }

    void resetArchiveNeedsCopyAttributes()
    {
        SyncOptions o;
        o.ResetArchive = true;
        // ResetArchive alone is not enough; effectiveResetArchive also needs CopyAttributes, which
        // is on by default.
        QVERIFY(o.effectiveResetArchive());
        o.CopyAttributes = false;
        QVERIFY(!o.effectiveResetArchive());
    }

    void totals()
    {
        RunStatistics s;
        s.FilesDeleted = 1;
        s.FoldersDeleted = 2;
        s.FilesNotDeleted = 4;
        s.FoldersNotDeleted = 8;
        s.FilesSynced = 16;
        s.FilesFailed = 32;
        s.FoldersCreated = 64;
        s.FoldersNotCreated = 128;
        // Counters that record no action stay out of both totals.
        s.FilesCreated = 1000;
        s.FilesExamined = 2000;
        s.FoldersExamined = 4000;
        // deletionTotal adds the four deletion counters: 1 + 2 + 4 + 8 = 15.
        QCOMPARE(s.deletionTotal(), 15);
        // actionTotal adds all eight counters set from 1 to 128, giving 255; with powers of two,
        // any counter left out or taken twice would change the sum in a way that shows.
        QCOMPARE(s.actionTotal(), 255);
    }

    void byteTotalsBeyond32Bits()
    {
        RunStatistics s;
        // Three files of 3.5 GiB are 3 × 3758096384 = 11274289152 bytes, far beyond what 32 bits
        // hold.
        const double file = 3.5 * 1024 * 1024 * 1024; // 3.5 GiB
        for (int i = 0; i < 3; ++i) {
            s.BytesCopied += file;
            s.BytesDeleted += file;
        }
        QCOMPARE(qint64(s.BytesCopied), Q_INT64_C(11274289152));
        QCOMPARE(qint64(s.BytesDeleted), Q_INT64_C(11274289152));
        // Single bytes still count at that size.
        s.BytesCopied += 1;
        // A double holds whole numbers exactly up to 2^53, so one more byte still changes the sum
        // at this size.
        QCOMPARE(qint64(s.BytesCopied), Q_INT64_C(11274289153));
    }

    void idleState()
    {
        const RunState r;
        QCOMPARE(r.RunMode, int(RunState::Idle));
        QVERIFY(!r.BatchMode && !r.Deleting && !r.ProtocolInterrupted);
        // No run button is recorded while nothing runs.
        QVERIFY(!r.RunButton.has_value());
        QCOMPARE(r.CopyCancel, 0);
    }
};

ORDOVIX_TEST_MAIN(TestRunRecords)
#include "tst_runrecords.moc"
