#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The XDG autostart entry that starts `ordovix --watch` at login
// ($XDG_CONFIG_HOME/autostart/ordovix-watch.desktop).
class AutostartEntry
{
public:
    static QString path();
    static bool isInstalled();
    static bool install(const QByteArray &program, QString *error = nullptr);
    static bool remove();
    // The desktop entry's text for `program`; nothing for a path it cannot hold.
    static std::optional<QByteArray> text(const QByteArray &program);
};
