#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The end of an unattended run as a desktop notification
// (org.freedesktop.Notifications on the session bus), with an action that opens the
// protocol file. No bus or no notification service: nothing happens, no error.
class RunNotifier : public QObject
{
    Q_OBJECT
public:
    struct Notice
    {
        QString summary;
        QString body;
        bool critical = false;
        QByteArray protocolFile; // empty or missing: no action
    };

    // The action's key and caption.
    static constexpr const char *OpenAction = "open";

    explicit RunNotifier(QObject *parent = nullptr);

    // Sends the notice; its id, or 0 when no service took it.
    uint send(const Notice &notice);
    // Waits until the notice sent last is closed or its action invoked (then opens the
    // protocol file), at most `timeoutMs`.
    void waitForAnswer(int timeoutMs);
    // Opens a file with the desktop's handler: xdg-open with the path as its one
    // argument, never through a shell.
    static bool openFile(const QByteArray &path);

Q_SIGNALS:
    void answered();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    uint m_id = 0;
    QByteArray m_protocolFile;
    bool m_answered = false;
};
