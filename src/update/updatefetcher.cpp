#include "updatefetcher.h"

#include "updateaddress.h"

#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxRedirects = 3;

bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError: // unreachable host or network
        return true;
    default:
        return false;
    }
}

} // namespace

UpdateFetcher::UpdateFetcher(QObject *parent)
    : QObject(parent)
{
    m_manager.setCookieJar(nullptr);
    m_overall.setSingleShot(true);
    connect(&m_overall, &QTimer::timeout, this, &UpdateFetcher::cancel);
}

UpdateFetcher::~UpdateFetcher()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UpdateFetcher::start(const QUrl &url)
{
    if (isBusy())
        return;
    m_body.clear();
    m_refused = false;
    m_redirects = 0;
    if (!UpdateAddress::isWebAddress(url)) {
        // No request at all; the answer still comes from the event loop.
        m_pendingInvalid = true;
        QMetaObject::invokeMethod(this, [this] {
            m_pendingInvalid = false;
            Q_EMIT finished(NoConnection, {});
        }, Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"WebCopy"_s);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setTransferTimeout(m_idleTimeout);

    m_reply = m_manager.get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateFetcher::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateFetcher::onFinished);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail();
    });
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        const QUrl from = reply->url();
        const bool downgrade = from.scheme().toLower() == "https"_L1 && target.scheme().toLower() != "https"_L1;
        if (++m_redirects > MaxRedirects || !UpdateAddress::isWebAddress(target) || downgrade) {
            fail();
            return;
        }
        Q_EMIT reply->redirectAllowed();
    });
    m_overall.start(m_overallTimeout);
}

void UpdateFetcher::cancel()
{
    if (m_reply)
        m_reply->abort(); // finished() follows with OperationCanceledError
}

void UpdateFetcher::fail()
{
    m_refused = true; // any refusal of ours ends as a failed transfer
    cancel();
}

void UpdateFetcher::onReadyRead()
{
    if (!m_reply)
        return;
    m_body += m_reply->read(m_maxBytes + 1 - m_body.size());
    if (m_body.size() > m_maxBytes)
        fail();
}

void UpdateFetcher::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_overall.stop();
    if (!m_refused)
        onReadyRead();
    m_reply.clear();
    reply->deleteLater();

    int result = Failed;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!m_refused && reply->error() == QNetworkReply::NoError && status == 200 && m_body.size() <= m_maxBytes)
        result = Received;
    else if (!m_refused && isConnectionFailure(reply->error()))
        result = NoConnection;
    QByteArray body = result == Received ? m_body : QByteArray();
    m_body.clear();
    Q_EMIT finished(result, body);
}
