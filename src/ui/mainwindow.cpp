/*
 * Builds the program's main window: a toolbar of named actions, three tab pages (the two folder
 * panes under an options panel, the protocol, and the manual selection) and a six-panel status
 * bar. It also serves as the window side of the sync engine `m_engine`, which drives runs and
 * calls back into methods such as setControlsForRun, setStatusText, ask and processEvents. Control
 * state lives in QActions that action() finds by object name. readControls copies the toolbar and
 * panel state into `m_options`, which runs and preferences read. On first show, FormShow reads the
 * preferences, then, in a zero-delay timer, applies splitter positions, loads the start settings
 * file, runs the enabling and page rules and starts the media monitor. Closing, quitting, media
 * changes and update results that arrive while the engine's run call is active wait for
 * finishCallIfIdle, and on close gatherPreferences feeds the preferences file.
 */
#include "mainwindow.h"

#include "aboutform.h"
#include "centringsplitter.h"
#include "filesystem.h"
#include "helpfile.h"
#include "hintdisplay.h"
#include "mediasoundplayer.h"
#include "manualselectionview.h"
#include "messagebox.h"
#include "preferencesfile.h"
#include "messagetable.h"
#include "foldermatch.h"
#include "folderproperties.h"
#include "panemenu.h"
#include "mountwatcher.h"
#include "optionspanel.h"
#include "programversion.h"
#include "scheduledialog.h"
#include "protocolview.h"
#include "shutdownsystem.h"
#include "soundform.h"
#include "toggleaccessible.h"
#include "soundstopfilter.h"
#include "syncpane.h"
#include "taskbarprogress.h"
#include "todolistmodel.h"
#include "updatecheck.h"
#include "updateprompts.h"
#include "vxedit.h"
#include "vxstatusbar.h"
#include "versionsdialog.h"
#include "windowplacement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QUtf8StringView>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// setStatusText coalesces panel writes during a run with this interval: a write 20 ms after the
// last flush stores the text and starts the single-shot status timer for the remaining 30 ms.
// Writes made while not running, or once 50 ms have passed, are shown at once.
constexpr int StatusTextInterval = 50; // ms between two writes of the status panels
// processEvents returns without pumping when the previous pump was less than 10 ms ago, so a loop
// that calls it for every file pumps at most about a hundred times a second.
constexpr int PumpInterval = 10;       // ms between two event pumps of a run

// Hints of the toolbar items, exactly as the user sees them.
const QString HintExit = u"Beendet das Programm."_s;
const QString HintLR = u"Synchronisiert das rechte Verzeichnis durch Datei- und Ordnerübertragung\n"
                       u"aus dem linken Verzeichnis (Quelle) in das rechte (Ziel)."_s;
const QString HintLRL = u"Synchronisiert beide Verzeichnisse durch Datei-\nund Ordnerübertragung zuerst aus dem linken\n"
                        u"in das rechte Verzeichnis, dann anders herum."_s;
const QString HintRL = u"Synchronisiert das linke Verzeichnis durch Datei- und Ordnerübertragung\n"
                       u"aus dem rechten Verzeichnis (Quelle) in das linke (Ziel)."_s;
const QString HintAfterSync = u"Aktion, die nach dem Ende der Synchronisation ausgeführt werden soll.\n"
                              u"Diese Option wird nicht abgespeichert!"_s;
const QString HintAsk = u"Zuschaltbare Sicherheitsabfragen sowie Auswahl von Klangereignissen"_s;
const QString HintTest = u"Testmodus an.\nWenn an, wird keine wirkliche Synchronisation ausgeführt,\n"
                         u"sondern es laufen alle Prüfungen ab und das Protokoll wird\n"
                         u"geführt, jedoch ohne dass im Ziel eine Datei kopiert oder ein\n"
                         u"Ordner angelegt wird.\nAchtung: beim Test wird nicht geprüft, ob der der Platz auf\n"
                         u"dem Zieldatenträger ausreicht!"_s;
const QString HintAutoProt = u"Auto-Wechsel an.\nWenn an, wird nach jedem nicht abgebrochenen Synchronisierungs-\n"
                             u"oder Testlauf automatisch auf die Protokollseite gewechselt."_s;
const QString HintNoProt = u"Protokoll ausschalten.\nWenn an, wird KEIN Protokoll erstellt und\n"
                           u"der Reiter Protokoll ist nicht erreichbar."_s;
const QString HintLogProt =
    u"Protokoll abspeichern\nSchaltet das fortlaufende Mitschreiben der Protokolle in eine Datei\n"
    u"\"Ordovix_Protokoll.txt\" im Ordner \"Eigene Dokumente\" ein,\n"
    u"wenn ein automatischer Reset der Datei nach X Tagen gewählt wird.\n"
    u"Achtung: auch, wenn die eigentliche Protokollierung selbst abgeschaltet ist,\n"
    u"wird ein Vermerk über die erfolgte Synchronisation in diese Datei geschrieben!"_s;
const QString HintLoad = u"Öffnet einen Dialog zum Öffnen einer Einstellungsdatei bzw.\n"
                         u"der Pfeil rechts öffnet ein Menü mit Einstelloptionen und\n"
                         u"den 10 zuletzt geladenen Einstellungsdateien."_s;
const QString HintSave = u"Speichert die aktuellen Einstellungen\nunter dem aktuellen Dateinamen ab."_s;
const QString HintSaveAs = u"Öffnet einen Dialog zum Speichern der aktuellen\n"
                           u"Einstellungen unter einem neuen Dateinamen."_s;
const QString HintStartSyn =
    u"Übernimmt die aktuell geladene SYN-Datei als Start-SYN-Datei ins Eingabefeld.\n"
    u"Mit Strg: lädt die im Eingabefeld genannte SYN-Datei sofort als aktuelle SYN-Datei."_s;
const QString HintExpert = u"Expertenmodus ein.\nIm Expertenmodus können in bzw. mit den Datei-\n"
                           u"und Ordner-Fenstern Drag&Drop-Operationen\nsowie weitere Dateioperationen per Tastendruck\n"
                           u"(EINFG, ENTF etc.) vorgenommen werden."_s;
const QString HintUpdate = u"Funktionen zum Internet-Update."_s;
const QString HintHelp = u"Öffnen der Hilfedatei"_s;
const QString HintAskLast = u"Es erfolgt immer zuerst eine Bestätigungsabfrage, wenn der unterste\n"
                            u"Überverzeichnisname von Ziel- und Quellordner nicht gleich sind."_s;
const QString HintAskFull = u"Es erfolgt immer zuerst eine Bestätigungsabfrage, wenn\n"
                            u"-abgesehen von der Laufwerksbezeichnung- der komplette\n"
                            u"Pfad von Ziel- und Quellordner nicht gleich sind."_s;
const QString HintSounds = u"Öffnet einen Dialog zur Auswahl von Klängen, die ggfs. abgespielt werden sollen"_s;
const QString HintMediaCheck = u"Wenn an, wird bei jedem Hinzufügen eines Speichermediums,\n"
                               u"z.B. CD, USB-Stick oder ext. Festplatte,\n"
                               u"eine aktuell geladene Einstelldatei erneut ausgeführt."_s;
const QString HintSchedule = u"Die geladene Einstelldatei regelmäßig oder beim Anschließen\n"
                             u"ihres Laufwerks von selbst im Batchbetrieb ausführen."_s;
const QString HintInitialSyn =
    u"Angabe einer SYN-Datei, die immer beim Programmstart geladen werden soll\n"
    u"(relative Pfadangabe zum Applikationspfad möglich).\n\n"
    u"Der Schalter rechts im Eingabefeld öffnet eine Dialogbox zur Auswahl einer Datei\n"
    u"(beim Besetzen des Eingabefeldes wird die Datei aber NICHT sofort geladen!).\n"
    u"Die Checkbox links aktiviert bzw. deaktiviert die Auto-Ladefunktion."_s;
const QString HintTBDefault = u"Setzt die Toolbar an ihre Defaultposition."_s;
const QString HintBtnUpdate = u"Prüft im Internet, ob eine neue Programmversion verfügbar ist.\n"
                              u"Es werden dabei keine Daten in das Internet übertragen!"_s;
const QString HintAutoUpdate = u"Wenn eingeschaltet, wird bei jedem Programmstart\nautomatisch geprüft, ob im "
                               u"Internet eine neue\nVersion von Ordovix verfügbar ist."_s;
const QString HintAbout = u"Öffnet einen Dialog mit Informationen zu m Programm"_s;

// The index of the chosen entry becomes `m_options.AfterSyncAction` in readControls;
// applyToolbarOptions bounds a stored value to 0..4 before selecting it.
const QStringList AfterSyncItems = {u"abwarten"_s, u"Progr. beenden"_s, u"PC ausschalten"_s,
                                    u"PC Neustart"_s, u"User abmelden"_s};
// Entry i becomes the checkable action LstLogProt<i> with data i, and that index is
// `LogProtokoll`. Index 0 means writing is off, which leaves the BtnLogProt toolbar button
// unchecked.
const QStringList LogItems = {u"Speichern in Datei aus"_s, u"Ein, Auto-Reset nach 30 Tagen"_s,
                              u"Ein, Auto-Reset nach 90 Tagen"_s, u"Ein, Auto-Reset nach 180 Tagen"_s,
                              u"Ein, Auto-Reset nach 270 Tagen"_s, u"Ein, Auto-Reset nach 360 Tagen"_s};

// Maps a direction to the object name of its checkable toolbar action; the names must match those
// given in createActions, since syncAction looks the action up by this name.
QString syncActionName(SyncDirection direction)
{
    switch (direction) {
    case SyncDirection::LeftToRight: return u"BtnLR"_s;
    case SyncDirection::LeftToRightBack: return u"BtnLRL"_s;
    case SyncDirection::RightToLeft: return u"BtnRL"_s;
    }
    return {};
}

// Builds the sunken caption strip above the protocol and manual pages. The label's accessible name
// is its text, and the trailing stretch keeps the bold label at the left edge.
QFrame *headerBar(const QString &name, const QString &labelName, const QString &text, QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(name);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Sunken);
    bar->setFixedHeight(22);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 0, 6, 0);
    auto *label = new QLabel(text, bar);
    label->setObjectName(labelName);
    label->setAccessibleName(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addStretch(1);
    return bar;
}

} // namespace

