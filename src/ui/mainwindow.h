#pragma once

#include "mediamonitor.h"
#include "preferences.h"
#include "protocol.h"
#include "recentfiles.h"
#include "settingsfile.h"
#include "soundchoices.h"
#include "soundevents.h"
#include "settingstarget.h"
#include "syncengine.h"
#include "syncoptions.h"
#include "syncwindow.h"
#include "todolist.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class CentringSplitter;
class FileSystem;
class ManualSelectionView;
class MountWatcher;
class OptionsPanel;
class PaneMenu;
class ProtocolView;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class SoundPlayer;
class SoundStopFilter;
class SyncPane;
class TaskbarProgress;
class UpdateCheck;
class UpdatePrompts;
class VxEdit;
class VxStatusBar;

// The program's window: toolbar, the pages "Synchronisation" (options panel and the
// two panes), "Protokoll" and "Manuelle Auswahl", and the status bar. It is the
// engine's window and the settings file's target: one options() and one protocol()
// serve both. Every start and stop of a run goes through the engine's RunSync.
class MainWindow : public QMainWindow, public SyncWindow, public SettingsTarget
{
    Q_OBJECT

public:
    explicit MainWindow(FileSystem &fs, QWidget *parent = nullptr);
    ~MainWindow() override;

    // --- SyncWindow and SettingsTarget
    const SyncOptions &options() const override { return m_options; }
    Protocol &protocol() override { return m_protocol; }
    ToDoList &toDoList() override { return m_toDoList; }

    void setStatusText(int panel, const QString &text) override;
    void setFileProgress(int percent) override;
    void setTaskbarProgress(TaskbarState state, int percent = 0) override;
    void startTimer() override;
    void stopTimer() override;

    QByteArray selectedFolder(Side side) const override;
    void setSelectedFolder(Side side, const QByteArray &path) override;
    std::vector<FileListEntry> fileListEntries(Side side) const override;
    void refillFileList(Side side) override;

    bool isManualPageShown() const override;
    void setControlsForRun(ControlState state, SyncDirection runButton) override;
    void setSyncButtonChecked(SyncDirection button, bool checked) override;
    void showManualTab(bool shown) override;
    void showProtocolPage() override;
    void applyPageRules() override;

    Button ask(const QString &text, Buttons buttons) override;
    void showMessage(const QString &text) override;
    void beep() override;

    void playDeletionSound(int deletionTotal, bool pauseFollows) override;
    void playEndSound() override;
    void stopSound() override;

    bool shutdownSystem(int kind) override;
    void quitApplication() override;
    void processEvents() override;

    void setOptions(const SyncOptions &options) override;
    QByteArray leftFolder() const override;
    QByteArray rightFolder() const override;
    void setLeftFolder(const QByteArray &path) override;
    void setRightFolder(const QByteArray &path) override;
    void setMissingLeftFolder(const QByteArray &path) override;
    void setMissingRightFolder(const QByteArray &path) override;
    void runEnablingRules() override;
    QString settingsFileName() const override;
    void setSettingsFileName(const QString &fileName) override;
    void setCaption(const QString &caption) override;
    void postDeferredNotice(int messageId, NoticeType type) override;
    void showWarning(const QString &text) override;
    void showFileError(const QString &text) override;
    QByteArray batchProtocolFile() const override { return {}; }

    // --- Window operations
    SyncEngine &engine() { return m_engine; }
    SettingsFile &settingsFile() { return m_settingsFile; }
    OptionsPanel *optionsPanel() const { return m_panel; }
    ProtocolView *protocolView() const { return m_protocolView; }
    ManualSelectionView *manualView() const { return m_manualView; }
    VxStatusBar *statusBarWidget() const { return m_statusBar; }
    SyncPane *pane(Side side) const { return m_panes[size_t(side)]; }
    PaneMenu *listMenu() const { return m_listMenu; }
    int focusedList() const { return m_focusedList; }
    QTabWidget *pages() const { return m_pages; }
    QToolBar *toolBar() const { return m_toolBar; }
    // A toolbar or menu action by its object name (BtnLR, miAskLast, ...).
    QAction *action(const QString &name) const;
    // The button a toolbar action shows as (for clicks in tests).
    QWidget *widgetFor(const QString &actionName) const;

