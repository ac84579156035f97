#include "singleinstance.h"

#include "messagetable.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr QByteArrayView FrontRequest = "front\n";
constexpr int TimeoutMs = 2000;
}

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName()
{
    const QString name = MessageTable::text(1013) + u'-' + QString::number(::getuid());
    // The runtime folder belongs to the user alone, so no one else can take the name.
    // A start from cron has no XDG_RUNTIME_DIR but must meet the desktop's copy there.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = u"/run/user/"_s + QString::number(::getuid());
    const QFileInfo folder(runtime);
    if (folder.isDir() && folder.ownerId() == ::getuid())
        return QDir(runtime).filePath(name);
    return name;
}

bool SingleInstance::askRunningCopyToFront()
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    socket.write(FrontRequest.data(), FrontRequest.size());
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(TimeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    if (m_server->isListening())
        return true;
    if (m_server->listen(serverName()))
        return true;
    // Nobody answered askRunningCopyToFront(), so the socket is stale.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(serverName());
        return m_server->listen(serverName());
    }
    return false;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const auto readRequests = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine().trimmed() == "front")
                    Q_EMIT frontRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequests);
        // The caller disconnects right after writing; what it sent still counts.
        connect(socket, &QLocalSocket::disconnected, this, [socket, readRequests] {
            readRequests();
            socket->deleteLater();
        });
    }
}