MainWindow::MainWindow(FileSystem &fs, QWidget *parent)
    : QMainWindow(parent)
    , m_fs(fs)
    , m_engine(*this, fs)
    , m_settingsFile(*this, fs)
    , m_taskbar(std::make_unique<TaskbarProgress>())
{
    // The object names given here and to every control are what the preferences, menus and lookups
    // such as action() and findChild work with.
    setObjectName(u"MainForm"_s);
    setAccessibleName(MessageTable::text(1000));
    // A test run of a large tree writes a line per file; the view shows them all.
    m_protocol.setSettledLines(Protocol::Settled::Packed);
    // An 8-point system font is set on the window, so every child widget created afterwards
    // inherits it.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);
    setMinimumSize(1000, 500);
    resize(1000, 600);
    // The title is built from an empty settings file name; FormShow builds it the same way again
    // once the window is first shown.
    setWindowTitle(SettingsFile::BuildCaption(QString()));
    QIcon icon;
    // Each size is loaded from a resource named by the number, e.g. ":/icons/ordovix-48.png", so
    // the platform can choose the nearest size.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/ordovix-%1.png"_s.arg(size));
    setWindowIcon(icon);

    // The construction steps depend on each other: createToolBar looks up actions made by
    // createActions, and the connects below use `m_initialSyn`, `m_panel`, `m_manualView` and
    // `m_panes`, which only the toolbar and page steps create.
    HintDisplay::install();
    ToggleAccessible::install();
    createActions();
    createToolBar();
    createPages();
    createStatusBar();

    // Once startTimer has started it, Timer1 forwards one tick per second to the engine's
    // Timer1Timer; stopTimer ends the ticking.
    m_timer1.setObjectName(u"Timer1"_s);
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_engine.Timer1Timer(); });
    // The status timer is single-shot. setStatusText starts it with the time left in the current
    // interval, and its timeout writes all pending panel texts.
    m_statusTimer.setSingleShot(true);
    connect(&m_statusTimer, &QTimer::timeout, this, &MainWindow::flushStatusTexts);

    connect(action(u"BtnStartSyn"_s), &QAction::triggered, this, &MainWindow::BtnStartSynClick);
    connect(m_initialSyn, &QLineEdit::textChanged, this, &MainWindow::ebInitialSynChange);
    connect(m_initialSyn, &VxEdit::buttonClicked, this, &MainWindow::ebInitialSynButtonClick);
    connect(m_panel, &OptionsPanel::optionsChanged, this, &MainWindow::readControls);
    connect(m_panel, &OptionsPanel::enablingRulesNeeded, this, &MainWindow::cbXXXClick);
    // A reset of the to-do list re-evaluates the manual run button and, like an appended row,
    // marks the manual view's columns for refitting the next time showManualTab shows the tab.
    connect(&m_toDoList, &ToDoList::reset, this, &MainWindow::updateManualRunButton);
    connect(&m_toDoList, &ToDoList::reset, this, [this] { m_fitPending = true; });
    connect(&m_toDoList, &ToDoList::rowAppended, this, [this] { m_fitPending = true; });
    connect(m_manualView, &ManualSelectionView::checksChanged, this, &MainWindow::updateManualRunButton);
    for (SyncPane *p : m_panes)
        connect(p, &SyncPane::selectionChanged, this, &MainWindow::cbXXXClick);

    // Installed on the application, so eventFilter sees the key events of every widget in every
    // window and must itself pick out those of this window.
    qApp->installEventFilter(this);
    // setSoundPlayer stops whatever plays and hands the new player to `m_soundEvents`.
    setSoundPlayer(std::make_unique<MediaSoundPlayer>());
    // Installed after the window's own filter, so it sees Shift+Escape first.
    m_soundStopFilter = new SoundStopFilter([this] {
        // In batch mode the callback leaves sounds playing, just as handleWindowKey does for the
        // same key.
        if (!m_engine.state().BatchMode)
            stopAllSounds();
    }, this);
    qApp->installEventFilter(m_soundStopFilter);
    // The busy test counts both a run in progress and an engine call that has not yet returned.
    // The cancel callback reads `m_updateCheck` only when it is invoked, by which time the next
    // line has set it.
    m_updatePrompts = std::make_unique<UpdatePrompts>(
        this, [this] { return running() || m_engine.runCallActive(); }, [this] { m_updateCheck->cancel(); });
    m_updateCheck = new UpdateCheck(*m_updatePrompts, ProgramVersion::parts(), this);

    // `m_options` is filled from the initial control state and the sync buttons get their enabling
    // before any preferences or settings file are applied.
    readControls();
    cbXXXClick();
}

MainWindow::~MainWindow()
{
    // Both application filters are removed first, so no key event reaches the window while its
    // members are being destroyed.
    qApp->removeEventFilter(m_soundStopFilter);
    qApp->removeEventFilter(this);
    // The check is aborted and deleted here, and the pointer nulled, because the UpdatePrompts
    // cancel callback dereferences `m_updateCheck`.
    m_updateCheck->abort();
    delete m_updateCheck;
    m_updateCheck = nullptr;
    m_soundEvents.stopAll();
    // The taskbar entry is reset so that it does not keep showing a progress state after the
    // window is gone.
    if (m_taskbar)
        m_taskbar->setState(TaskbarProgress::State::None);
}

// ---------------------------------------------------------------- construction

QAction *MainWindow::addAction(const QString &name, const QString &text, const QString &hint,
                               const QString &accessibleName, const QString &picture, bool checkable)
{
    // The action is parented to the window, which action() relies on: it searches only direct
    // children by object name.
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    // Without a hint the tooltip is the caption without its mnemonic marker, e.g. "&Update?" gives
    // "Update?".
    a->setToolTip(hint.isEmpty() ? QString(text).remove(u'&') : hint);
    a->setCheckable(checkable);
    // The picture name is looked up as ":/pictures/<name>.png" and "<name>@2x.png", and missing
    // files are skipped. With neither present the action has no icon, and createToolBar then makes
    // its button show the caption.
    if (!picture.isEmpty()) {
        QIcon icon;
        for (const QString &suffix : {u".png"_s, u"@2x.png"_s}) {
            const QString file = u":/pictures/"_s + picture + suffix;
            if (QFile::exists(file))
                icon.addFile(file);
        }
        if (!icon.isNull())
            a->setIcon(icon);
    }
    // The accessible name is stored as a dynamic property, since an action has none of its own;
    // createToolBar copies it onto the action's tool button.
    a->setProperty("accessibleName", accessibleName.isEmpty() ? QString(text).remove(u'&') : accessibleName);
    return a;
}

void MainWindow::createActions()
{
    addAction(u"BtnExit"_s, u"Beenden"_s, HintExit, u"Programm beenden"_s, u"exit"_s);
    // The sync actions are checkable and carry their SyncDirection as int data; setControlsForRun
    // checks the one that runs.
    addAction(u"BtnLR"_s, u"Links nach rechts"_s, HintLR, u"Links nach rechts synchronisieren"_s, u"lr"_s, true)
        ->setData(int(SyncDirection::LeftToRight));
    addAction(u"BtnLRL"_s, u"Beide Richtungen"_s, HintLRL, u"Links nach rechts und zurück synchronisieren"_s,
              u"lrl"_s, true)->setData(int(SyncDirection::LeftToRightBack));
    addAction(u"BtnRL"_s, u"Rechts nach links"_s, HintRL, u"Rechts nach links synchronisieren"_s, u"rl"_s, true)
        ->setData(int(SyncDirection::RightToLeft));
    addAction(u"BtnAsk"_s, u"Abfragen"_s, HintAsk, u"Sicherheitsabfragen und Klänge"_s, u"ask"_s);
    addAction(u"BtnTest"_s, u"Testmodus"_s, HintTest, u"Testmodus"_s, u"test"_s, true);
    addAction(u"BtnAutoProt"_s, u"Auto-Wechsel"_s, HintAutoProt, u"Automatisch zum Protokoll wechseln"_s,
              u"autoprot"_s, true);
    addAction(u"BtnNoProt"_s, u"Protokoll aus"_s, HintNoProt, u"Protokoll ausschalten"_s, u"noprot"_s, true);
    addAction(u"BtnLogProt"_s, u"Protokolldatei"_s, HintLogProt, u"Protokoll in Datei mitschreiben"_s,
              u"logprot"_s, true);
    addAction(u"BtnLoad"_s, u"Laden"_s, HintLoad, u"Einstellungsdatei öffnen"_s, u"load"_s);
    // Save stays disabled until setSettingsFileName receives a non-empty name.
    addAction(u"BtnSave"_s, u"Speichern"_s, HintSave, u"Einstellungen speichern"_s, u"save"_s)->setEnabled(false);
    addAction(u"BtnSaveAs"_s, u"Speichern unter"_s, HintSaveAs, u"Einstellungen speichern unter"_s, u"saveas"_s);
    addAction(u"BtnStartSyn"_s, u"Start-SYN:"_s, HintStartSyn, u"Start-SYN:"_s);
    addAction(u"BtnExpert"_s, u"Expertenmodus"_s, HintExpert, u"Expertenmodus"_s, u"expert"_s, true);
    addAction(u"TBXSubmenuItem1"_s, u"Internet-Update"_s, HintUpdate, u"Internet-Update"_s, u"update"_s);
    addAction(u"BtnHelp1"_s, u"Hilfe"_s, HintHelp, u"Hilfe"_s, u"help"_s);

    // Both ask entries have empty accessible names and no picture, so addAction uses the caption
    // without the mnemonic marker.
    addAction(u"miAskLast"_s, u"Abfrage, wenn unterstes &Überverzeichnis ungleich"_s, HintAskLast, {}, {}, true);
    addAction(u"miAskFull"_s, u"Abfrage, wenn gesamter &Pfad (außer Laufwerk) nicht gleich"_s, HintAskFull, {}, {},
              true);
    // ExclusiveOptional: at most one of the two ask entries is checked, and both may be off;
    // applyToolbarOptions keeps AskFull when a stored file has both set.
    m_askGroup = new QActionGroup(this);
    m_askGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_askGroup->addAction(action(u"miAskLast"_s));
    m_askGroup->addAction(action(u"miAskFull"_s));
    addAction(u"TBXItem1"_s, u"Klangereignisse auswählen..."_s, HintSounds);
    addAction(u"miMediaCheck"_s, u"Medienüberwachung ein"_s, HintMediaCheck, {}, {}, true);
    addAction(u"miSchedule"_s, u"&Zeitplan…"_s, HintSchedule);
    m_logGroup = new QActionGroup(this);
    // Exclusive: once one log entry is checked, checking another unchecks it; the first entry is
    // checked below, so exactly one is checked from the start.
    m_logGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    // Object names run LstLogProt0 to LstLogProt5, and each action's data is its index into
    // LogItems.
    for (int i = 0; i < LogItems.size(); ++i) {
        QAction *a = addAction(u"LstLogProt%1"_s.arg(i), LogItems[i], {}, {}, {}, true);
        a->setData(i);
        m_logGroup->addAction(a);
        m_logActions.append(a);
    }
    m_logActions.first()->setChecked(true);
    addAction(u"BtnUpdate"_s, u"&Update?"_s, HintBtnUpdate);
    addAction(u"miAutoUpdate"_s, u"&Auto-Updatetest"_s, HintAutoUpdate, {}, {}, true);
    addAction(u"BtnTBDefault"_s, u"&Toolbar = Default"_s, HintTBDefault);
    addAction(u"BtnHelp2"_s, u"&Inhalt..."_s, HintHelp);
    addAction(u"BtnAbout"_s, u"&Über..."_s, HintAbout);
    // The F1 action has an application-wide shortcut, so it also works while another window of the
    // program has the focus.
    QAction *help = addAction(u"HelpContents1"_s, u"I&nhalt"_s, HintHelp);
    help->setShortcut(Qt::Key_F1);
    help->setShortcutContext(Qt::ApplicationShortcut);
    // The base-class call is written out because the class's own addAction overload hides
    // QWidget::addAction. Adding the action to the window makes its shortcut active although it is
    // in no menu or toolbar.
    QMainWindow::addAction(help);

    connect(action(u"BtnExit"_s), &QAction::triggered, this, &MainWindow::BtnExitClick);
    for (auto direction : {SyncDirection::LeftToRight, SyncDirection::LeftToRightBack, SyncDirection::RightToLeft})
        connect(syncAction(direction), &QAction::triggered, this, [this, direction] { BtnSyncOrStopClick(direction); });
    // readControls must run first because BtnTestClick reads `m_options.Test`, not the action.
    connect(action(u"BtnTest"_s), &QAction::triggered, this, [this] { readControls(); BtnTestClick(); });
    connect(action(u"BtnAutoProt"_s), &QAction::triggered, this, &MainWindow::readControls);
    connect(action(u"BtnNoProt"_s), &QAction::triggered, this, &MainWindow::BtnNoProtClick);
    // The group hands over the triggered action; its data is the log index passed to
    // LstLogProtChange.
    connect(m_logGroup, &QActionGroup::triggered, this, [this](QAction *a) { LstLogProtChange(a->data().toInt()); });
    connect(m_askGroup, &QActionGroup::triggered, this, &MainWindow::readControls);
    connect(action(u"BtnLoad"_s), &QAction::triggered, this, &MainWindow::BtnLoadClick);
    connect(action(u"BtnSave"_s), &QAction::triggered, this, &MainWindow::BtnSaveClick);
    connect(action(u"BtnSaveAs"_s), &QAction::triggered, this, &MainWindow::BtnSaveAsClick);
    connect(action(u"BtnExpert"_s), &QAction::triggered, this, [this] { applyExpertMode(); });
    connect(action(u"BtnTBDefault"_s), &QAction::triggered, this, &MainWindow::BtnTBDefaultClick);
    connect(action(u"BtnAbout"_s), &QAction::triggered, this, &MainWindow::BtnAboutClick);
    connect(action(u"TBXItem1"_s), &QAction::triggered, this, &MainWindow::TBXItem1Click);
    connect(action(u"miSchedule"_s), &QAction::triggered, this, &MainWindow::miScheduleClick);
    // The toolbar's update button and the menu entry both start an interactive check.
    connect(action(u"TBXSubmenuItem1"_s), &QAction::triggered, this, [this] { BtnUpdateClick(true); });
    connect(action(u"BtnUpdate"_s), &QAction::triggered, this, [this] { BtnUpdateClick(true); });
    connect(action(u"BtnHelp1"_s), &QAction::triggered, this, &MainWindow::HelpContentsClick);
    connect(action(u"BtnHelp2"_s), &QAction::triggered, this, &MainWindow::HelpContentsClick);
    connect(help, &QAction::triggered, this, &MainWindow::HelpContentsClick);
}

