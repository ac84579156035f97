#pragma once

#include <QDBusConnection>
#include <QString>

// Progress on the application's taskbar button: the launcher-entry D-Bus signal
// ("com.canonical.Unity.LauncherEntry", member "Update") that docks and task managers
// read, for "application://ordovix.desktop". Absent without a session bus.
class TaskbarProgress
{
public:
    enum class State { None, Indeterminate, Normal };

    explicit TaskbarProgress(const QString &appUri = QStringLiteral("application://ordovix.desktop"));
    // On another bus than the session bus (tests).
    TaskbarProgress(const QDBusConnection &bus, const QString &appUri);
    // Hides a bar still shown.
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress &) = delete;
    TaskbarProgress &operator=(const TaskbarProgress &) = delete;

    bool isAvailable() const { return m_available; }
    // Indeterminate shows the bar at 0; None hides it. Repeats of the same state and
    // value send nothing.
    void setState(State state);
    // 0..100; like the taskbar on other systems, a value turns Indeterminate into
    // Normal. Under None the bar stays hidden.
    void setProgress(int percent);
    // State and value in one signal.
    void set(State state, int percent);

    State state() const { return m_state; }
    int progress() const { return m_percent; }

private:
    void send();

    QDBusConnection m_bus;
    QString m_appUri;
    QString m_objectPath;
    bool m_available = false;
    State m_state = State::None;
    int m_percent = 0;
    bool m_sentOnce = false;
    double m_sentProgress = 0;
    bool m_sentVisible = false;
};
