#include "programrunner.h"
#include "testmain.h"

using namespace Qt::StringLiterals;

// Starts of the real program that run no settings file.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion_data();
    void helpAndVersion();
    void interactiveStartWithoutDisplay();
    void secondStartComesToTheFirst();
    void copyThatWasKilledDoesNotBlock();

private:
    static std::unique_ptr<QProcess> startFirstCopy(ProgramRunner &runner);
};

void TestStartup::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outputStart");
    QTest::newRow("--help") << QStringList{u"--help"_s} << u"Aufruf: ordovix"_s;
    QTest::newRow("--help wins over /S") << QStringList{u"/S/nowhere.syn"_s, u"/A"_s, u"--help"_s}
                                         << u"Aufruf: ordovix"_s;
    QTest::newRow("--version") << QStringList{u"--version"_s} << u"Ordovix 4."_s;
}

void TestStartup::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    ProgramRunner runner;
    QVERIFY(runner.isValid());
    const ProgramRunner::Result result = runner.run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QFETCH(QString, outputStart);
    QVERIFY2(result.out.startsWith(outputStart), qPrintable(result.out));
    QVERIFY(runner.readShutdownLog().isEmpty());
}

// Without a display the start says how to call the program and ends. The shutdown
// switches do nothing without a settings file to run.
void TestStartup::interactiveStartWithoutDisplay()
{
    ProgramRunner runner;
    QVERIFY(runner.isValid());
    const ProgramRunner::Result result = runner.run({u"/A"_s, u"/W"_s, u"/P"_s + runner.path(u"p.rtf"_s)});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.startsWith(u"Aufruf: ordovix"_s));
    QVERIFY(runner.readShutdownLog().isEmpty());
    QVERIFY(!QFile::exists(runner.path(u"p.rtf"_s)));
}

std::unique_ptr<QProcess> TestStartup::startFirstCopy(ProgramRunner &runner)
{
    // The window on the offscreen platform, named on purpose as tests do.
    runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    std::unique_ptr<QProcess> first = runner.start({});
    runner.environment().remove(u"QT_QPA_PLATFORM"_s);
    if (!first->waitForStarted())
        return first;
    // The first copy listens once its socket file is there.
    const QDir run(runner.path(u"run"_s));
    QDeadlineTimer deadline(30000);
    while (run.isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot) && !deadline.hasExpired()
           && first->state() == QProcess::Running)
        first->waitForFinished(100);
    return first;
}

void TestStartup::secondStartComesToTheFirst()
{
    ProgramRunner runner;
    QVERIFY(runner.isValid());
    std::unique_ptr<QProcess> first = startFirstCopy(runner);
    QCOMPARE(first->state(), QProcess::Running);

    const ProgramRunner::Result second = runner.run({}, {}, QStringLiteral(ORDOVIX_EXE), 10000);
    QVERIFY(second.finished);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.out.isEmpty(), qPrintable(second.out)); // it ended before doing anything

    // A batch job started now ends the same way: it runs nothing, writes no
    // protocol and asks for no shutdown.
    QFile syn(runner.path(u"job.syn"_s));
    QVERIFY(syn.open(QIODevice::WriteOnly));
    syn.close();
    const ProgramRunner::Result batch =
        runner.run({u"/S"_s + syn.fileName(), u"/P"_s + runner.path(u"p.rtf"_s), u"/A"_s});
    QVERIFY(batch.finished);
    QCOMPARE(batch.exitCode, 0);
    QVERIFY(!QFile::exists(runner.path(u"p.rtf"_s)));
    QVERIFY(runner.readShutdownLog().isEmpty());

    // The first copy still shows its window.
    QCOMPARE(first->state(), QProcess::Running);
    first->terminate();
    QVERIFY(first->waitForFinished(10000));
}

void TestStartup::copyThatWasKilledDoesNotBlock()
{
    ProgramRunner runner;
    QVERIFY(runner.isValid());
    std::unique_ptr<QProcess> first = startFirstCopy(runner);
    QCOMPARE(first->state(), QProcess::Running);
    first->kill();
    QVERIFY(first->waitForFinished(10000));

    // The socket file is left over; the next start is a first copy again.
    const ProgramRunner::Result next = runner.run({});
    QVERIFY(next.finished);
    QCOMPARE(next.exitCode, 0);
    QVERIFY(next.out.startsWith(u"Aufruf: ordovix"_s));
}

ORDOVIX_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
