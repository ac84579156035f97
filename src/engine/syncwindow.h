#pragma once

#include "filelistentry.h"
#include "syncdirection.h"

#include <QByteArray>
#include <QString>
#include <vector>

class Protocol;
class ToDoList;
struct SyncOptions;

// Everything the engine does to the window goes through this interface, so that a run
// works the same with the main window, in batch mode without a display, and in tests.
class SyncWindow
{
public:
    enum class Side { Left, Right };
    enum class Button { Yes, No, Abort, Ok };
    enum class Buttons { YesAbort, YesNo, Ok };
    enum class TaskbarState { None, Indeterminate, Normal };
    enum class ControlState { Running, Idle };

    virtual ~SyncWindow() = default;

    // Options as the controls show them; they do not change during a run, except
    // NoProtokoll (read line by line) and LogProtokoll (read at the end).
    virtual const SyncOptions &options() const = 0;

    // Protocol lines (add, clear, save and print go through the protocol object).
    virtual Protocol &protocol() = 0;
    // The manual-selection list.
    virtual ToDoList &toDoList() = 0;

    // Status bar: panel texts 0 and 2..5, the per-file progress (panel 1), taskbar.
    virtual void setStatusText(int panel, const QString &text) = 0;
    // False when no one can see the panels (a batch run): the run then leaves out
    // the texts it would write for every folder and file.
    virtual bool showsStatusTexts() const { return true; }
    virtual void setFileProgress(int percent) = 0;
    virtual void setTaskbarProgress(TaskbarState state, int percent = 0) = 0;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;

    // The two panes: selected folder of each tree, the entries of each file list.
    virtual QByteArray selectedFolder(Side side) const = 0;
    virtual void setSelectedFolder(Side side, const QByteArray &path) = 0;
    virtual std::vector<FileListEntry> fileListEntries(Side side) const = 0;
    virtual void refillFileList(Side side) = 0;

    // Pages and controls around a run.
    virtual bool isManualPageShown() const = 0;
    virtual void setControlsForRun(ControlState state, SyncDirection runButton) = 0;
    virtual void setSyncButtonChecked(SyncDirection button, bool checked) = 0;
    virtual void showManualTab(bool shown) = 0;
    virtual void showProtocolPage() = 0;
    virtual void applyPageRules() = 0;

    // Confirmations and messages; `text` is the full message text.
    virtual Button ask(const QString &text, Buttons buttons) = 0;
    virtual void showMessage(const QString &text) = 0;
    virtual void beep() = 0;

    // Sounds after deleting and at the end of a run; the window knows which sounds
    // the user chose and when they play.
    virtual void playDeletionSound(int deletionTotal, bool pauseFollows) = 0;
    virtual void playEndSound() = 0;
    virtual void stopSound() = 0;

    // After-run actions: 1 switch off, 2 restart, 3 log off (false when refused);
    // quitApplication ends the program once the current handlers return.
    virtual bool shutdownSystem(int kind) = 0;
    virtual void quitApplication() = 0;

    // Lets pending events run: timer, stop button, Escape, the protocol switch.
    virtual void processEvents() = 0;
};
