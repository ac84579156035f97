#include "shutdownsystem.h"
#include "testmain.h"

using namespace Qt::StringLiterals;

// Only ever runs with ORDOVIX_SHUTDOWN_LOG set: the request goes to a file.
class TestShutdownSystem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void kindsAreLogged();
    void otherKindsDoNothing_data();
    void otherKindsDoNothing();
    void unwritableLogIsARefusal();

private:
    QString readLog() const;
    QTemporaryDir m_dir;
    QString m_log;
};

void TestShutdownSystem::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_log = m_dir.filePath(u"shutdown.log"_s);
}

void TestShutdownSystem::init()
{
    // Each test starts without a log, so lines left by an earlier test cannot get into its
    // comparison.
    QFile::remove(m_log);
    qputenv("ORDOVIX_SHUTDOWN_LOG", QFile::encodeName(m_log));
    QVERIFY(!qEnvironmentVariableIsEmpty("ORDOVIX_SHUTDOWN_LOG"));
}

QString TestShutdownSystem::readLog() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return u"<none>"_s;
    return QString::fromUtf8(file.readAll());
}

void TestShutdownSystem::kindsAreLogged()
{
    QVERIFY(ShutdownSystem(1));
    QVERIFY(ShutdownSystem(2));
    QVERIFY(ShutdownSystem(3));
    // Each accepted call adds its kind and a newline, in the order of the calls.
    QCOMPARE(readLog(), u"1\n2\n3\n"_s);
}

void TestShutdownSystem::otherKindsDoNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
    QTest::newRow("-1") << -1;
}

void TestShutdownSystem::otherKindsDoNothing()
{
    QFETCH(int, kind);
    QVERIFY(!ShutdownSystem(kind));
    QCOMPARE(readLog(), u"<none>"_s);
}

void TestShutdownSystem::unwritableLogIsARefusal()
{
    const QString folderAsLog = m_dir.filePath(u"folder"_s);
    QVERIFY(QDir().mkpath(folderAsLog));
    // A folder cannot be opened as a file for writing, so even kind 1 is refused.
    qputenv("ORDOVIX_SHUTDOWN_LOG", QFile::encodeName(folderAsLog));
    QVERIFY(!ShutdownSystem(1));
}

ORDOVIX_TEST_MAIN(TestShutdownSystem)
#include "tst_shutdownsystem.moc"