void MainWindow::createToolBar()
{
    m_toolBar = new QToolBar(u"Ordovix-Toolbar"_s, this);
    m_toolBar->setObjectName(u"Toolbar1"_s);
    m_toolBar->setAccessibleName(u"Ordovix-Toolbar"_s);
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setIconSize(QSize(16, 16));
    // The toggle action is hidden so the toolbar offers no entry of its own for hiding it;
    // BtnTBDefaultClick shows it again.
    m_toolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // Adds a fixed-width empty widget as a gap between toolbar items, 3 or 5 pixels in the calls
    // below.
    const auto spacer = [this](int width) {
        auto *w = new QWidget(m_toolBar);
        w->setFixedWidth(width);
        m_toolBar->addWidget(w);
    };
    // A null entry in the list becomes a separator. The menu is attached to the action named, so
    // that action's tool button opens it in the popup mode set further down; the menu's object
    // name is that name plus "Menu".
    const auto menuFor = [this](const QString &name, const QList<QAction *> &items) {
        auto *menu = new QMenu(this);
        menu->setObjectName(name + u"Menu"_s);
        menu->setToolTipsVisible(true);
        for (QAction *a : items) {
            if (a)
                menu->addAction(a);
            else
                menu->addSeparator();
        }
        action(name)->setMenu(menu);
        return menu;
    };

    m_toolBar->addAction(action(u"BtnExit"_s));
    m_toolBar->addSeparator();
    m_toolBar->addAction(action(u"BtnLR"_s));
    spacer(5);
    m_toolBar->addAction(action(u"BtnLRL"_s));
    spacer(5);
    m_toolBar->addAction(action(u"BtnRL"_s));
    spacer(5);
    // The wrapper actions of the label and the combo box are kept in members; the label's buddy
    // lets its mnemonic move the focus to the combo box.
    m_afterSyncLabel = new QLabel(u"dann:"_s, m_toolBar);
    m_afterSyncLabel->setObjectName(u"lblAfterSync"_s);
    m_afterSyncLabelAction = m_toolBar->addWidget(m_afterSyncLabel);
    m_afterSync = new QComboBox(m_toolBar);
    m_afterSync->setObjectName(u"cbAfterSync"_s);
    m_afterSync->setAccessibleName(u"Aktion nach der Synchronisation"_s);
    m_afterSync->setToolTip(HintAfterSync);
    m_afterSync->addItems(AfterSyncItems);
    m_afterSync->setMinimumWidth(105);
    m_afterSyncLabel->setBuddy(m_afterSync);
    m_afterSyncAction = m_toolBar->addWidget(m_afterSync);
    // A changed after-sync choice reaches `m_options` at once.
    connect(m_afterSync, &QComboBox::currentIndexChanged, this, &MainWindow::readControls);
    m_toolBar->addSeparator();

    menuFor(u"BtnAsk"_s, {action(u"miAskLast"_s), action(u"miAskFull"_s), nullptr, action(u"TBXItem1"_s), nullptr,
                          action(u"miMediaCheck"_s), action(u"miSchedule"_s)});
    m_toolBar->addAction(action(u"BtnAsk"_s));
    spacer(5);
    m_toolBar->addAction(action(u"BtnTest"_s));
    m_toolBar->addSeparator();
    m_toolBar->addAction(action(u"BtnAutoProt"_s));
    m_toolBar->addAction(action(u"BtnNoProt"_s));
    // The log button's menu holds the six LstLogProt actions, in the order of LogItems.
    menuFor(u"BtnLogProt"_s, QList<QAction *>(m_logActions.begin(), m_logActions.end()));
    m_toolBar->addAction(action(u"BtnLogProt"_s));
    m_toolBar->addSeparator();

    // The load menu starts with only a disabled placeholder; rebuildRecentMenu appends the recent
    // entries and shows the placeholder only while the list is empty.
    m_loadMenu = menuFor(u"BtnLoad"_s, {});
    QAction *noRecent = m_loadMenu->addAction(u"(keine zuletzt geladenen Dateien)"_s);
    noRecent->setObjectName(u"NoRecentFiles"_s);
    noRecent->setEnabled(false);
    m_toolBar->addAction(action(u"BtnLoad"_s));
    m_toolBar->addAction(action(u"BtnSave"_s));
    m_toolBar->addAction(action(u"BtnSaveAs"_s));
    spacer(3);
    m_toolBar->addAction(action(u"BtnStartSyn"_s));
    // The start-SYN box has a checkbox that enables auto-loading and a button that opens
    // ebInitialSynButtonClick's dialog; typing in it sets the checkbox through ebInitialSynChange.
    m_initialSyn = new VxEdit(m_toolBar);
    m_initialSyn->setObjectName(u"ebInitialSyn"_s);
    m_initialSyn->setAccessibleName(u"Start-SYN-Datei"_s);
    m_initialSyn->setFixedWidth(283);
    m_initialSyn->setCheckBoxVisible(true);
    m_initialSyn->setButtonVisible(true);
    m_initialSyn->setButtonWidth(23);
    m_initialSyn->setButtonIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_initialSyn->setForbiddenKeys(u"<>\"|*?"_s);
    m_initialSyn->setToolTip(HintInitialSyn);
    m_initialSynAction = m_toolBar->addWidget(m_initialSyn);
    // Docked at a side, the box sets the toolbar's width: narrower there, so the
    // options panel keeps its room.
    connect(m_toolBar, &QToolBar::orientationChanged, m_initialSyn, [this](Qt::Orientation orientation) {
        m_initialSyn->setFixedWidth(orientation == Qt::Vertical ? 160 : 283);
    });
    m_toolBar->addSeparator();
    m_toolBar->addAction(action(u"BtnExpert"_s));
    m_toolBar->addSeparator();
    menuFor(u"TBXSubmenuItem1"_s, {action(u"BtnUpdate"_s), action(u"miAutoUpdate"_s)});
    m_toolBar->addAction(action(u"TBXSubmenuItem1"_s));
    spacer(5);
    menuFor(u"BtnHelp1"_s, {action(u"BtnTBDefault"_s), nullptr, action(u"BtnHelp2"_s), nullptr,
                            action(u"BtnAbout"_s)});
    m_toolBar->addAction(action(u"BtnHelp1"_s));

    // InstantPopup makes the Ask and log buttons only open their menus; MenuButtonPopup lets a
    // click trigger the action, while the arrow opens the menu.
    const auto popup = [this](const QString &name, QToolButton::ToolButtonPopupMode mode) {
        if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action(name))))
            button->setPopupMode(mode);
    };
    popup(u"BtnAsk"_s, QToolButton::InstantPopup);
    popup(u"BtnLogProt"_s, QToolButton::InstantPopup);
    popup(u"BtnLoad"_s, QToolButton::MenuButtonPopup);
    popup(u"TBXSubmenuItem1"_s, QToolButton::MenuButtonPopup);
    popup(u"BtnHelp1"_s, QToolButton::MenuButtonPopup);

    // Buttons: object name of the item, accessible name; a picture-less item shows its caption.
    for (QAction *a : m_toolBar->actions()) {
        // Separators and widget entries have no QToolButton or no object name and are skipped;
        // each button is named after its action plus "Button".
        auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(a));
        if (!button || a->objectName().isEmpty())
            continue;
        button->setObjectName(a->objectName() + u"Button"_s);
        button->setAccessibleName(a->property("accessibleName").toString());
        if (a->icon().isNull())
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // The button that opens what no longer fits into the toolbar.
    if (auto *more = m_toolBar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s)) {
        more->setToolTip(u"Mehr Schalter"_s);
        more->setAccessibleName(u"Mehr Schalter"_s);
    }
}

void MainWindow::createPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    m_pages->setAccessibleName(u"Seiten"_s);
    QFont bold = m_pages->tabBar()->font();
    bold.setBold(true);
    // Only the tab bar gets the bold font, so the pages keep the window's regular 8-point font.
    m_pages->tabBar()->setFont(bold);

    m_syncPage = createSyncPage();
    m_protocolPage = createProtocolPage();
    m_manualPage = createManualPage();
    m_pages->addTab(m_syncPage, u"Synchronisation"_s);
    m_pages->addTab(m_protocolPage, u"Protokoll"_s);
    m_pages->addTab(m_manualPage, u"Manuelle Auswahl"_s);
    // The manual page starts hidden; showManualTab shows it once a test run leaves rows in the
    // to-do list.
    m_pages->setTabVisible(m_pages->indexOf(m_manualPage), false);
    m_pages->setCurrentWidget(m_syncPage);
    // Each tab change runs the page rules, which decide which toolbar buttons are visible and
    // enabled.
    connect(m_pages, &QTabWidget::currentChanged, this, &MainWindow::PageControl1Change);
    setCentralWidget(m_pages);
}

QWidget *MainWindow::createSyncPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"tsSync"_s);
    page->setAccessibleName(u"Synchronisation"_s);
    m_panel = new OptionsPanel(page);
    m_panel->setObjectName(u"Panel5"_s);
    // The panel's request for version settings opens the versions dialog with the options
    // currently in `m_options`.
    connect(m_panel, &OptionsPanel::versionsRequested, this, &MainWindow::BtnVersionsClick);

    m_paneSplitter = new CentringSplitter(Qt::Horizontal, page);
    m_paneSplitter->setObjectName(u"PTSplitter1"_s);
    m_paneSplitter->setAccessibleName(u"Ordnerbereiche"_s);
    m_paneSplitter->setChildrenCollapsible(false);
    m_paneSplitter->setToolTip(u"Doppelklick setzt Splitbar auf Mittelstellung."_s);
    // `m_panes[0]` is the left pane and `m_panes[1]` the right. Code elsewhere indexes with
    // `size_t(side)`, which needs Side::Left to be 0 and Side::Right to be 1.
    m_panes[0] = new SyncPane(m_fs, SyncPane::Side::Left, m_paneSplitter);
    m_panes[1] = new SyncPane(m_fs, SyncPane::Side::Right, m_paneSplitter);
    for (Side side : {Side::Left, Side::Right}) {
        SyncPane *p = pane(side);
        // A pane whose folder changed shows its path and, with Ctrl held, may make the other pane
        // follow.
        connect(p, &SyncPane::folderChanged, this, [this, side] { PTShellListXFolderChanged(side); });
        connect(p, &SyncPane::listFocusChanged, this, [this, side](bool focused) {
            // `m_focusedList` holds the side as an int while its list has the focus, and -1 when
            // neither list has it.
            m_focusedList = focused ? int(side) : -1;
        });
        // The menu acts on the side it opened on, whatever has the focus afterwards.
        connect(p, &SyncPane::listMenuRequested, this, [this, p, side](const QPoint &pos) {
            m_focusedList = int(side);
            m_listMenu->popupFor(p, pos);
        });
        connect(p, &SyncPane::propertiesRequested, this, [this, p] { FolderProperties::show(m_fs, p->folder(), this); });
    }
    // One context menu serves both panes; popupFor receives the pane it acts on, and its
    // properties request passes that pane back.
    m_listMenu = new PaneMenu(this);
    connect(m_listMenu, &PaneMenu::propertiesRequested, this,
            [this](SyncPane *p) { FolderProperties::show(m_fs, p->folder(), this); });

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    layout->addWidget(m_panel);
    // Stretch factor 1 gives the pane splitter all the height the options panel leaves.
    layout->addWidget(m_paneSplitter, 1);

    // Splitters: double click centres; Ctrl while dragging one side moves the other too.
    connect(m_paneSplitter, &CentringSplitter::handleDoubleClicked, m_paneSplitter, &CentringSplitter::centre);
    // For side 0 the other pane is 1 and for side 1 it is 0. With Ctrl held, dragging one inner
    // splitter sets the other one to the same position.
    for (int side = 0; side < 2; ++side) {
        CentringSplitter *own = m_panes[size_t(side)]->splitter();
        CentringSplitter *other = m_panes[size_t(1 - side)]->splitter();
        connect(own, &CentringSplitter::handleDoubleClicked, own, &CentringSplitter::centre);
        connect(own, &QSplitter::splitterMoved, this, [other](int pos) {
            if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
                other->setPosition(pos);
        });
    }
    // What the user drags wins over stored positions still waiting for the final size.
    for (CentringSplitter *splitter : {m_paneSplitter, m_panes[0]->splitter(), m_panes[1]->splitter()})
        connect(splitter, &QSplitter::splitterMoved, this, [this] { m_pendingPositions.reset(); });
    // When the splitter between the panes moves, the header layouts are activated and both path
    // boxes are shown again to fit their new widths.
    connect(m_paneSplitter, &QSplitter::splitterMoved, this, [this] {
        layoutPaneHeaders();
        // A pane's width changed: its path box shortens anew, with the same Ctrl test.
        PTShellListXFolderChanged(Side::Left);
        PTShellListXFolderChanged(Side::Right);
    });
    return page;
}

