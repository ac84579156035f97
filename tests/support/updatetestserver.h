#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 that answers by the first path segment:
//   /good/          the info file set with setInfo()      /404/       status 404
//   /empty/         200 without a body                     /junk/      binary junk
//   /huge/          Content-Length of 100 MiB             /endless/   chunks without end
//   /stalled/       never answers                          /trickle/   one byte every 100 ms
//   /redirect/      three redirects, then /good/           /loop/      redirects to itself
//   /tofile/        redirect to a file: address
// It records every request and counts connections closed by the client.
class UpdateTestServer : public QTcpServer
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
    // The base address of one case ("http://127.0.0.1:port/good/").
    QUrl base(const QString &caseName) const;
    void setInfo(const QByteArray &info) { m_info = info; }
    const QList<Request> &requests() const { return m_requests; }
    int closedByClient() const { return m_closedByClient; }
    int openConnections() const { return int(m_open.size()); }

private:
    void onNewConnection();
    void respond(QTcpSocket *socket, const Request &request);

    QByteArray m_info;
    QList<Request> m_requests;
    QList<QTcpSocket *> m_open;
    int m_closedByClient = 0;
};
