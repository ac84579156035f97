#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own, listening in a temporary folder, to stand in for
// the session or the system bus. It ends with the object.
class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus();

    // Starts the daemon; false when dbus-daemon is missing or does not come up.
    bool start();
    // "unix:path=..." for QDBusConnection::connectToBus and DBUS_*_BUS_ADDRESS.
    QString address() const { return m_address; }
    // A file name inside the daemon's folder.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    static bool isInstalled();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};