QWidget *MainWindow::createProtocolPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"tsProt"_s);
    page->setAccessibleName(u"Protokoll"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(headerBar(u"Panel4"_s, u"VxLabel2"_s,
                                u"Ergebnisprotokoll der jeweils letzten Synchronisation bzw. des Testlaufes:"_s, page));
    // The view shows `m_protocol`, whose packed mode the constructor set.
    m_protocolView = new ProtocolView(m_protocol, page);
    m_protocolView->setObjectName(u"VxRichEdit1"_s);
    layout->addWidget(m_protocolView, 1);
    return page;
}

QWidget *MainWindow::createManualPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"tsManuell"_s);
    page->setAccessibleName(u"Manuelle Auswahl"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(headerBar(u"Panel1"_s, u"VxLabel3"_s, u"Ergebnis des jeweils letzten Testlaufes:"_s, page));
    // The manual view shows `m_toDoList`; its check changes re-evaluate the manual run button
    // through the connection in the constructor.
    m_manualView = new ManualSelectionView(m_toDoList, page);
    m_manualView->setObjectName(u"vlToDo"_s);
    m_manualView->setAccessibleName(u"Manuelle Auswahl"_s);
    layout->addWidget(m_manualView, 1);
    return page;
}

void MainWindow::createStatusBar()
{
    m_statusBar = new VxStatusBar(this);
    m_statusBar->setObjectName(u"StatusBar1"_s);
    m_statusBar->setAccessibleName(u"Statusleiste"_s);
    setStatusBar(m_statusBar);
    // Panels by index: 0 is the current item or a hint text, 1 the per-file progress, 2 to 4 the
    // three counters and 5 the elapsed time and bytes. All other code addresses panels by these
    // indexes.
    const QStringList names = {u"Panel0"_s, u"Panel4"_s, u"Panel1"_s, u"Panel2"_s, u"Panel3"_s, u"Panel5"_s};
    for (const QString &name : names)
        m_statusBar->addPanel(name);
    // The text panels use the palette's button colours, so they look like the window's buttons.
    const QColor face = palette().color(QPalette::Button);
    const QColor text = palette().color(QPalette::ButtonText);
    m_statusBar->setPanelColors(0, face, text);
    // Panel 0 has no fixed width; FormResize gives it whatever the other panels leave over.
    m_statusBar->setPanelShortensPath(0, true);
    m_statusBar->setPanelHint(0, u"Aktuelle Datei bzw. Ordner in Bearbeitung oder sonstiger Hinweistext"_s);
    m_statusBar->setPanelStyle(1, VxStatusBar::Style::Progress);
    m_statusBar->setPanelWidth(1, 50);
    m_statusBar->setProgressColors(1, QColor(0, 128, 128), face);
    m_statusBar->setPanelHint(1, u"Fortschrittsanzeige für jede einzelne Datei"_s);
    const struct
    {
        QColor colour;
        QString hint;
    } counters[] = {
        {QColor(0, 0, 128),
         u"Gesamtzahl der im letzten Schritt (Löschen/Synchronisieren) überprüften Ordner/Dateien"_s},
        {QColor(0, 128, 0), u"Anzahl der Ordner/Dateien. die erfolgreich synchronisiert bzw. gelöscht wurden"_s},
        {QColor(128, 0, 0),
         u"Anzahl der Ordner/Dateien, die nicht synchronisiert bzw. gelöscht wurden, weil ein Fehler auftrat"_s},
    };
    // i from 0 to 2 sets up panels 2 to 4 (checked, done, failed), each 80 pixels wide, centred,
    // with white text on its own colour.
    for (int i = 0; i < 3; ++i) {
        m_statusBar->setPanelWidth(2 + i, 80);
        m_statusBar->setPanelColors(2 + i, counters[i].colour, Qt::white);
        m_statusBar->setPanelAlignment(2 + i, Qt::AlignCenter);
        m_statusBar->setPanelHint(2 + i, counters[i].hint);
    }
    m_statusBar->setPanelWidth(5, 200);
    m_statusBar->setPanelColors(5, face, text);
    m_statusBar->setPanelHint(5, u"Abgelaufene Synchronisationszeit und Menge an übertragenen Bytes"_s);
}

// ---------------------------------------------------------------- helpers

