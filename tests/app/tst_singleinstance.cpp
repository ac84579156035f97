#include "singleinstance.h"
#include "testmain.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nameIsPrivateToTheUser();
    void laterStartReachesTheFirst();
    void socketOfAnEndedCopyIsTakenOver();

private:
    QTemporaryDir m_runtime;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestSingleInstance::nameIsPrivateToTheUser()
{
    const QString name = SingleInstance::serverName();
    QVERIFY(name.startsWith(m_runtime.path() + u"/Ordovix - Hidden Image Form-"_s));
}

void TestSingleInstance::laterStartReachesTheFirst()
{
    QVERIFY(!SingleInstance::askRunningCopyToFront());

    SingleInstance first;
    QSignalSpy front(&first, &SingleInstance::frontRequested);
    QVERIFY(first.listen());
    QVERIFY(SingleInstance::askRunningCopyToFront());
    QVERIFY(front.wait(5000));
    QVERIFY(SingleInstance::askRunningCopyToFront());
    QTRY_COMPARE(front.count(), 2);
}

// A socket file whose owner is gone must not keep every later start from running.
void TestSingleInstance::socketOfAnEndedCopyIsTakenOver()
{
    // Bound and closed without unlinking: what a killed copy leaves behind.
    const QByteArray path = QFile::encodeName(SingleInstance::serverName());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(SingleInstance::serverName()));

    QVERIFY(!SingleInstance::askRunningCopyToFront());
    SingleInstance next;
    QVERIFY(next.listen());
    QSignalSpy front(&next, &SingleInstance::frontRequested);
    QVERIFY(SingleInstance::askRunningCopyToFront());
    QVERIFY(front.wait(5000));
}

ORDOVIX_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
