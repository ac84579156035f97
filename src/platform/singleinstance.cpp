#include "singleinstance.h"

#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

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

void SingleInstance::close()
{
    if (m_server)
        m_server->close();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const auto readRequests = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine().trimmed() == "front") {
                    Q_EMIT frontRequested();
                    socket->write("ok\n");
                }
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequests);
        // A caller may hang up before the answer; what it sent still counts.
        connect(socket, &QLocalSocket::disconnected, this, [socket, readRequests] {
            readRequests();
            socket->deleteLater();
        });
    }
}

// Its meta-object code in this object file, not in the library's shared one: the
// program entry links other classes of this library with meta-objects, and must not
// pull the network library in with them.
#include "moc_singleinstance.cpp"
