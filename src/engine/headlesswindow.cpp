/*
 * Every SyncWindow call lands in plain fields and counters that the test or batch caller reads
 * back later, with per-call histories kept only while m_recordHistory is on. ask() takes its
 * answers from the front of the m_answers deque and records each question together with the answer
 * it gave. processEvents() counts every call as one pump and lets Qt process events at most once
 * every 10 ms. It then runs the actions that atPump() and onPumpUntil() queued, and a flag keeps
 * it from entering them again from within. clearRecords() resets only the recorded fields, so a
 * test can run again on the same setup.
 */
#include "headlesswindow.h"

#include "filesystem.h"

#include <QCoreApplication>
#include <algorithm>

HeadlessWindow::HeadlessWindow(FileSystem &fs) : m_fs(fs)
{
    // One tick per second; the handler is looked up at each tick, so setTimerHandler() works
    // before or after startTimer().
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_timerHandler)
            m_timerHandler();
    });
}

HeadlessWindow::~HeadlessWindow() = default;

void HeadlessWindow::setStatusText(int panel, const QString &text)
{
    // An index outside the six panels is dropped and not counted as a write.
    if (panel < 0 || panel >= int(m_panels.size()))
        return;
    m_panels[size_t(panel)] = text;
    ++m_statusWrites;
    if (m_recordHistory)
        m_statusHistory.emplace_back(panel, text);
}

void HeadlessWindow::setFileProgress(int percent)
{
    m_fileProgress = percent;
    // Only the highest value is kept here: 40, then 100, then 0 leaves fileProgress() at 0 and
    // maxFileProgress() at 100.
    m_maxFileProgress = std::max(m_maxFileProgress, percent);
}

void HeadlessWindow::setTaskbarProgress(TaskbarState state, int percent)
{
    m_lastTaskbarCall = {state, percent};
    if (m_recordHistory)
        m_taskbarCalls.push_back(m_lastTaskbarCall);
}

void HeadlessWindow::startTimer()
{
    ++m_timerStarts;
    m_timer.start();
}

void HeadlessWindow::stopTimer()
{
    ++m_timerStops;
    m_timer.stop();
}

QByteArray HeadlessWindow::selectedFolder(Side side) const
{
    return m_folders[size_t(side)];
}

void HeadlessWindow::setSelectedFolder(Side side, const QByteArray &path)
{
    m_folders[size_t(side)] = path;
}

std::vector<FileListEntry> HeadlessWindow::fileListEntries(Side side) const
{
    std::vector<FileListEntry> entries;
    const QByteArray folder = m_folders[size_t(side)];
    // No folder chosen: the list stays empty and the file system is not asked.
    if (folder.isEmpty())
        return entries;
    const QSet<QByteArray> &selected = m_selectedNames[size_t(side)];
    QList<FileSystem::Entry> found;
    m_fs.listFolder(folder, found); // already in byte order of the names
    // "/a" gives "/a/x" and "/" gives "/x", so no name gets a doubled slash.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    entries.reserve(size_t(found.size()));
    for (const FileSystem::Entry &f : found) {
        FileListEntry e;
        e.name = f.name;
        e.path = prefix + f.name;
        e.isFolder = f.kind == FileSystem::Kind::Folder;
        // The match is by name only, so a name given to setSelectedNames() counts in whatever
        // folder that side shows.
        e.selected = selected.contains(f.name);
        entries.push_back(std::move(e));
    }
    return entries;
}

void HeadlessWindow::refillFileList(Side side)
{
    ++m_refills[size_t(side)];
}

void HeadlessWindow::setControlsForRun(ControlState state, SyncDirection runButton)
{
    m_controlState = state;
    m_stopButton = runButton;
}

void HeadlessWindow::setSyncButtonChecked(SyncDirection button, bool checked)
{
    m_checked[size_t(button)] = checked;
}

SyncWindow::Button HeadlessWindow::ask(const QString &text, Buttons buttons)
{
    Button answer = Button::Ok;
    // An OK-only question uses no scripted answer and is answered Ok, but it is still recorded.
    if (buttons != Buttons::Ok) {
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        } else {
            answer = buttons == Buttons::YesAbort ? Button::Abort : Button::No;
            ++m_unscripted;
            qWarning("HeadlessWindow: unscripted question answered %s: %s",
                     answer == Button::Abort ? "Abort" : "No", qPrintable(text));
        }
    }
    m_questions.push_back({text, buttons, answer});
    return answer;
}

