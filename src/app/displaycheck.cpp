/*
 * Keeps an explicit QT_QPA_PLATFORM as it is; otherwise it builds one from the named displays, X
 * first when DISPLAY is set, and returns false when neither is named. It then appends offscreen
 * unless the list already holds it.
 */
#include "displaycheck.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

bool DisplayCheck::prepare()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
        const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if (!x11 && !wayland)
            return false;
        platforms = x11 ? "xcb;wayland" : "wayland;xcb";
    }
    if (!platforms.split(';').contains("offscreen"))
        platforms += ";offscreen";
    qputenv("QT_QPA_PLATFORM", platforms);
    return true;
}
