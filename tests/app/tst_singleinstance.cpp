#include "singleinstance.h"
#include "testmain.h"

#include <chrono>
#include <future>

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
    void silentCopyDoesNotCount_data();
    void silentCopyDoesNotCount();
    void closedCopyTakesNoRequests();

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

namespace {

// Asks on another thread, as a later start does from its own process, while this
// thread's event loop lets the listening copy answer.
bool askFromAnotherThread()
{
    std::future<bool> asked = std::async(std::launch::async, &SingleInstance::askRunningCopyToFront);
    if (!QTest::qWaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000))
        return false;
    return asked.get();
}

// A socket listening on the copy's name, as a copy that is closing or hangs holds it.
int listenSilently(const QString &name)
{
    const QByteArray path = QFile::encodeName(name);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

} // namespace

void TestSingleInstance::laterStartReachesTheFirst()
{
    QVERIFY(!SingleInstance::askRunningCopyToFront());
    SingleInstance first;
    QSignalSpy front(&first, &SingleInstance::frontRequested);
    QVERIFY(first.listen());
    QVERIFY(askFromAnotherThread());
    QCOMPARE(front.count(), 1);
    QVERIFY(askFromAnotherThread());
    QCOMPARE(front.count(), 2);
}

// The kernel takes a request for any socket still listening; only the copy's answer
// means a window comes to the front. Without it the later start must show its own.
void TestSingleInstance::silentCopyDoesNotCount_data()
{
    QTest::addColumn<QByteArray>("reply"); // what the copy answers; "-": it never accepts
    QTest::newRow("never accepts") << QByteArray("-");
    QTest::newRow("hangs up") << QByteArray();
    QTest::newRow("answers otherwise") << QByteArray("no\n");
}

void TestSingleInstance::silentCopyDoesNotCount()
{
    QFETCH(QByteArray, reply);
    QFile::remove(SingleInstance::serverName());
    const int fd = listenSilently(SingleInstance::serverName());
    QVERIFY(fd >= 0);
    std::future<bool> asked = std::async(std::launch::async, &SingleInstance::askRunningCopyToFront);
    if (reply != "-") {
        const int peer = ::accept(fd, nullptr, nullptr);
        QVERIFY(peer >= 0);
        char request[16];
        QVERIFY(::recv(peer, request, sizeof request, 0) > 0);
        if (!reply.isEmpty())
            QCOMPARE(::send(peer, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL), ssize_t(reply.size()));
        ::close(peer);
    }
    const bool answered = asked.get();
    ::close(fd);
    QVERIFY(!answered);
    // The later start takes the name over.
    SingleInstance next;
    QVERIFY(next.listen());
}

void TestSingleInstance::closedCopyTakesNoRequests()
{
    QFile::remove(SingleInstance::serverName());
    SingleInstance first;
    QVERIFY(first.listen());
    first.close();
    QVERIFY(!QFileInfo::exists(SingleInstance::serverName()));
    QVERIFY(!askFromAnotherThread());
    SingleInstance next;
    QVERIFY(next.listen());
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
    QVERIFY(askFromAnotherThread());
    QCOMPARE(front.count(), 1);
}

ORDOVIX_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
