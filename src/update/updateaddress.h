#pragma once

#include <QUrl>

// Where the update check asks and what the download button opens. The maker's
// addresses come from the message table; ORDOVIX_UPDATE_URL (an absolute http or
// https address, "/" appended when missing) replaces the base for tests and mirrors.
class UpdateAddress
{
public:
    // The base folder plus the information file's name; invalid (no request) when
    // ORDOVIX_UPDATE_URL holds anything but an absolute http(s) address with a host.
    static QUrl infoUrl();
    // The installer: message 1105, or the overriding base plus its last segment.
    static QUrl installerUrl();
    // An absolute http or https address with a host and without credentials.
    static bool isWebAddress(const QUrl &url);
};
