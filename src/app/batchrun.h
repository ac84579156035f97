#pragma once

#include "batchrunicon.h"
#include "commandline.h"
#include "startmode.h"

#include <functional>
#include <memory>

class HeadlessWindow;
class LocalFileSystem;
class MemorySettingsTarget;
class SyncEngine;

// Runs one settings file unattended: no window, no question, no deletion, no
// preferences read or written. The protocol goes to the protocol file; the shutdown
// switch applies whether or not the file was found, loaded and run. Works without
// any display; where a notification area exists, an icon shows the run and offers
// to stop it.
class BatchRun
{
public:
    using TrayFactory = std::function<std::unique_ptr<BatchRunIcon>(std::function<void()> stopRun)>;

    BatchRun(const StartMode &mode, const CommandLine &commandLine);
    ~BatchRun();
    BatchRun(const BatchRun &) = delete;
    BatchRun &operator=(const BatchRun &) = delete;

    // Everything from loading the file to the shutdown request.
    void run();

    // The icon during the run; by default none (the window part sets its tray icon
    // where there is a display).
    void setTrayFactory(TrayFactory factory) { m_trayFactory = std::move(factory); }
    BatchRunIcon *trayIcon() const { return m_tray.get(); }

    HeadlessWindow &window() { return *m_window; }
    const HeadlessWindow &window() const { return *m_window; }
    SyncEngine &engine() { return *m_engine; }
    const SyncEngine &engine() const { return *m_engine; }

    // What the run came to, for the caller and for tests.
    bool loaded() const { return m_loaded; }
    bool ran() const { return m_ran; }
    // A protocol file that could not be written, or was refused because it is the
    // settings file; it skips the shutdown request.
    const QString &fileError() const { return m_fileError; }
    // Why the job was not loaded (the file missing, its format, a missing folder).
    const QString &loadFailure() const { return m_loadFailure; }

    // "Die Protokolldatei %s ist die Steuerdatei ...".
    static constexpr int ProtocolIsSettingsFileMessage = 1118;
    bool shutdownRequested() const { return m_shutdownRequested; }

private:
    bool load();
    void runSync();

    StartMode m_mode;
    CommandLine m_commandLine;
    std::unique_ptr<LocalFileSystem> m_fs;
    std::unique_ptr<HeadlessWindow> m_window;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<MemorySettingsTarget> m_target;
    std::unique_ptr<BatchRunIcon> m_tray;
    TrayFactory m_trayFactory;
    bool m_loaded = false;
    bool m_ran = false;
    bool m_shutdownRequested = false;
    QString m_fileError;
    QString m_loadFailure;
};
