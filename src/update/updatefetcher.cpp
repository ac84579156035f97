/*
 * Runs one GET at a time through m_manager and holds the live reply in a QPointer, so isBusy() and
 * the handlers notice when it is gone. request() configures and sends each hop, and onReadyRead()
 * appends to m_body up to one byte past the cap. onFinished() either follows a redirect with a new
 * request() or maps the outcome to Received, NoConnection or Failed and emits finished().
 * m_refused marks our own refusals (size, redirect) so they end as Failed even when the network
 * reports no error; the overall timer cancels the whole chain.
 */
#include "updatefetcher.h"

#include "updateaddress.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxRedirects = 3;

// These errors become NoConnection; any other error becomes Failed.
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
    m_overall.setSingleShot(true);
    // The overall timeout reuses cancel(), so it ends through onFinished() as Failed.
    connect(&m_overall, &QTimer::timeout, this, &UpdateFetcher::cancel);
}

UpdateFetcher::~UpdateFetcher()
{
    if (m_reply) {
        // Disconnecting first keeps the finished() raised by abort() from reaching onFinished()
        // during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UpdateFetcher::start(const QUrl &url)
{
    // A second start() while busy is ignored and adds no second finished().
    if (isBusy())
        return;
    m_body.clear();
    m_refused = false;
    m_redirects = 0;
    if (!UpdateAddress::isWebAddress(url)) {
        // No request at all; the answer still comes from the event loop.
        m_pendingInvalid = true;
        // Queued, so finished() arrives after start() returns, as with a real transfer;
        // m_pendingInvalid keeps isBusy() true until then.
        QMetaObject::invokeMethod(this, [this] {
            m_pendingInvalid = false;
            Q_EMIT finished(NoConnection, {});
        }, Qt::QueuedConnection);
        return;
    }

    request(url);
    // The overall timer starts once per start(), not per hop, so redirects share one time budget.
    m_overall.start(m_overallTimeout);
}

void UpdateFetcher::request(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"WebCopy"_s);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Redirects are followed here, so each target is checked before it is asked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The transfer aborts when no data moves for m_idleTimeout ms.
    request.setTransferTimeout(m_idleTimeout);

    m_reply = m_manager.get(request);
    // The lambda captures this reply, not m_reply, which changes on each redirect.
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateFetcher::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateFetcher::onFinished);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length above the cap is refused before any body is read.
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail();
    });
}

// The next address when the reply is a redirect that may be followed; empty when it
// is no redirect; invalid (failure) when it may not be followed.
std::optional<QUrl> UpdateFetcher::redirectTarget(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    // A 3xx without a location counts as no redirect; it then fails at the status-200 test.
    if (status < 300 || status > 399 || !location.isValid())
        return std::nullopt;
    const QUrl from = reply->url();
    const QUrl target = from.resolved(location.toUrl());
    const bool downgrade = from.scheme().toLower() == "https"_L1 && target.scheme().toLower() != "https"_L1;
    // The counter rises before the test, so the fourth redirect (4 > 3) is refused.
    if (++m_redirects > MaxRedirects || !UpdateAddress::isWebAddress(target) || downgrade)
        return QUrl();
    return target;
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
    if (!m_reply || !m_reply->isOpen())
        return;
    // This reads at most the room left plus one byte, so an overrun shows without buffering more.
    // Example: with a cap of 65536 and 65000 bytes held, at most 537 bytes are read.
    m_body += m_reply->read(m_maxBytes + 1 - m_body.size());
    if (m_body.size() > m_maxBytes)
        fail();
}

void UpdateFetcher::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Data still in the reply is drained before judging; after a refusal it is not read again.
    if (!m_refused)
        onReadyRead();
    m_reply.clear();
    // deleteLater() because this runs inside the reply's own finished() signal.
    reply->deleteLater();
    if (!m_refused && reply->error() == QNetworkReply::NoError) {
        if (const std::optional<QUrl> next = redirectTarget(reply)) {
            // The redirect response's body is discarded, whether the redirect is followed or
            // refused.
            m_body.clear();
            if (next->isValid()) {
                request(*next);
                return;
            }
            // A refused redirect falls through and is reported as Failed.
            m_refused = true;
        }
    }
    m_overall.stop();

    int result = Failed;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A missing status reads as 0 and fails; the size test also catches a body that reached the
    // cap plus one.
    if (!m_refused && reply->error() == QNetworkReply::NoError && status == 200 && m_body.size() <= m_maxBytes)
        result = Received;
    else if (!m_refused && isConnectionFailure(reply->error()))
        result = NoConnection;
    QByteArray body = result == Received ? m_body : QByteArray();
    m_body.clear();
    Q_EMIT finished(result, body);
}
