#pragma once

#include "protocol.h"
#include "syncoptions.h"
#include "syncwindow.h"
#include "todolist.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class FileSystem;

// The window without a display: batch mode runs through it, and tests use it to
// script a run. It keeps everything a run shows (panel texts, progress, questions,
// messages, sounds, after-run requests) so that a caller can look at it afterwards.
//
// Questions: each ask() takes the next scripted answer. A question with only an OK
// button needs none. A question with no scripted answer left gets the cautious
// answer (No, resp. Abort), is counted in unscriptedQuestions() and logged with
// qWarning, so a test can insist on a count of 0. Batch mode never asks.
//
// Shutdown, restart and log off are only recorded; this class never asks the system.
class HeadlessWindow : public SyncWindow
{
public:
    struct Question
    {
        QString text;
        Buttons buttons;
        Button answer;
    };
    struct TaskbarCall
    {
        TaskbarState state;
        int percent;
    };

    explicit HeadlessWindow(FileSystem &fs);
    ~HeadlessWindow() override;

    // --- SyncWindow
    const SyncOptions &options() const override { return m_options; }
    Protocol &protocol() override { return m_protocol; }
    ToDoList &toDoList() override { return m_toDoList; }

    void setStatusText(int panel, const QString &text) override;
    bool showsStatusTexts() const override { return m_showsStatusTexts; }
    void setFileProgress(int percent) override;
    void setTaskbarProgress(TaskbarState state, int percent = 0) override;
    void startTimer() override;
    void stopTimer() override;

    QByteArray selectedFolder(Side side) const override;
    void setSelectedFolder(Side side, const QByteArray &path) override;
    std::vector<FileListEntry> fileListEntries(Side side) const override;
    void refillFileList(Side side) override;

    bool isManualPageShown() const override { return m_manualPageShown; }
    void setControlsForRun(ControlState state, SyncDirection runButton) override;
    void setSyncButtonChecked(SyncDirection button, bool checked) override;
    void showManualTab(bool shown) override { m_manualTabShown = shown; }
    void showProtocolPage() override { ++m_protocolPageShown; }
    void applyPageRules() override { ++m_pageRulesApplied; }

    Button ask(const QString &text, Buttons buttons) override;
    void showMessage(const QString &text) override;
    void beep() override { ++m_beeps; }

    void playDeletionSound(int deletionTotal, bool pauseFollows) override;
    void playEndSound() override { ++m_endSounds; }
    void stopSound() override { ++m_soundStops; }

    bool shutdownSystem(int kind) override;
    void quitApplication() override;

    void processEvents() override;

    // --- Setting up
    // The options are the caller's to set before a run (NoProtokoll also during one).
    SyncOptions &options() { return m_options; }
    // The entries of `side` whose names are given count as selected in its list;
    // nothing is selected until this is called.
    void setSelectedNames(Side side, const QList<QByteArray> &names);
    void setManualPageShown(bool shown) { m_manualPageShown = shown; }
    // What shutdownSystem() reports back (the request itself is only recorded).
    void setShutdownAccepted(bool accepted) { m_shutdownAccepted = accepted; }
    // Keeps every panel write and taskbar call, not only the last (off by default: a
    // batch run of many files would keep them all).
    void setRecordHistory(bool on) { m_recordHistory = on; }
    // Off: the run is told that no one sees the panels and skips the per-item texts
    // (batch mode). On by default, so that tests see every text a window would.
    void setShowsStatusTexts(bool on) { m_showsStatusTexts = on; }
    // Called by quitApplication() after it recorded the request (batch mode: end the
    // event loop; tests: look at the state at that moment).
    void setQuitHandler(std::function<void()> handler) { m_quitHandler = std::move(handler); }
    // The handler the one-second timer calls while it runs (the engine's timer tick).
    void setTimerHandler(std::function<void()> handler) { m_timerHandler = std::move(handler); }

    // Scripted answers, taken in order by the questions that have Yes/No or Yes/Abort.
    void scriptAnswers(std::initializer_list<Button> answers);
    void scriptAnswer(Button answer) { m_answers.push_back(answer); }
    int pendingAnswers() const { return int(m_answers.size()); }

