#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 that answers by the first path segment:
//   /good/          the info file set with setInfo()      /404/       status 404
//   /empty/         200 without a body                     /junk/      binary junk
//   /huge/          Content-Length of 100 MiB             /endless/   chunks without end
//   /stalled/       never answers                          /trickle/   one byte every 100 ms
//   /redirect/      three redirects, then /good/           /loop/      redirects to itself
//   /tofile/        redirect to a file: address            /away/      redirect to redirectTarget()
// It records every request and counts connections closed by the client. Started with
// startTls() it speaks https with certificate(), which a test must trust itself.
class UpdateTestServer : public QSslServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    UpdateTestServer();
    bool start();
    bool startTls();
    // A self-signed certificate for 127.0.0.1, valid from 2000 to 2199.
    static QSslCertificate certificate();
    // The base address of one case ("http://127.0.0.1:port/good/").
    QUrl base(const QString &caseName) const;
    void setInfo(const QByteArray &info) { m_info = info; }
    // /away/<file> redirects to this base with <file> appended.
    void setRedirectTarget(const QUrl &base) { m_redirectTarget = base; }
    const QList<Request> &requests() const { return m_requests; }
    int closedByClient() const { return m_closedByClient; }
    int openConnections() const { return int(m_open.size()); }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void onNewConnection();
    void respond(QTcpSocket *socket, const Request &request);

    QByteArray m_info;
    QUrl m_redirectTarget;
    bool m_tls = false;
    QList<Request> m_requests;
    QList<QTcpSocket *> m_open;
    int m_closedByClient = 0;
};
