#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <optional>

class QNetworkReply;

// Fetches the information file into memory (never to a file: a fixed name in the
// shared temporary folder could be planted by another user). A GET with the user
// agent "WebCopy", no cookies, credentials or cache; at most three redirects, over
// http(s) only and never from https to http; TLS errors are never ignored; only
// status 200 succeeds. The body is capped, and the transfer ends after a time
// without data and after an overall time.
class UpdateFetcher : public QObject
{
    Q_OBJECT

public:
    enum Result { Received = 0, NoConnection = 1, Failed = 2 };

    explicit UpdateFetcher(QObject *parent = nullptr);
    ~UpdateFetcher() override;

    // Limits; tests shorten them.
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }
    void setOverallTimeout(int ms) { m_overallTimeout = ms; }
    void setMaximumSize(qint64 bytes) { m_maxBytes = bytes; }

    // Starts the request; finished() follows exactly once, also for an invalid address.
    void start(const QUrl &url);
    bool isBusy() const { return !m_reply.isNull() || m_pendingInvalid; }
    // Aborts the transfer; finished(Failed) follows.
    void cancel();

Q_SIGNALS:
    void finished(int result, const QByteArray &body);

private:
    void request(const QUrl &url);
    std::optional<QUrl> redirectTarget(QNetworkReply *reply);
    void onReadyRead();
    void onFinished();
    void fail();

    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QTimer m_overall;
    bool m_refused = false;
    bool m_pendingInvalid = false;
    int m_redirects = 0;
    int m_idleTimeout = 15000;
    int m_overallTimeout = 60000;
    qint64 m_maxBytes = 64 * 1024;
};
