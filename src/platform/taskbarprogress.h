#pragma once

#include <QString>

// Progress on the application's taskbar button: the launcher-entry D-Bus signal
// ("com.canonical.Unity.LauncherEntry", member "Update") that docks and task managers
// read, for "application://ordovix.desktop". Absent without a session bus.
class TaskbarProgress
{
public:
    enum class State { None, Indeterminate, Normal };

    explicit TaskbarProgress(const QString &appUri = QStringLiteral("application://ordovix.desktop"));

    bool isAvailable() const { return m_available; }
    // Indeterminate shows the bar at 0; None hides it. Repeats of the same state and
    // value send nothing.
    void setState(State state);
    void setProgress(int percent); // 0..100

private:
    void send();

    QString m_appUri;
    bool m_available = false;
    State m_state = State::None;
    int m_percent = 0;
    bool m_sentOnce = false;
};
