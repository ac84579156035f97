/*
 * Builds the update addresses from message-table texts and lets the ORDOVIX_UPDATE_URL environment
 * variable replace the base folder. isWebAddress() checks that override here, and the server-named
 * and redirect addresses in the check and the fetcher.
 */
#include "updateaddress.h"

#include "messagetable.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int BaseAddress = 1100;
constexpr int InfoFileName = 1101;
constexpr int InstallerAddress = 1105;

// The base folder: the override when set (invalid when it is no web address).
QUrl baseUrl()
{
    if (!qEnvironmentVariableIsSet("ORDOVIX_UPDATE_URL"))
        return QUrl(MessageTable::text(BaseAddress));
    QString text = qEnvironmentVariable("ORDOVIX_UPDATE_URL").trimmed();
    if (!text.endsWith(u'/'))
        text += u'/';
    const QUrl url(text, QUrl::StrictMode);
    // An override that fails the check gives an empty QUrl, not the default, so infoUrl() returns
    // an invalid address.
    return UpdateAddress::isWebAddress(url) ? url : QUrl();
}

} // namespace

bool UpdateAddress::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http"_L1 || scheme == "https"_L1) && !url.host().isEmpty()
        && url.userInfo().isEmpty();
}

QUrl UpdateAddress::infoUrl()
{
    const QUrl base = baseUrl();
    if (!base.isValid())
        return {};
    return base.resolved(QUrl(MessageTable::text(InfoFileName)));
}

QUrl UpdateAddress::installerUrl()
{
    const QUrl installer(MessageTable::text(InstallerAddress));
    if (!qEnvironmentVariableIsSet("ORDOVIX_UPDATE_URL"))
        return installer;
    const QUrl base = baseUrl();
    if (!base.isValid())
        return installer;
    return base.resolved(QUrl(installer.fileName()));
}
