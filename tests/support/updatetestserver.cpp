#include "updatetestserver.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Made once with openssl for tests only; the key guards nothing.
const char CertificatePem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBXDCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w\n"
    "LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjE5OTEyMzEyMzU5NTlaMBQxEjAQBgNVBAMM\n"
    "CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABC07LPneyDH+8eYE\n"
    "uerCN+4tCQ1sqxbG4go9QdCcEyrW2BVYAt3KXSC1mavPzEbSlZ3if9YZD6X9zDhJ\n"
    "KOn2572jQzBBMA8GA1UdEwEB/wQFMAMBAf8wDwYDVR0RBAgwBocEfwAAATAdBgNV\n"
    "HQ4EFgQUQ0/rTWYO7bn9n83fI/AY3dyWrfUwCgYIKoZIzj0EAwIDSAAwRQIhAL1h\n"
    "5hQmPflTrJeqC1bW8IuEJEb8MFqNP1iypV0n14o6AiApBqDBaCq4njHcI6VbbZSh\n"
    "5q+Y+9oyd2AoH+65T5ohVQ==\n"
    "-----END CERTIFICATE-----\n";
const char KeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgWQNgsP1fthuA8br9\n"
    "JPYvBbGZoXMJlBCXITtRYbyh0J6hRANCAAQtOyz53sgx/vHmBLnqwjfuLQkNbKsW\n"
    "xuIKPUHQnBMq1tgVWALdyl0gtZmrz8xG0pWd4n/WGQ+l/cw4SSjp9ue9\n"
    "-----END PRIVATE KEY-----\n";

} // namespace

UpdateTestServer::UpdateTestServer()
{
    // Emitted for plain connections at once and for TLS ones after the handshake.
    connect(this, &QTcpServer::pendingConnectionAvailable, this, &UpdateTestServer::onNewConnection);
}

bool UpdateTestServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

bool UpdateTestServer::startTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate());
    configuration.setPrivateKey(QSslKey(QByteArray(KeyPem), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    setSslConfiguration(configuration);
    m_tls = true;
    return start();
}

QSslCertificate UpdateTestServer::certificate()
{
    return QSslCertificate(QByteArray(CertificatePem));
}

void UpdateTestServer::incomingConnection(qintptr handle)
{
    if (m_tls)
        QSslServer::incomingConnection(handle);
    else
        QTcpServer::incomingConnection(handle);
}

QUrl UpdateTestServer::base(const QString &caseName) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/%3/")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(serverPort())
                    .arg(caseName));
}

void UpdateTestServer::onNewConnection()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        m_open.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, answered] {
            m_open.removeOne(socket);
            ++m_closedByClient;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (*answered || end < 0)
                return;
            *answered = true;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            m_requests.append(request);
            respond(socket, request);
        });
    }
}

void UpdateTestServer::respond(QTcpSocket *socket, const Request &request)
{
    const QByteArray path = request.path;
    const QByteArray caseName = path.mid(1, path.indexOf('/', 1) - 1);
    const auto send = [socket](const QByteArray &status, const QByteArray &headers, const QByteArray &body) {
        socket->write("HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers);
        if (!headers.contains("Content-Length") && !headers.contains("Transfer-Encoding"))
            socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n");
        socket->write("\r\n" + body);
        socket->flush();
    };
    const auto redirect = [&send](const QByteArray &location) {
        send("302 Found", "Location: " + location + "\r\n", {});
    };

    if (caseName == "good") {
        send("200 OK", "Content-Type: text/plain\r\n", m_info);
    } else if (caseName == "empty") {
        send("200 OK", {}, {});
    } else if (caseName == "404") {
        send("404 Not Found", {}, "[NewestVersion]\r\nMajor=99\r\n");
    } else if (caseName == "junk") {
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 131 + 7) & 0xff));
        send("200 OK", "Content-Type: application/octet-stream\r\n", junk);
    } else if (caseName == "huge") {
        send("200 OK", "Content-Length: 104857600\r\n", QByteArray(1000, 'x'));
    } else if (caseName == "endless" || caseName == "trickle") {
        const bool endless = caseName == "endless";
        send("200 OK", endless ? "Transfer-Encoding: chunked\r\n" : "Content-Length: 1000\r\n", {});
        auto *timer = new QTimer(socket);
        timer->setInterval(endless ? 1 : 100);
        connect(timer, &QTimer::timeout, socket, [socket, endless] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write(endless ? QByteArray("400\r\n" + QByteArray(1024, 'a') + "\r\n") : QByteArray("a"));
        });
        timer->start();
    } else if (caseName == "redirect") {
        // /redirect/3/..., /redirect/2/..., /redirect/1/..., then /good/
        const QList<QByteArray> parts = path.split('/');
        const int left = parts.size() > 3 ? parts[2].toInt() : 3;
        const QByteArray file = parts.last();
        redirect(left > 1 ? "/redirect/" + QByteArray::number(left - 1) + "/" + file : "/good/" + file);
    } else if (caseName == "loop") {
        redirect(path);
    } else if (caseName == "tofile") {
        redirect("file:///etc/passwd");
    } else if (caseName == "away") {
        redirect(m_redirectTarget.resolved(QUrl(QString::fromUtf8(path.split('/').last()))).toEncoded());
    }
    // "stalled" and anything else: no answer at all.
}