    // Starts a run (the sync buttons) or asks to stop the running one.
    void BtnSyncOrStopClick(SyncDirection direction);
    void BtnExitClick();
    void BtnTBDefaultClick();
    void BtnAboutClick();
    // "Versionen..." of the options panel: the versions dialog for the two folders.
    void BtnVersionsClick();
    // The update check: interactive from the toolbar and its menu, automatic at start.
    void BtnUpdateClick(bool interactive);
    // The sound dialog.
    void TBXItem1Click();
    void miScheduleClick();
    void BtnLoadClick();
    void BtnSaveClick();
    void BtnSaveAsClick();
    void HelpContentsClick();

    // The sound preferences (read and written with the other preferences).
    SoundChoices &soundChoices() { return m_sounds; }
    // Replaces the sound player (tests record what would play).
    void setSoundPlayer(std::unique_ptr<SoundPlayer> player);
    UpdateCheck &updateCheck() { return *m_updateCheck; }
    // Stops every sound being played (Shift+Escape, No at the pause after deleting).
    void stopAllSounds();

    // The one-time steps when the window is shown for the first time.
    void FormShow();
    // Quit requested by an after-run action: the preferences are not written.
    bool quitRequested() const { return m_quitRequested; }

    // Raises the window at a second start: un-minimised, a maximised window stays so.
    void bringToFront();

    // --- Preferences, recent files, start settings file, media
    // Everything the preferences keep, from the window's controls and placement.
    Preferences gatherPreferences() const;
    // Sets the controls and placement from what was read (absent values stay).
    void applyPreferences(const Preferences &preferences);
    // The value whose wrong type stopped reading the preferences (empty: none).
    QString preferencesTypeError() const { return m_typeError; }
    // The preferences file left unread at start (too large or no regular file).
    QString refusedPreferencesFile() const { return m_refusedPreferences; }
    const RecentFiles &recentFiles() const { return m_recentFiles; }
    QMenu *loadMenu() const { return m_loadMenu; }
    VxEdit *initialSynBox() const { return m_initialSyn; }
    // A recent file picked in BtnLoad's drop-down (0 = the top entry).
    void recentFilePicked(int index);
    void BtnStartSynClick();
    void ebInitialSynButtonClick();
    // One wake-up of the media monitor: refresh the panes, reload a settings file
    // whose missing folder has appeared.
    void HandleDeviceChange(MediaMonitor::Change change);
    // The deferred notice's dialog while it is open.
    QMessageBox *pendingNotice() const { return m_pendingNotice; }

    // A status panel's text as the run last set it (the panel catches up within 50 ms).
    QString statusText(int panel) const;
    // The help file F1 opens (empty: none).
    QString helpFile() const;

Q_SIGNALS:
    // A deferred notice has been shown and closed (tests wait for it).
    void deferredNoticeShown(int messageId);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createToolBar();
    void createPages();
    QWidget *createSyncPage();
    QWidget *createProtocolPage();
    QWidget *createManualPage();
    void createStatusBar();

    QAction *addAction(const QString &name, const QString &text, const QString &hint,
                       const QString &accessibleName = {}, const QString &picture = {}, bool checkable = false);
    void readControls();
    void applyToolbarOptions(const SyncOptions &options);
    void cbXXXClick();
    void BtnTestClick();
    void BtnNoProtClick(bool checked);
    void LstLogProtChange(int index);
    void PageControl1Change();
    void FormResize();
    void layoutPaneHeaders();
    // A side's folder changed: its path box follows, and with Ctrl held the other
    // side looks for the matching folder.
    void PTShellListXFolderChanged(Side side);
    // BtnExpertClick: the panes' drag and drop, renaming and file keys follow BtnExpert.
    void applyExpertMode();
    void handleWindowKey(int key, Qt::KeyboardModifiers modifiers);
    void updateManualRunButton();
    void finishCallIfIdle();
    void flushStatusTexts();
    void addRecentFile(const QString &fileName);
    QString settingsFileDialog(const QString &title, const QString &name, bool save);
    QAction *syncAction(SyncDirection direction) const;
    bool running() const;