void HeadlessWindow::showMessage(const QString &text)
{
    m_messages.append(text);
}

void HeadlessWindow::playDeletionSound(int deletionTotal, bool pauseFollows)
{
    m_deletionSounds.emplace_back(deletionTotal, pauseFollows);
}

bool HeadlessWindow::shutdownSystem(int kind)
{
    // A kind outside 1 to 3 is not recorded and gets false, whatever setShutdownAccepted() said.
    if (kind < 1 || kind > 3)
        return false;
    m_shutdownRequests.push_back(kind);
    return m_shutdownAccepted;
}

void HeadlessWindow::quitApplication()
{
    ++m_quitRequests;
    if (m_quitHandler)
        m_quitHandler();
}

void HeadlessWindow::processEvents()
{
    ++m_pumps;
    // The application's events (timer, tray icon) need no more than a look every few
    // milliseconds; asking at every item would cost more than the items on fast disks.
    if (QCoreApplication::instance() && (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= 10)) {
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
    // An action that re-enters the run pumps again; those pumps count but run no action.
    if (m_inPumpAction || m_pumpActions.empty())
        return;
    m_inPumpAction = true;
    std::vector<PumpAction> due;
    for (size_t i = 0; i < m_pumpActions.size();) {
        // onPumpUntil entries have no `once` and are skipped here. For example, atPump(1, f)
        // called at pump 4 stores 5, so f runs on the fifth pump.
        if (m_pumpActions[i].once && m_pumpActions[i].atPump <= m_pumps) {
            due.push_back(std::move(m_pumpActions[i]));
            // Due actions are moved out before any of them runs, so an action that queues more
            // cannot disturb this loop.
            m_pumpActions.erase(m_pumpActions.begin() + qsizetype(i));
        } else {
            ++i;
        }
    }
    for (PumpAction &a : due)
        a.once();
    // Actions added meanwhile wait for the next pump.
    for (size_t i = 0; i < m_pumpActions.size();) {
        // A copy: the action may add actions and so move the vector.
        const std::function<bool()> action = m_pumpActions[i].until;
        if (action && action())
            m_pumpActions.erase(m_pumpActions.begin() + qsizetype(i));
        else
            ++i;
    }
    m_inPumpAction = false;
}

void HeadlessWindow::setSelectedNames(Side side, const QList<QByteArray> &names)
{
    m_selectedNames[size_t(side)] = QSet<QByteArray>(names.begin(), names.end());
}

void HeadlessWindow::scriptAnswers(std::initializer_list<Button> answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void HeadlessWindow::atPump(int n, std::function<void()> action)
{
    // An n below 1 counts as 1, so the action never runs during the pump that is already under
    // way.
    m_pumpActions.push_back({m_pumps + std::max(n, 1), std::move(action), {}});
}

void HeadlessWindow::onPumpUntil(std::function<bool()> action)
{
    m_pumpActions.push_back({0, {}, std::move(action)});
}

QStringList HeadlessWindow::questionTexts() const
{
    QStringList texts;
    for (const Question &q : m_questions)
        texts.append(q.text);
    return texts;
}

void HeadlessWindow::clearRecords()
{
    // This empties all six panel texts, not only the ones that were written.
    m_panels = {};
    m_statusWrites = 0;
    m_statusHistory.clear();
    m_fileProgress = m_maxFileProgress = 0;
    m_lastTaskbarCall = {TaskbarState::None, 0};
    m_taskbarCalls.clear();
    m_timerStarts = m_timerStops = 0;
    m_questions.clear();
    m_unscripted = 0;
    m_messages.clear();
    m_beeps = 0;
    m_deletionSounds.clear();
    m_endSounds = m_soundStops = 0;
    m_shutdownRequests.clear();
    m_quitRequests = 0;
    m_protocolPageShown = m_pageRulesApplied = 0;
    m_refills = {};
}