QAction *MainWindow::action(const QString &name) const
{
    // Only direct children are searched: actions that addAction parented to the window. Entries
    // that menus create themselves, such as the recent files or the placeholder, are not found
    // here. An unknown name gives nullptr, and callers use the result at once, so every name used
    // must be created in createActions.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

QWidget *MainWindow::widgetFor(const QString &actionName) const
{
    // Returns the toolbar widget of the named action, or null when the action is not on the
    // toolbar.
    return m_toolBar->widgetForAction(action(actionName));
}

QAction *MainWindow::syncAction(SyncDirection direction) const
{
    return action(syncActionName(direction));
}

bool MainWindow::running() const
{
    // `m_engine.state()` is called through a non-const path, hence the cast. Any run mode other
    // than Idle counts as running.
    return const_cast<MainWindow *>(this)->m_engine.state().RunMode != RunState::Idle;
}

void MainWindow::readControls()
{
    // The panel writes its fields first, then the toolbar state overwrites the fields it owns.
    m_panel->fillOptions(m_options);
    m_options.Test = action(u"BtnTest"_s)->isChecked();
    m_options.NoProtokoll = action(u"BtnNoProt"_s)->isChecked();
    m_options.AutoProtokoll = action(u"BtnAutoProt"_s)->isChecked();
    m_options.AskLast = action(u"miAskLast"_s)->isChecked();
    m_options.AskFull = action(u"miAskFull"_s)->isChecked();
    // currentIndex() is -1 when nothing is selected; qMax turns that into 0, the first entry.
    m_options.AfterSyncAction = qMax(0, m_afterSync->currentIndex());
    // The exclusive group leaves exactly one log entry checked, so the loop sets the index once.
    for (QAction *a : std::as_const(m_logActions)) {
        if (a->isChecked())
            m_options.LogProtokoll = a->data().toInt();
    }
}

void MainWindow::applyToolbarOptions(const SyncOptions &o)
{
    action(u"BtnTest"_s)->setChecked(o.Test);
    action(u"BtnNoProt"_s)->setChecked(o.NoProtokoll);
    action(u"BtnAutoProt"_s)->setChecked(o.AutoProtokoll);
    // When a stored options set has both ask switches on, AskFull wins: miAskLast is checked only
    // without AskFull.
    action(u"miAskLast"_s)->setChecked(o.AskLast && !o.AskFull);
    action(u"miAskFull"_s)->setChecked(o.AskFull);
    // Checking one entry of the optional group unchecks the other by itself; these explicit
    // uncheckings cover a switch that is off while its entry is still checked.
    if (!o.AskLast)
        action(u"miAskLast"_s)->setChecked(false);
    if (!o.AskFull)
        action(u"miAskFull"_s)->setChecked(false);
    // An out-of-range index is clamped to 0..5, e.g. 9 selects the last entry and -2 the first;
    // the BtnLogProt button is then checked unless writing is off.
    const int log = qBound(0, o.LogProtokoll, int(m_logActions.size()) - 1);
    m_logActions[log]->setChecked(true);
    action(u"BtnLogProt"_s)->setChecked(log != 0);
    // The after-sync index is clamped to 0..4 in the same way.
    m_afterSync->setCurrentIndex(qBound(0, o.AfterSyncAction, int(AfterSyncItems.size()) - 1));
}

// ---------------------------------------------------------------- rules

void MainWindow::cbXXXClick()
{
    // During a run setControlsForRun owns the sync buttons' enabling, so the rules are not
    // applied.
    if (running())
        return;
    const bool onManual = m_pages->currentWidget() == m_manualPage;
    // The panel's rules run on every call, whatever the page, because they also update the panel
    // itself; they are told whether each pane has a selection.
    const OptionsPanel::SyncButtons buttons =
        m_panel->runEnablingRules(m_panes[0]->selectedCount() > 0, m_panes[1]->selectedCount() > 0);
    // On the manual page, with a run button recorded by the engine, only that button's enabling
    // counts, and it follows the to-do checks.
    if (onManual && m_engine.state().RunButton) {
        updateManualRunButton();
        return;
    }
    syncAction(SyncDirection::LeftToRight)->setEnabled(buttons.leftToRight);
    syncAction(SyncDirection::LeftToRightBack)->setEnabled(buttons.leftRightLeft);
    syncAction(SyncDirection::RightToLeft)->setEnabled(buttons.rightToLeft);
}

// Runs the same rules as a change of a checkbox or a selection.
void MainWindow::runEnablingRules()
{
    cbXXXClick();
}

void MainWindow::updateManualRunButton()
{
    // During a run the button is the stop button and stays enabled.
    if (running() || m_pages->currentWidget() != m_manualPage || !m_engine.state().RunButton)
        return;
    // The recorded run button is enabled exactly when at least one row of the to-do list is
    // checked.
    syncAction(*m_engine.state().RunButton)->setEnabled(m_toDoList.anyRowChecked());
}

void MainWindow::BtnTestClick()
{
    const bool test = m_options.Test;
    // The manual tab is visible only in test mode with at least one to-do row; hiding it while it
    // is current first switches to the sync page.
    showManualTab(test && m_toDoList.rowCount() > 0);
    // In test mode the after-sync choice and its label are disabled.
    m_afterSyncLabel->setEnabled(!test);
    m_afterSync->setEnabled(!test);
}

void MainWindow::BtnNoProtClick(bool checked)
{
    QAction *noProt = action(u"BtnNoProt"_s);
    if (checked) {
        // Switching the protocol off asks question 1051 first; any answer but Yes unchecks the
        // switch again and leaves the engine untouched.
        if (ask(MessageTable::text(1051), Buttons::YesNo) != Button::Yes) {
            noProt->setChecked(false);
            readControls();
            return;
        }
        readControls();
        // The protocol page is left when it is current, and the page rules run explicitly, since
        // setCurrentWidget emits no change when the page stays the same.
        m_engine.protocolSwitchChanged(true);
        if (m_pages->currentWidget() == m_protocolPage)
            m_pages->setCurrentWidget(m_syncPage);
        PageControl1Change();
    } else {
        readControls();
        m_engine.protocolSwitchChanged(false);
    }
    // During a run the protocol tab stays visible even when switched off; setControlsForRun hides
    // it once the run is idle.
    action(u"BtnAutoProt"_s)->setEnabled(!running() && !m_options.NoProtokoll);
    m_pages->setTabVisible(m_pages->indexOf(m_protocolPage), running() || !m_options.NoProtokoll);
}

void MainWindow::LstLogProtChange(int index)
{
    // The toolbar button shows whether writing to the file is on: checked for every index but 0.
    action(u"BtnLogProt"_s)->setChecked(index != 0);
    readControls();
}

void MainWindow::PageControl1Change()
{
    const QWidget *page = m_pages->currentWidget();
    const bool onSync = page == m_syncPage;
    const bool onManual = page == m_manualPage;
    const RunState &st = m_engine.state();
    for (auto direction : {SyncDirection::LeftToRight, SyncDirection::LeftToRightBack, SyncDirection::RightToLeft}) {
        const bool isRunButton = st.RunButton && *st.RunButton == direction;
        // A sync button is visible on the sync page; on the manual page only if it is the run
        // button; and during a run as the run button on any page. With RightToLeft as the run
        // button and the protocol page idle, none of the three is shown.
        syncAction(direction)->setVisible(onSync || (onManual && isRunButton) || (isRunButton && running()));
    }
    // The expert, test and file buttons appear only on the sync page.
    for (const QString &name : {u"BtnExpert"_s, u"BtnTest"_s, u"BtnLoad"_s, u"BtnSave"_s, u"BtnSaveAs"_s})
        action(name)->setVisible(onSync);
    // On the manual page with a run button the to-do rule decides; elsewhere the full enabling
    // rules run.
    if (!onManual || !st.RunButton)
        cbXXXClick();
    else
        updateManualRunButton();
    if (onManual)
        m_manualView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::applyPageRules()
{
    PageControl1Change();
}

void MainWindow::FormResize()
{
    layoutPaneHeaders();
    // With Ctrl held during a resize, the pane splitter and the left inner splitter are centred
    // again, and the right inner splitter copies the left one.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        m_paneSplitter->centre();
        m_panes[0]->splitter()->centre();
        m_panes[1]->splitter()->setPosition(m_panes[0]->splitter()->position());
    }
    // Panel 0 takes the window width minus all other panels: with 50 + 3 × 80 + 200 = 490 pixels
    // in the others, a 1000-pixel window leaves 510 for it; qMax keeps a narrow window from giving
    // a negative width.
    int others = 0;
    for (int i = 1; i < m_statusBar->panelCount(); ++i)
        others += m_statusBar->panelWidth(i);
    m_statusBar->setPanelWidth(0, qMax(0, width() - others));
    m_statusBar->update();
}

void MainWindow::layoutPaneHeaders()
{
    // The header layouts keep the counter at the right edge and the path box up to it.
    for (SyncPane *p : m_panes)
        p->header()->layout()->activate();
}

// ---------------------------------------------------------------- runs

void MainWindow::BtnSyncOrStopClick(SyncDirection direction)
{
    // readControls first, so the engine sees the controls exactly as they are at the click.
    readControls();
    m_engine.RunSync(direction);
    // The engine call may pump events, so closing, quitting, media changes or update results can
    // arrive during it; they are recorded and acted on once the call is over.
    finishCallIfIdle();
}

void MainWindow::finishCallIfIdle()
{
    // While an engine call is still active, a nested handler returns here and the outermost caller
    // does the work.
    if (m_engine.runCallActive())
        return;
    // An update result that arrived during the run is shown now that its call is over.
    QTimer::singleShot(0, m_updateCheck, &UpdateCheck::runEnded);
    if (m_pendingMedia) {
        const MediaMonitor::Change change = *m_pendingMedia;
        m_pendingMedia.reset();
        // The media changes merged while the call was active are handled as one change.
        QTimer::singleShot(0, this, [this, change] { HandleDeviceChange(change); });
    }
    // A quit wins over a pending close and skips closeEvent's preference writing, since closeEvent
    // accepts at once when a quit was requested.
    if (m_quitRequested) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    if (m_closeAfterRun) {
        // The flag is cleared before close(), so closeEvent starts from a clean state and does not
        // close again after the next run.
        m_closeAfterRun = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::BtnExitClick()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // After quitApplication the window closes without a question and without writing preferences.
    if (m_quitRequested) {
        event->accept();
        return;
    }
    if (running()) {
        // The stop question; the window goes only once the interrupted run has returned.
        if (m_engine.requestStop())
            m_closeAfterRun = true;
        event->ignore();
        return;
    }
    // No run is going, but the engine call has not returned: closing waits for finishCallIfIdle.
    if (m_engine.runCallActive()) {
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    // The update check is aborted before the preferences are written and the window goes.
    m_updateCheck->abort();
    writePreferences();
    event->accept();
}

// A closing window writes what it shows; a failed write is told, and the window
// closes all the same: staying open would trap the user.
void MainWindow::writePreferences()
{
    PreferencesFile file;
    // A file that was refused on reading (`m_refusedPreferences` set by readPreferences) is not
    // overwritten.
    if (!m_refusedPreferences.isEmpty())
        return; // left as it was found
    // A failed write shows message 1125 with the file's path.
    if (file.write(gatherPreferences()) == PreferencesFile::WriteResult::Failed)
        MessageBox::show(this, MessageTable::format(1125, {file.path()}), QMessageBox::Critical);
}

void MainWindow::setControlsForRun(ControlState state, SyncDirection runButton)
{
    // Every state other than Idle disables the controls; the same direction must be passed at the
    // start and at the end of a run, since its tooltip is saved and restored on that action.
    const bool idle = state == ControlState::Idle;
    for (const QString &name : {u"BtnExpert"_s, u"BtnTest"_s, u"BtnLoad"_s, u"BtnSaveAs"_s, u"BtnUpdate"_s,
                                u"TBXSubmenuItem1"_s, u"BtnStartSyn"_s})
        action(name)->setEnabled(idle);
    // Save also needs a settings file name, as in setSettingsFileName.
    action(u"BtnSave"_s)->setEnabled(idle && !m_settingsFileName.isEmpty());
    action(u"BtnAutoProt"_s)->setEnabled(idle && !m_options.NoProtokoll);
    // The panes stay usable for browsing; only the splitter between them is held.
    m_paneSplitter->handle(1)->setEnabled(idle);
    for (SyncPane *p : m_panes)
        p->setRunActive(!idle);
    m_panel->setEnabled(idle);
    m_initialSyn->setEnabled(idle);
    m_afterSyncLabel->setEnabled(idle);
    m_afterSync->setEnabled(idle);
    // The manual view's checks are locked during a run, so the selection the run works on cannot
    // change.
    m_manualView->setChecksLocked(!idle);

    QAction *runAction = syncAction(runButton);
    if (!idle) {
        // The run button's hint is saved and replaced with message 1002 for the duration of the
        // run.
        m_runButtonHint = runAction->toolTip();
        runAction->setToolTip(MessageTable::text(1002));
        // Only the run button stays enabled, and it is checked.
        for (auto d : {SyncDirection::LeftToRight, SyncDirection::LeftToRightBack, SyncDirection::RightToLeft})
            syncAction(d)->setEnabled(d == runButton);
        runAction->setChecked(true);
        return;
    }
    // An empty saved hint means nothing was replaced, so the tooltip is left alone.
    if (!m_runButtonHint.isEmpty()) {
        runAction->setToolTip(m_runButtonHint);
        m_runButtonHint.clear();
    }
    // All three sync buttons are enabled again; the enabling rules apply at the next check,
    // selection or page change.
    for (auto d : {SyncDirection::LeftToRight, SyncDirection::LeftToRightBack, SyncDirection::RightToLeft})
        syncAction(d)->setEnabled(true);
    // The protocol tab stayed for the run that switched the protocol off; now it goes.
    m_pages->setTabVisible(m_pages->indexOf(m_protocolPage), !m_options.NoProtokoll);
    // BtnTestClick re-evaluates the manual tab and the after-sync controls that the run had
    // disabled, and pending status texts are written at once.
    BtnTestClick();
    flushStatusTexts();
}

void MainWindow::setSyncButtonChecked(SyncDirection button, bool checked)
{
    // Sets only the check mark; nothing is triggered.
    syncAction(button)->setChecked(checked);
}

bool MainWindow::isManualPageShown() const
{
    return m_pages->currentWidget() == m_manualPage;
}

void MainWindow::showManualTab(bool shown)
{
    // The current page moves to the sync page before its tab is hidden, so a hidden page is never
    // current.
    const int index = m_pages->indexOf(m_manualPage);
    if (!shown && m_pages->currentWidget() == m_manualPage)
        m_pages->setCurrentWidget(m_syncPage);
    m_pages->setTabVisible(index, shown);
    // Fitting measures every row: once per new list, not at every call.
    if (shown && m_fitPending) {
        m_manualView->fitColumns();
        m_fitPending = false;
    }
}

void MainWindow::showProtocolPage()
{
    m_pages->setCurrentWidget(m_protocolPage);
}

// ---------------------------------------------------------------- status

void MainWindow::setStatusText(int panel, const QString &text)
{
    // Panels outside the range of `m_pendingTexts` are ignored.
    if (panel < 0 || panel >= int(m_pendingTexts.size()))
        return;
    m_pendingTexts[size_t(panel)] = text;
    // One bit per panel marks a pending text; a later write to the same panel only replaces the
    // text.
    m_pendingMask |= 1u << panel;
    // The text is shown at once before the first flush, after 50 ms, or outside a run. Otherwise
    // the timer is started for the rest, e.g. 35 ms after a flush it waits 15 ms, and writes in
    // between only update the pending texts.
    if (!m_statusClock.isValid() || m_statusClock.elapsed() >= StatusTextInterval || !running()) {
        flushStatusTexts();
    } else if (!m_statusTimer.isActive()) {
        m_statusTimer.start(int(StatusTextInterval - m_statusClock.elapsed()));
    }
}

QString MainWindow::statusText(int panel) const
{
    // A pending text wins over the one shown, so reading back right after a write gives the new
    // value.
    if (m_pendingMask & (1u << panel))
        return m_pendingTexts[size_t(panel)];
    return m_statusBar->panelText(panel);
}

void MainWindow::flushStatusTexts()
{
    // The timer is stopped so that a flush forced by setStatusText is not followed by a second,
    // empty one.
    m_statusTimer.stop();
    for (int i = 0; i < int(m_pendingTexts.size()); ++i) {
        if (m_pendingMask & (1u << i))
            m_statusBar->setPanelText(i, m_pendingTexts[size_t(i)]);
    }
    m_pendingMask = 0;
    // Restarting the clock starts the next 50 ms interval.
    m_statusClock.start();
}

void MainWindow::setFileProgress(int percent)
{
    m_statusBar->setProgressPosition(1, percent);
}

void MainWindow::setTaskbarProgress(TaskbarState state, int percent)
{
    switch (state) {
    // The percentage counts only in the Normal state; the other states send 0.
    case TaskbarState::None: m_taskbar->set(TaskbarProgress::State::None, 0); break;
    case TaskbarState::Indeterminate: m_taskbar->set(TaskbarProgress::State::Indeterminate, 0); break;
    case TaskbarState::Normal: m_taskbar->set(TaskbarProgress::State::Normal, percent); break;
    }
}

void MainWindow::startTimer()
{
    m_timer1.start();
}

void MainWindow::stopTimer()
{
    m_timer1.stop();
}

// ---------------------------------------------------------------- panes

QByteArray MainWindow::selectedFolder(Side side) const
{
    return m_panes[size_t(side)]->folder();
}

void MainWindow::setSelectedFolder(Side side, const QByteArray &path)
{
    SyncPane *p = m_panes[size_t(side)];
    // Setting the folder already shown does nothing, which avoids a reload and a folderChanged
    // round.
    if (p->folder() == path)
        return;
    // A path the pane does not accept is replaced by an empty one.
    if (!p->setFolder(path))
        p->setFolder({});
}

std::vector<FileListEntry> MainWindow::fileListEntries(Side side) const
{
    return m_panes[size_t(side)]->entries();
}

void MainWindow::refillFileList(Side side)
{
    m_panes[size_t(side)]->refill();
}

void MainWindow::applyExpertMode()
{
    const bool on = action(u"BtnExpert"_s)->isChecked();
    // Both panes get the same expert mode from the BtnExpert toolbar button.
    for (SyncPane *p : m_panes)
        p->setExpertMode(on);
}

void MainWindow::PTShellListXFolderChanged(Side side)
{
    pane(side)->showPath();
    // An automatic selection never starts another one: with Ctrl still held it would
    // bounce back.
    if (m_autoSelecting || !(QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
        return;
    const Side otherSide = side == Side::Left ? Side::Right : Side::Left;
    // FolderMatch returns an empty path when it finds no match, and then nothing changes.
    const QByteArray target = FolderMatch::find(m_fs, pane(side)->folder(), pane(otherSide)->folder());
    if (target.isEmpty())
        return;
    // setFolder emits folderChanged synchronously through a direct connection, which re-enters
    // this method for the other side; the flag makes that call return after showing the path.
    m_autoSelecting = true;
    pane(otherSide)->setFolder(target);
    m_autoSelecting = false;
}

QByteArray MainWindow::leftFolder() const
{
    return selectedFolder(Side::Left);
}

QByteArray MainWindow::rightFolder() const
{
    return selectedFolder(Side::Right);
}

void MainWindow::setLeftFolder(const QByteArray &path)
{
    setSelectedFolder(Side::Left, path);
}

void MainWindow::setRightFolder(const QByteArray &path)
{
    setSelectedFolder(Side::Right, path);
}

void MainWindow::setMissingLeftFolder(const QByteArray &path)
{
    // The missing folders are what HandleDeviceChange and the deferred missing-folders notice
    // check; empty means the side is not missing.
    m_missingLeft = path;
}

void MainWindow::setMissingRightFolder(const QByteArray &path)
{
    m_missingRight = path;
}

// ---------------------------------------------------------------- questions

SyncWindow::Button MainWindow::ask(const QString &text, Buttons buttons)
{
    // Modal question on this window; the answer is one of the given buttons.
    return MessageBox::ask(this, text, buttons);
}

void MainWindow::showMessage(const QString &text)
{
    MessageBox::show(this, text, QMessageBox::Information);
}

void MainWindow::beep()
{
    QApplication::beep();
}

void MainWindow::playDeletionSound(int deletionTotal, bool pauseFollows)
{
    m_soundEvents.playDeletionSound(m_sounds, deletionTotal, pauseFollows);
}

void MainWindow::playEndSound()
{
    const RunStatistics &stats = m_engine.statistics();
    // The end sound is told how many files were handled, synced plus failed; the sum is taken in
    // 64 bits.
    m_soundEvents.playEndSound(m_sounds, m_engine.state().BatchMode, qint64(stats.FilesSynced) + stats.FilesFailed);
}

void MainWindow::stopAllSounds()
{
    m_soundEvents.stopAll();
}

void MainWindow::setSoundPlayer(std::unique_ptr<SoundPlayer> player)
{
    // Sounds are stopped while the old player still exists, before move assignment destroys it and
    // the events get the new one.
    m_soundEvents.stopAll();
    m_player = std::move(player);
    m_soundEvents.setPlayer(m_player.get());
}

void MainWindow::stopSound()
{
    stopAllSounds();
}

bool MainWindow::shutdownSystem(int kind)
{
    return ShutdownSystem(kind);
}

void MainWindow::quitApplication()
{
    // Ends once the run's call has returned; no preferences are written.
    m_quitRequested = true;
    // Outside an engine call the quit is queued at once; inside one, finishCallIfIdle queues it.
    if (!m_engine.runCallActive())
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void MainWindow::processEvents()
{
    // Returns without pumping within 10 ms of the previous pump; the clock restarts only after a
    // pump.
    if (m_pumpClock.isValid() && m_pumpClock.elapsed() < PumpInterval)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumpClock.start();
}

// ---------------------------------------------------------------- settings files

void MainWindow::setOptions(const SyncOptions &options)
{
    // Panel first, then the toolbar, then readControls, so `m_options` matches what the controls
    // show.
    m_panel->setOptions(options);
    applyToolbarOptions(options);
    readControls();
}

QString MainWindow::settingsFileName() const
{
    return m_settingsFileName;
}

void MainWindow::setSettingsFileName(const QString &fileName)
{
    m_settingsFileName = fileName;
    // The engine's state keeps the same name, and Save is enabled only for a non-empty name
    // outside a run.
    m_engine.state().SettingsFileName = fileName;
    action(u"BtnSave"_s)->setEnabled(!fileName.isEmpty() && !running());
}

void MainWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void MainWindow::postDeferredNotice(int messageId, NoticeType type)
{
    // Shown once control is back in the event loop, never while the loader runs.
    // The dialog is kept so that a medium that brings the missing folders can close it.
    QTimer::singleShot(0, this, [this, messageId, type] {
        // Missing folders that a medium brought meanwhile: the warning would be stale.
        if (messageId == SettingsFile::MissingFolders && m_missingLeft.isEmpty() && m_missingRight.isEmpty())
            return;
        // The box is kept in `m_pendingNotice` as a QPointer; HandleDeviceChange closes it with
        // done() when a medium brings the folders, and the pointer turns null when the box is
        // deleted after exec.
        QPointer<QMessageBox> box = MessageBox::create(
            this, MessageTable::text(messageId), type == NoticeType::Error ? QMessageBox::Critical : QMessageBox::Warning);
        box->setWindowTitle(type == NoticeType::Error ? u"Fehler"_s : u"Warnung"_s);
        m_pendingNotice = box;
        box->exec();
        delete box;
        // The signal carries the message id once the box has closed.
        Q_EMIT deferredNoticeShown(messageId);
    });
}

void MainWindow::showWarning(const QString &text)
{
    MessageBox::show(this, text, QMessageBox::Warning);
}

void MainWindow::showFileError(const QString &text)
{
    MessageBox::show(this, text, QMessageBox::Critical);
}

// The open and save dialogs of settings files; empty when the user cancelled.
QString MainWindow::settingsFileDialog(const QString &title, const QString &name, bool save)
{
    QFileDialog dialog(this, title);
    dialog.setObjectName(name);
    // Qt's own dialog is used, so its object name applies and it behaves the same on every
    // platform.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({u"Einstellungsdateien (*.syn)"_s, u"Alle Dateien (*)"_s});
    // A typed name without an extension gets ".syn"; the dialog starts in the folder of the
    // current settings file when there is one.
    dialog.setDefaultSuffix(u"syn"_s);
    if (!m_settingsFileName.isEmpty())
        dialog.setDirectory(QFileInfo(m_settingsFileName).absolutePath());
    // A cancel or an empty selection gives an empty string, which callers take as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void MainWindow::BtnLoadClick()
{
    const QString name = settingsFileDialog(u"Einstellungsdatei öffnen"_s, u"OpenDialog1"_s, false);
    // The file enters the recent list only when loading succeeded.
    if (!name.isEmpty() && m_settingsFile.LoadSettingsFile(name, false, false, false))
        addRecentFile(name);
}

void MainWindow::BtnSaveClick()
{
    // Save is enabled only with a non-empty `m_settingsFileName`, see setSettingsFileName and
    // setControlsForRun.
    m_settingsFile.SaveSettingsFile(m_settingsFileName);
}

void MainWindow::BtnSaveAsClick()
{
    const QString name = settingsFileDialog(u"Einstellungen speichern unter"_s, u"SaveDialog1"_s, true);
    if (!name.isEmpty() && m_settingsFile.SaveSettingsFile(name))
        addRecentFile(name);
}

// ---------------------------------------------------------------- window

void MainWindow::BtnTBDefaultClick()
{
    // Removing and adding the toolbar docks it at the top even when it was floating or elsewhere,
    // and show() brings back a hidden toolbar; Ctrl+T does the same through handleWindowKey.
    removeToolBar(m_toolBar);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    insertToolBarBreak(m_toolBar);
    removeToolBarBreak(m_toolBar);
    m_toolBar->show();
}

void MainWindow::BtnAboutClick()
{
    AboutForm about(this);
    about.exec();
}

void MainWindow::BtnVersionsClick()
{
    // The dialog starts from the current version settings in `m_options`, and its settings are
    // written back to the panel whichever way it was closed.
    VersionsDialog dialog(m_fs, selectedFolder(Side::Left), selectedFolder(Side::Right),
                          {m_options.VersionsFolder, m_options.VersionsDays, m_options.VersionsRuns}, this);
    dialog.exec();
    const VersionsDialog::Settings chosen = dialog.settings();
    m_panel->setVersionSettings(chosen.folder, chosen.days, chosen.runs);
}

void MainWindow::TBXItem1Click()
{
    SoundForm form(m_sounds, this);
    // The sound choices change only when the dialog is accepted.
    if (form.exec() == QDialog::Accepted)
        m_sounds = form.choices();
}

void MainWindow::miScheduleClick()
{
    // A job that was never saved is saved first, through the usual dialog.
    if (m_settingsFileName.isEmpty())
        BtnSaveAsClick();
    // When the user cancelled Save As, there is still no file to schedule.
    if (m_settingsFileName.isEmpty())
        return;
    SystemctlRunner runner;
    // The schedule dialog receives the file name in the file system's byte encoding.
    ScheduleDialog dialog(QFile::encodeName(m_settingsFileName), runner, this);
    dialog.exec();
}

void MainWindow::BtnUpdateClick(bool interactive)
{
    // No update check starts during a run; a check started before may still deliver its result,
    // which finishCallIfIdle queues.
    if (running())
        return;
    m_updateCheck->start(interactive);
}

void MainWindow::startAutomaticUpdateCheck()
{
    // Once per interactive start, never in batch mode.
    if (action(u"miAutoUpdate"_s)->isChecked() && !m_engine.state().BatchMode)
        BtnUpdateClick(false);
}

void MainWindow::HelpContentsClick()
{
    const QString help = helpFile();
    // An empty path means no help file was found, and nothing opens.
    if (!help.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

QString MainWindow::helpFile() const
{
    return HelpFile::locate();
}

void MainWindow::bringToFront()
{
    // Minimised from maximised, some systems report the minimised state alone.
    Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    // `m_wasMaximised` is kept by changeEvent across minimising, so a window minimised from
    // maximised comes back maximised.
    if (m_wasMaximised)
        state |= Qt::WindowMaximized;
    setWindowState(state | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only for the first show event; later shows after minimising do not repeat it.
    if (!m_firstShown) {
        m_firstShown = true;
        FormShow();
    }
}

void MainWindow::FormShow()
{
    setWindowTitle(SettingsFile::BuildCaption(QString()));
    // Splitter defaults, the stored window values, options, placement, toolbar and
    // recent files, before the window is mapped.
    m_paneSplitter->centre();
    m_panes[0]->splitter()->centre();
    m_panes[1]->splitter()->setPosition(m_panes[0]->splitter()->position());
    readPreferences();
    ReadExplorerColours();
    // Once the window is visible and has its final size.
    QTimer::singleShot(0, this, [this] {
        // Without stored positions the splitters are centred again at the window's final size.
        if (!m_pendingPositions) {
            m_paneSplitter->centre();
            m_panes[0]->splitter()->centre();
            m_panes[1]->splitter()->setPosition(m_panes[0]->splitter()->position());
        }
        applyStoredSplitterPositions();
        scrollSelectedFoldersIntoView();
        // A normal window has its final size now; a maximised one may get it later.
        if (!(windowState() & Qt::WindowMaximized))
            m_pendingPositions.reset();
        // From now on resizeEvent may apply the pending positions.
        m_showStepsDone = true;
        // A refused preferences file is reported with message 1152; a read error as message 1119,
        // in which case the start settings file is not loaded and no automatic update check
        // starts.
        if (!m_refusedPreferences.isEmpty())
            MessageBox::show(this, MessageTable::format(1152, {m_refusedPreferences}), QMessageBox::Warning);
        if (!m_typeError.isEmpty())
            MessageBox::show(this, MessageTable::format(1119, {m_typeError}), QMessageBox::Critical);
        else
            loadStartSettingsFile();
        // The rules run after loading, in this order, so the toolbar, tabs and buttons match the
        // options the file set; LstLogProtChange syncs the log button with the loaded index.
        readControls();
        LstLogProtChange(m_options.LogProtokoll);
        applyExpertMode();
        cbXXXClick();
        BtnTestClick();
        PageControl1Change();
        action(u"BtnAutoProt"_s)->setEnabled(!m_options.NoProtokoll);
        m_pages->setTabVisible(m_pages->indexOf(m_protocolPage), !m_options.NoProtokoll);
        // The media monitor starts only now, so no device change arrives before the start file is
        // loaded.
        startMediaMonitor();
        if (m_typeError.isEmpty() && action(u"miAutoUpdate"_s)->isChecked())
            startAutomaticUpdateCheck();
    });
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The normal rectangle is tracked before FormResize recomputes panel widths.
    trackNormalGeometry();
    FormResize();
    // A maximised window may get its final size only now; a normal one has it.
    if (m_pendingPositions && m_showStepsDone) {
        if (windowState() & Qt::WindowMaximized) {
            applyStoredSplitterPositions();
            scrollSelectedFoldersIntoView();
        }
        else if (!(windowState() & Qt::WindowMinimized))
            m_pendingPositions.reset();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    // One event per key: the application sees it for each widget up the chain.
    auto *key = static_cast<QKeyEvent *>(event);
    // An auto-repeated key counts once, and only widgets are considered.
    if (key->isAutoRepeat() || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // Keys of dialogs and other windows pass untouched; only widgets of this window count, and
    // only while it is the active window.
    if (widget->window() != this || QApplication::activeWindow() != this)
        return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::KeyPress) {
        // A key is remembered on press, and on release it acts only if its press was seen here.
        m_keysDown.insert(key->key());
    } else if (m_keysDown.remove(key->key())) {
        // A release whose press came here too: the Escape that closed a box asks nothing.
        handleWindowKey(key->key(), key->modifiers());
    }
    // The filter never consumes a key; the event always goes on to its widget.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::handleWindowKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+T resets the toolbar.
    if (key == Qt::Key_T && (modifiers & Qt::ControlModifier)) {
        BtnTBDefaultClick();
    } else if (key == Qt::Key_Escape && (modifiers & Qt::ShiftModifier)) {
        if (!m_engine.state().BatchMode)
            stopAllSounds();
    } else if (key == Qt::Key_Escape) {
        if (running()) {
            // Plain Escape during a run asks the engine to stop, then does whatever waited for the
            // call's end.
            m_engine.requestStop();
            finishCallIfIdle();
        }
    }
}



// ---------------------------------------------------------------- preferences

namespace {

// The area names used in the preferences file. dockName gives "Dock1" for an area not listed, and
// dockArea gives the top area for an unknown name, including "+" for floating.
const QList<QPair<Qt::ToolBarArea, QString>> DockNames = {
    {Qt::TopToolBarArea, u"Dock1"_s},
    {Qt::RightToolBarArea, u"Dock2"_s},
    {Qt::LeftToolBarArea, u"Dock3"_s},
    {Qt::BottomToolBarArea, u"Dock4"_s},
};

QString dockName(Qt::ToolBarArea area)
{
    for (const auto &[a, name] : DockNames) {
        if (a == area)
            return name;
    }
    return u"Dock1"_s;
}

Qt::ToolBarArea dockArea(const QString &name)
{
    for (const auto &[a, n] : DockNames) {
        if (n == name)
            return a;
    }
    return Qt::TopToolBarArea;
}

// A path the preferences can hold as text; one that is not UTF-8 would come back as
// another path, so it is stored as "".
QString storablePath(const QByteArray &path)
{
    // A stateful decoder would keep an incomplete sequence at the end for more input
    // and drop it without an error.
    return QUtf8StringView(path).isValidUtf8() ? QString::fromUtf8(path) : QString();
}

} // namespace

void MainWindow::readPreferences()
{
    PreferencesFile file;
    Preferences preferences;
    // The read returns an error text that is empty on success; FormShow reports a non-empty one.
    m_typeError = file.read(preferences);
    // The path of a refused file is kept so that writePreferences leaves that file untouched.
    m_refusedPreferences = file.refused() ? file.path() : QString();
    // The full copy lets gatherPreferences write back fields the window does not show.
    m_stored = preferences;
    applyPreferences(preferences);
}

void MainWindow::applyPreferences(const Preferences &p)
{
    // Placement: the normal rectangle on a screen that exists now, then the state.
    QRect rect = m_normalGeometry.isValid() ? m_normalGeometry : geometry();
    if (p.Width)
        rect.setWidth(*p.Width);
    if (p.Height)
        rect.setHeight(*p.Height);
    if (p.Left)
        rect.moveLeft(*p.Left);
    if (p.Top)
        rect.moveTop(*p.Top);
    // The available areas of all screens, with the primary screen's index, are what
    // WindowPlacement fits the rectangle into, above the minimum size.
    QList<QRect> screens;
    int primary = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            primary = int(screens.size());
        screens << screen->availableGeometry();
    }
    rect = WindowPlacement::place(rect, screens, primary, minimumSize());
    // Without a stored position only the size is applied, and the window system places the window.
    if (p.Left || p.Top)
        setGeometry(rect);
    else
        resize(rect.size());
    m_normalGeometry = rect;
    // State 2 means maximised, as gatherPreferences writes it (1 minimised, 0 normal); a stored 1
    // does not minimise the window.
    if (p.State == 2) {
        m_wasMaximised = true;
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }

    // Panes: only folders that exist now.
    const auto applyPath = [this](Side side, const std::optional<QString> &path) {
        // An absent or empty path is skipped, and a folder that does not exist now leaves the pane
        // as it is.
        if (!path || path->isEmpty())
            return;
        const QByteArray bytes = QFile::encodeName(*path);
        if (m_fs.folderExists(bytes))
            setSelectedFolder(side, bytes);
    };
    applyPath(Side::Left, p.Path1);
    applyPath(Side::Right, p.Path2);

    // Options: a filter text sets its switch as typing would, a stored switch then decides.
    readControls();
    SyncOptions o = m_options;
    const auto filter = [](const std::optional<QString> &text, const std::optional<bool> &on, QString &textField,
                           bool &onField) {
        // A present text sets the text and turns its switch on exactly when the text is non-empty;
        // a stored switch then decides. For example "*.tmp" with no stored switch turns the filter
        // on, and with a stored false it stays off.
        if (text) {
            textField = *text;
            onField = !text->isEmpty();
        }
        if (on)
            onField = *on;
    };
    filter(p.FilterFile, p.FilterFileOn, o.FilterFile, o.FilterFileOn);
    filter(p.FilterFolder, p.FilterFolderOn, o.FilterFolder, o.FilterFolderOn);
    filter(p.NonfilterFile, p.NonfilterFileOn, o.NonfilterFile, o.NonfilterFileOn);
    filter(p.NonfilterFolder, p.NonfilterFolderOn, o.NonfilterFolder, o.NonfilterFolderOn);
    // Copies an optional value into the field only when it is present.
    const auto set = [](auto &field, const auto &value) {
        if (value)
            field = *value;
    };
    set(o.FilterFileAll, p.FilterFileAll);
    set(o.FilterFolderAll, p.FilterFolderAll);
    set(o.NonfilterFileAll, p.NonfilterFileAll);
    set(o.NonfilterFolderAll, p.NonfilterFolderAll);
    set(o.Files, p.Files);
    set(o.Overwrite, p.Overwrite);
    set(o.Folders, p.Folders);
    set(o.Selected, p.Selected);
    set(o.CopyAttributes, p.CopyAttributes);
    set(o.ResetArchive, p.ResetArchive);
    set(o.Test, p.Test);
    set(o.AutoProtokoll, p.AutoProtokoll);
    set(o.AttrFiA, p.AttrFiA);
    set(o.AttrFiR, p.AttrFiR);
    set(o.AttrFiH, p.AttrFiH);
    set(o.AttrFiS, p.AttrFiS);
    set(o.AttrFiC, p.AttrFiC);
    set(o.AttrFoA, p.AttrFoA);
    set(o.AttrFoR, p.AttrFoR);
    set(o.AttrFoH, p.AttrFoH);
    set(o.AttrFoS, p.AttrFoS);
    set(o.AttrFoC, p.AttrFoC);
    set(o.AttrFiAll, p.AllAttrFi);
    set(o.AttrFoAll, p.AllAttrFo);
    set(o.NoProtokoll, p.NoProtokoll);
    set(o.CreateFolders, p.CreateFolders);
    set(o.StopAfterDel, p.StopAfterDel);
    set(o.StopAfterDelEver, p.StopAfterDelEver);
    set(o.AskLast, p.AskLast);
    set(o.AskFull, p.AskFull);
    set(o.OneHour, p.OneHour);
    set(o.LogProtokoll, p.LogProtokoll);
    set(o.KeepVersions, p.KeepVersions);
    set(o.VersionsFolder, p.VersionsFolder);
    set(o.VersionsDays, p.VersionsDays);
    set(o.VersionsRuns, p.VersionsRuns);
    set(o.VerifyCopies, p.VerifyCopies);
    set(o.TwoWayMemory, p.TwoWayMemory);
    // Panel and toolbar receive the merged options; the other toolbar and menu entries follow
    // separately.
    m_panel->setOptions(o);
    applyToolbarOptions(o);
    if (p.Expertmode)
        action(u"BtnExpert"_s)->setChecked(*p.Expertmode);
    // Options true means the options panel is unfolded.
    if (p.Options)
        m_panel->setFolded(!*p.Options);
    if (p.InitialSYN)
        m_initialSyn->setText(*p.InitialSYN); // checks its box from the text
    if (p.InitialSYNOn)
        m_initialSyn->setChecked(*p.InitialSYNOn);
    if (p.AutoUpdate)
        action(u"miAutoUpdate"_s)->setChecked(*p.AutoUpdate);
    if (p.MediaCheck)
        action(u"miMediaCheck"_s)->setChecked(*p.MediaCheck);
    set(m_sounds.SndDel, p.SndDel);
    set(m_sounds.SndEnd, p.SndEnd);
    set(m_sounds.SndDelX, p.SndDelX);
    set(m_sounds.SndEndX, p.SndEndX);
    set(m_sounds.SndDelI, p.SndDelI);
    set(m_sounds.SndEndI, p.SndEndI);
    // normalise runs on the sound choices after the stored ones are applied; readControls then
    // refreshes `m_options` from the controls.
    m_sounds.normalise();
    readControls();

    // Splitters: QSplitter rescales sizes set before the final size, so later.
    if (p.Position1 || p.Position2 || p.Position3)
        m_pendingPositions = std::array<int, 3>{p.Position1.value_or(-1), p.Position2.value_or(-1),
                                                p.Position3.value_or(p.Position2.value_or(-1))};

    // Toolbar: Qt's own state restores it; a floating one on no screen docks at the top.
    if (p.toolbar.QtState) {
        // Qt's saved state restores dock area and placement. Without it, the stored dock name is
        // used, unless it is "+", which leaves the toolbar where it is.
        restoreState(*p.toolbar.QtState);
    } else if (p.toolbar.DockedTo && *p.toolbar.DockedTo != u"+"_s) {
        addToolBar(dockArea(*p.toolbar.DockedTo), m_toolBar);
    }
    if (p.toolbar.Visible)
        m_toolBar->setVisible(*p.toolbar.Visible);
    // A floating toolbar whose geometry meets no available screen area is docked at the top and
    // shown.
    if (m_toolBar->isFloating()) {
        bool onScreen = false;
        for (const QRect &screen : std::as_const(screens))
            onScreen = onScreen || screen.intersects(m_toolBar->geometry());
        if (!onScreen) {
            addToolBar(Qt::TopToolBarArea, m_toolBar);
            m_toolBar->show();
        }
    }

    // The recent list is replaced by the stored entries and the load menu rebuilt.
    m_recentFiles.setEntries(p.recentFiles);
    rebuildRecentMenu();
}

void MainWindow::applyStoredSplitterPositions()
{
    if (!m_pendingPositions)
        return;
    const std::array<int, 3> &stored = *m_pendingPositions;
    if (stored[0] >= 0)
        m_paneSplitter->setPosition(stored[0]);
    if (stored[1] >= 0)
        m_panes[0]->splitter()->setPosition(stored[1]);
    // The right inner splitter follows the left one when its own position is -1.
    m_panes[1]->splitter()->setPosition(stored[2] >= 0 ? stored[2] : m_panes[0]->splitter()->position());
    layoutPaneHeaders();
}

void MainWindow::scrollSelectedFoldersIntoView()
{
    // The trees' heights change with the splitters: where the stored folders were
    // selected they may now lie below the visible part.
    for (SyncPane *p : m_panes)
        p->tree()->scrollTo(p->tree()->currentIndex());
}

Preferences MainWindow::gatherPreferences() const
{
    // What the window does not show (yet) goes back as it was read.
    Preferences p = m_stored;
    // `o` starts from `m_options` and the panel refreshes its fields, so the options reflect the
    // controls at closing time.
    SyncOptions o = m_options;
    m_panel->fillOptions(o);
    // A folder path that is not valid UTF-8 is stored as an empty string.
    p.Path1 = storablePath(m_panes[0]->folder());
    p.Path2 = storablePath(m_panes[1]->folder());
    p.FilterFile = o.FilterFile;
    p.FilterFolder = o.FilterFolder;
    p.NonfilterFile = o.NonfilterFile;
    p.NonfilterFolder = o.NonfilterFolder;
    p.FilterFileOn = o.FilterFileOn;
    p.FilterFolderOn = o.FilterFolderOn;
    p.NonfilterFileOn = o.NonfilterFileOn;
    p.NonfilterFolderOn = o.NonfilterFolderOn;
    p.FilterFileAll = o.FilterFileAll;
    p.FilterFolderAll = o.FilterFolderAll;
    p.NonfilterFileAll = o.NonfilterFileAll;
    p.NonfilterFolderAll = o.NonfilterFolderAll;
    // The current splitter positions are written, whatever was read.
    p.Position1 = m_paneSplitter->position();
    p.Position2 = m_panes[0]->splitter()->position();
    p.Position3 = m_panes[1]->splitter()->position();
    p.Files = o.Files;
    p.Overwrite = o.Overwrite;
    p.Folders = o.Folders;
    p.Selected = o.Selected;
    p.CopyAttributes = o.CopyAttributes;
    p.ResetArchive = o.ResetArchive;
    // Toolbar and menu switches are read from their actions directly.
    p.Expertmode = action(u"BtnExpert"_s)->isChecked();
    p.Test = action(u"BtnTest"_s)->isChecked();
    p.AutoProtokoll = action(u"BtnAutoProt"_s)->isChecked();
    p.Options = !m_panel->isFolded();
    p.AttrFiA = o.AttrFiA;
    p.AttrFiR = o.AttrFiR;
    p.AttrFiH = o.AttrFiH;
    p.AttrFiS = o.AttrFiS;
    p.AttrFiC = o.AttrFiC;
    p.AttrFoA = o.AttrFoA;
    p.AttrFoR = o.AttrFoR;
    p.AttrFoH = o.AttrFoH;
    p.AttrFoS = o.AttrFoS;
    p.AttrFoC = o.AttrFoC;
    p.AllAttrFi = o.AttrFiAll;
    p.AllAttrFo = o.AttrFoAll;
    p.NoProtokoll = action(u"BtnNoProt"_s)->isChecked();
    p.CreateFolders = o.CreateFolders;
    p.InitialSYNOn = m_initialSyn->isChecked();
    p.InitialSYN = m_initialSyn->text();
    p.AutoUpdate = action(u"miAutoUpdate"_s)->isChecked();
    p.StopAfterDel = o.StopAfterDel;
    p.StopAfterDelEver = o.StopAfterDelEver;
    p.AskLast = action(u"miAskLast"_s)->isChecked();
    p.AskFull = action(u"miAskFull"_s)->isChecked();
    p.OneHour = o.OneHour;
    p.LogProtokoll = o.LogProtokoll;
    p.MediaCheck = action(u"miMediaCheck"_s)->isChecked();
    p.KeepVersions = o.KeepVersions;
    p.VersionsFolder = o.VersionsFolder;
    p.VersionsDays = o.VersionsDays;
    p.VersionsRuns = o.VersionsRuns;
    p.VerifyCopies = o.VerifyCopies;
    p.TwoWayMemory = o.TwoWayMemory;
    p.SndDel = m_sounds.SndDel;
    p.SndEnd = m_sounds.SndEnd;
    p.SndDelX = m_sounds.SndDelX;
    p.SndEndX = m_sounds.SndEndX;
    p.SndDelI = m_sounds.SndDelI;
    p.SndEndI = m_sounds.SndEndI;

    // The tracked normal rectangle is written even when the window is maximised or minimised.
    const QRect normal = m_normalGeometry.isValid() ? m_normalGeometry : geometry();
    p.Left = normal.left();
    p.Top = normal.top();
    p.Width = normal.width();
    p.Height = normal.height();
    const Qt::WindowStates state = windowState();
    // Minimised gives 1, maximised 2, otherwise 0; applyPreferences acts only on 2.
    p.State = (state & Qt::WindowMinimized) ? 1 : (state & Qt::WindowMaximized) ? 2 : 0;

    const Qt::ToolBarArea area = toolBarArea(m_toolBar);
    p.toolbar.Visible = !m_toolBar->isHidden();
    // "+" marks a floating toolbar; LastDock always gets the area name, and DockRow is always 0.
    p.toolbar.DockedTo = m_toolBar->isFloating() ? u"+"_s : dockName(area);
    p.toolbar.LastDock = dockName(area);
    p.toolbar.DockRow = 0;
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    // The dock position is the x coordinate on a horizontal dock and the y coordinate on a
    // vertical one, and 0 when floating.
    p.toolbar.DockPos = m_toolBar->isFloating() ? 0 : (horizontal ? m_toolBar->x() : m_toolBar->y());
    // The float coordinates are updated only while floating; otherwise the stored ones are kept,
    // or 0.
    p.toolbar.FloatLeft = m_toolBar->isFloating() ? m_toolBar->x() : p.toolbar.FloatLeft.value_or(0);
    p.toolbar.FloatTop = m_toolBar->isFloating() ? m_toolBar->y() : p.toolbar.FloatTop.value_or(0);
    // Qt's own state is also written, and applyPreferences prefers it over the dock fields.
    p.toolbar.QtState = saveState();
    p.recentFiles = m_recentFiles.entries();
    return p;
}

void MainWindow::trackNormalGeometry()
{
    // Minimised, the state may no longer say "maximised" and normalGeometry() may be
    // the maximised rectangle: the copy taken before stays.
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    // Maximised or full screen, Qt's normalGeometry holds the rectangle to come back to, if it has
    // one.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (normalGeometry().isValid())
            m_normalGeometry = normalGeometry();
        return;
    }
    // A normal window's own geometry is its normal rectangle.
    m_normalGeometry = geometry();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Every move updates the normal rectangle that gatherPreferences writes.
    trackNormalGeometry();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = windowState();
    // Maximised sets the flag, a normal state clears it, and a minimised state leaves it as it
    // was.
    if (state & Qt::WindowMaximized)
        m_wasMaximised = true;
    else if (!(state & Qt::WindowMinimized))
        m_wasMaximised = false;
    trackNormalGeometry();
}

bool MainWindow::event(QEvent *event)
{
    // A palette or theme change refreshes the pane lists.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)
        ReadExplorerColours();
    return QMainWindow::event(event);
}

void MainWindow::ReadExplorerColours()
{
    // No system source for the colours of compressed and encrypted files on Linux:
    // the defaults stay, and both lists are filled again.
    for (SyncPane *p : m_panes)
        p->refill();
}

// ---------------------------------------------------------------- recent files, start file

void MainWindow::addRecentFile(const QString &fileName)
{
    // The working directory is passed along with the name.
    m_recentFiles.add(fileName, QDir::currentPath());
    rebuildRecentMenu();
}

void MainWindow::rebuildRecentMenu()
{
    // Recent entries carry the "recentIndex" property and are removed before the list is rebuilt;
    // deleteLater leaves time for an entry whose triggered signal is still being handled.
    for (QAction *a : m_loadMenu->actions()) {
        if (a->property("recentIndex").isValid()) {
            m_loadMenu->removeAction(a);
            a->deleteLater();
        }
    }
    const QStringList entries = m_recentFiles.entries();
    if (QAction *none = m_loadMenu->findChild<QAction *>(u"NoRecentFiles"_s))
        none->setVisible(entries.isEmpty());
    for (int i = 0; i < entries.size(); ++i) {
        // Entries are named TBXMRUListItem1 upwards, show the full path as tooltip and pass their
        // index to recentFilePicked.
        QAction *a = m_loadMenu->addAction(RecentFiles::caption(i, entries.at(i)));
        a->setObjectName(u"TBXMRUListItem%1"_s.arg(i + 1));
        a->setToolTip(entries.at(i));
        a->setProperty("recentIndex", i);
        connect(a, &QAction::triggered, this, [this, i] { recentFilePicked(i); });
    }
}

void MainWindow::recentFilePicked(int index)
{
    // An index that no longer fits the list is ignored.
    if (index < 0 || index >= m_recentFiles.size())
        return;
    // The picked entry moves to the top first, so the path is then the first entry.
    m_recentFiles.moveToTop(index);
    const QString path = m_recentFiles.entries().first();
    if (QFileInfo::exists(path)) {
        m_settingsFile.LoadSettingsFile(path, false, false, false);
    } else {
        // A file that no longer exists is reported with message 1054 and leaves the list.
        MessageBox::show(this, MessageTable::format(1054, {path}), QMessageBox::Warning);
        m_recentFiles.remove(path);
    }
    rebuildRecentMenu();
}

QString MainWindow::startFileName(const QString &text) const
{
    // Relative: the working directory first, then the program's folder; in neither,
    // the name as typed (the loader then names it in its message).
    if (text.isEmpty() || QFileInfo(text).isAbsolute())
        return text;
    // For example "jobs/a.syn" becomes "<working directory>/jobs/a.syn", cleaned, when that file
    // exists there; otherwise the program's folder is tried the same way.
    const QString inWorkingDir = QDir::current().absoluteFilePath(text);
    if (QFileInfo::exists(inWorkingDir))
        return QDir::cleanPath(inWorkingDir);
    const QString inProgramDir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(text);
    if (QFileInfo::exists(inProgramDir))
        return QDir::cleanPath(inProgramDir);
    return text;
}

void MainWindow::loadStartSettingsFile()
{
    // Nothing is loaded when the checkbox is off or the box is empty.
    if (!m_initialSyn->isChecked() || m_initialSyn->text().isEmpty())
        return;
    const QString name = startFileName(m_initialSyn->text());
    if (m_settingsFile.LoadSettingsFile(name, false, false, false))
        addRecentFile(name);
}

void MainWindow::ebInitialSynChange()
{
    // Any text checks the auto-load box, and clearing the box unchecks it.
    m_initialSyn->setChecked(!m_initialSyn->text().isEmpty());
}

void MainWindow::ebInitialSynButtonClick()
{
    QFileDialog dialog(this, u"Einstellungsdatei öffnen"_s);
    dialog.setObjectName(u"OpenDialog1"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({u"Einstellungsdateien (*.syn)"_s, u"Alle Dateien (*)"_s});
    // The dialog opens at the file currently named, resolved as the loader would resolve it.
    const QString current = startFileName(m_initialSyn->text());
    if (!current.isEmpty()) {
        dialog.setDirectory(QFileInfo(current).absolutePath());
        dialog.selectFile(QFileInfo(current).fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The chosen file goes into the box as an absolute path, which checks its box through
    // ebInitialSynChange.
    m_initialSyn->setText(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

void MainWindow::BtnStartSynClick()
{
    // With Ctrl the named start file is loaded at once, and only when it names an existing regular
    // file.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        const QString name = startFileName(m_initialSyn->text());
        if (name.isEmpty() || !QFileInfo(name).isFile())
            return;
        if (m_settingsFile.LoadSettingsFile(name, false, false, false))
            addRecentFile(name);
        return;
    }
    // Without Ctrl the current settings file, if it exists, becomes the start file.
    if (!m_settingsFileName.isEmpty() && QFileInfo::exists(m_settingsFileName))
        m_initialSyn->setText(m_settingsFileName);
}

// ---------------------------------------------------------------- media

void MainWindow::startMediaMonitor()
{
    // The monitor is created only once.
    if (m_mediaMonitor)
        return;
    // The mount watcher reads the process's mount table from "/proc/self/mountinfo".
    m_mountWatcher = new MountWatcher(u"/proc/self/mountinfo"_s, this);
    m_mediaMonitor = new MediaMonitor(*m_mountWatcher, this);
    connect(m_mediaMonitor, &MediaMonitor::mediaChanged, this, &MainWindow::HandleDeviceChange);
}

void MainWindow::HandleDeviceChange(MediaMonitor::Change change)
{
    // A reload between the passes of a run would change its options and panes:
    // the notice waits until the run's call has returned.
    if (m_engine.runCallActive()) {
        // During an engine call, changes are merged flag by flag, so an arrival and a removal both
        // survive until finishCallIfIdle replays them.
        MediaMonitor::Change pending = m_pendingMedia.value_or(MediaMonitor::Change());
        pending.arrival = pending.arrival || change.arrival;
        pending.localArrival = pending.localArrival || change.localArrival;
        pending.removal = pending.removal || change.removal;
        m_pendingMedia = pending;
        return;
    }
    if (!change.any())
        return;
    // Both trees and both lists follow first; a folder whose volume went gives way
    // to the root.
    for (SyncPane *p : m_panes) {
        // Both panes get the current mounts and refill before any reload is considered.
        p->setMounts(m_mountWatcher->mounts());
        p->refill();
    }
    // A reload needs the media check switched on, a loaded settings file and at least one missing
    // folder.
    if (!action(u"miMediaCheck"_s)->isChecked() || m_settingsFileName.isEmpty())
        return;
    if (m_missingLeft.isEmpty() && m_missingRight.isEmpty())
        return;
    if (!change.localArrival) // removals and network volumes only refresh
        return;
    // Counts the missing folders and those still missing; with both missing and one now present, 2
    // against 1 leads to a reload.
    int missing = 0;
    int stillMissing = 0;
    for (const QByteArray &folder : {m_missingLeft, m_missingRight}) {
        if (folder.isEmpty())
            continue;
        ++missing;
        if (!m_fs.folderExists(folder))
            ++stillMissing;
    }
    if (stillMissing == missing) // nothing has appeared for this settings file
        return;
    // The settings file is loaded again; the third argument is true only for this reload.
    m_settingsFile.LoadSettingsFile(m_settingsFileName, false, true, false);
    // A folder still missing keeps the deferred notice open.
    if (!m_missingLeft.isEmpty() || !m_missingRight.isEmpty())
        return;
    // Once both folders exist, the pending missing-folders notice is closed as accepted.
    if (m_pendingNotice)
        m_pendingNotice->done(QDialog::Accepted);
    m_pendingNotice = nullptr;
}