    // Runs `action` at the n-th processEvents() call from now (1 = the next one).
    void atPump(int n, std::function<void()> action);
    // Offers every later processEvents() call to `action` until it returns true.
    void onPumpUntil(std::function<bool()> action);

    // --- What the run left
    QString statusText(int panel) const { return m_panels[size_t(panel)]; }
    // Panel writes so far; with setRecordHistory(true) also each of them in order.
    int statusWrites() const { return m_statusWrites; }
    const std::vector<std::pair<int, QString>> &statusHistory() const { return m_statusHistory; }
    int fileProgress() const { return m_fileProgress; }
    int maxFileProgress() const { return m_maxFileProgress; }
    TaskbarCall lastTaskbarCall() const { return m_lastTaskbarCall; }
    // Only with setRecordHistory(true).
    const std::vector<TaskbarCall> &taskbarCalls() const { return m_taskbarCalls; }
    bool timerRunning() const { return m_timer.isActive(); }
    int timerStarts() const { return m_timerStarts; }
    int timerStops() const { return m_timerStops; }

    const std::vector<Question> &questions() const { return m_questions; }
    QStringList questionTexts() const;
    int unscriptedQuestions() const { return m_unscripted; }
    const QStringList &messages() const { return m_messages; }
    int beeps() const { return m_beeps; }

    const std::vector<std::pair<int, bool>> &deletionSounds() const { return m_deletionSounds; }
    int endSounds() const { return m_endSounds; }
    int soundStops() const { return m_soundStops; }

    const std::vector<int> &shutdownRequests() const { return m_shutdownRequests; }
    int quitRequests() const { return m_quitRequests; }

    ControlState controlState() const { return m_controlState; }
    SyncDirection stopButton() const { return m_stopButton; }
    bool syncButtonChecked(SyncDirection button) const { return m_checked[size_t(button)]; }
    bool manualTabShown() const { return m_manualTabShown; }
    int protocolPageShown() const { return m_protocolPageShown; }
    int pageRulesApplied() const { return m_pageRulesApplied; }
    int refills(Side side) const { return m_refills[size_t(side)]; }
    int pumps() const { return m_pumps; }

    // Forgets what earlier runs left (panels, questions, messages, sounds, requests);
    // options, folders, selections, scripted answers, protocol and list stay.
    void clearRecords();

private:
    struct PumpAction
    {
        int atPump; // absolute pump count; 0 for an onPumpUntil action
        std::function<void()> once;
        std::function<bool()> until;
    };

    FileSystem &m_fs;
    SyncOptions m_options;
    Protocol m_protocol;
    ToDoList m_toDoList;
    std::array<QByteArray, 2> m_folders;
    std::array<QSet<QByteArray>, 2> m_selectedNames;

    bool m_recordHistory = false;
    bool m_showsStatusTexts = true;
    std::array<QString, 6> m_panels;
    int m_statusWrites = 0;
    std::vector<std::pair<int, QString>> m_statusHistory;
    int m_fileProgress = 0;
    int m_maxFileProgress = 0;
    TaskbarCall m_lastTaskbarCall{TaskbarState::None, 0};
    std::vector<TaskbarCall> m_taskbarCalls;
    QTimer m_timer;
    std::function<void()> m_timerHandler;
    int m_timerStarts = 0;
    int m_timerStops = 0;

    std::deque<Button> m_answers;
    std::vector<Question> m_questions;
    int m_unscripted = 0;
    QStringList m_messages;
    int m_beeps = 0;

    std::vector<std::pair<int, bool>> m_deletionSounds;
    int m_endSounds = 0;
    int m_soundStops = 0;

    bool m_shutdownAccepted = true;
    std::vector<int> m_shutdownRequests;
    int m_quitRequests = 0;
    std::function<void()> m_quitHandler;

    bool m_manualPageShown = false;
    bool m_manualTabShown = false;
    int m_protocolPageShown = 0;
    int m_pageRulesApplied = 0;
    ControlState m_controlState = ControlState::Idle;
    SyncDirection m_stopButton = SyncDirection::LeftToRight;
    std::array<bool, 3> m_checked{};
    std::array<int, 2> m_refills{};

    int m_pumps = 0;
    QElapsedTimer m_sinceEvents;
    bool m_inPumpAction = false;
    std::vector<PumpAction> m_pumpActions;
};