    void readPreferences();
    void writePreferences();
    void loadStartSettingsFile();
    void startMediaMonitor();
    void applyStoredSplitterPositions();
    void scrollSelectedFoldersIntoView();
    void rebuildRecentMenu();
    void ebInitialSynChange();
    void ReadExplorerColours();
    void trackNormalGeometry();
    QString startFileName(const QString &text) const;

    // Seams for later work: sounds and the update check hang on these.
    void startAutomaticUpdateCheck();

    FileSystem &m_fs;
    Protocol m_protocol;
    ToDoList m_toDoList;
    SyncOptions m_options;
    SyncEngine m_engine;
    SettingsFile m_settingsFile;
    std::unique_ptr<TaskbarProgress> m_taskbar;
    SoundChoices m_sounds;
    std::unique_ptr<SoundPlayer> m_player;
    SoundEvents m_soundEvents{nullptr};
    SoundStopFilter *m_soundStopFilter = nullptr;
    std::unique_ptr<UpdatePrompts> m_updatePrompts;
    UpdateCheck *m_updateCheck = nullptr;

    QToolBar *m_toolBar = nullptr;
    QTabWidget *m_pages = nullptr;
    QWidget *m_syncPage = nullptr;
    QWidget *m_protocolPage = nullptr;
    QWidget *m_manualPage = nullptr;
    OptionsPanel *m_panel = nullptr;
    CentringSplitter *m_paneSplitter = nullptr;
    std::array<SyncPane *, 2> m_panes{};
    PaneMenu *m_listMenu = nullptr;
    bool m_autoSelecting = false;
    // The file list with the keyboard focus: 0 left, 1 right, -1 none.
    int m_focusedList = -1;
    ProtocolView *m_protocolView = nullptr;
    ManualSelectionView *m_manualView = nullptr;
    VxStatusBar *m_statusBar = nullptr;
    QComboBox *m_afterSync = nullptr;
    QLabel *m_afterSyncLabel = nullptr;
    QAction *m_afterSyncLabelAction = nullptr;
    QAction *m_afterSyncAction = nullptr;
    VxEdit *m_initialSyn = nullptr;
    QAction *m_initialSynAction = nullptr;
    QActionGroup *m_askGroup = nullptr;
    QActionGroup *m_logGroup = nullptr;
    QList<QAction *> m_logActions;
    QMenu *m_loadMenu = nullptr;
    QTimer m_timer1;

    QString m_settingsFileName;
    QByteArray m_missingLeft;
    QByteArray m_missingRight;

    Preferences m_stored;      // as read at start: values the window does not show survive
    QString m_typeError;
    QString m_refusedPreferences; // a preferences file neither read nor to be overwritten
    RecentFiles m_recentFiles;
    std::optional<std::array<int, 3>> m_pendingPositions; // applied once the size is final
    QRect m_normalGeometry;     // the last rectangle while neither maximised nor minimised
    bool m_wasMaximised = false;
    MountWatcher *m_mountWatcher = nullptr;
    MediaMonitor *m_mediaMonitor = nullptr;
    std::optional<MediaMonitor::Change> m_pendingMedia; // arrived during a run
    QPointer<QMessageBox> m_pendingNotice;

    bool m_firstShown = false;
    bool m_showStepsDone = false; // the steps queued at the first show have run
    bool m_closeAfterRun = false;
    bool m_quitRequested = false;
    bool m_closing = false;
    QSet<int> m_keysDown;

    QString m_runButtonHint;
    bool m_fitPending = true; // the manual list changed since its columns were fitted

    // Panel texts of a run: at most one write every 50 ms, the last one always.
    std::array<QString, 6> m_pendingTexts;
    unsigned m_pendingMask = 0;
    QElapsedTimer m_statusClock;
    QTimer m_statusTimer;
    QElapsedTimer m_pumpClock;
};
