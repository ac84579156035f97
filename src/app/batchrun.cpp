#include "batchrun.h"

#include "headlesswindow.h"
#include "localfilesystem.h"
#include "lookahead.h"
#include "memorysettingstarget.h"
#include "messagetable.h"
#include "settingsfile.h"
#include "shutdownsystem.h"
#include "syncengine.h"
#include "wholefile.h"

#include <QFile>
#include <QTextStream>

namespace {

constexpr int SettingsFileMissingMessage = 1211;
constexpr int MissingFoldersMessage = 1113;

} // namespace

BatchRun::BatchRun(const StartMode &mode, const CommandLine &commandLine)
    : m_mode(mode),
      m_commandLine(commandLine),
      m_fs(std::make_unique<LocalFileSystem>()),
      m_window(std::make_unique<HeadlessWindow>(*m_fs)),
      m_engine(std::make_unique<SyncEngine>(*m_window, *m_fs)),
      m_target(std::make_unique<MemorySettingsTarget>())
{
    RunState &state = m_engine->state();
    state.BatchMode = true;
    state.BatchProtocolFile = m_mode.protocolFile;
    m_target->setBatchProtocolFile(m_mode.protocolFile);
    m_window->setTimerHandler([this] { m_engine->Timer1Timer(); });
    // No one sees the status panels of a batch run.
    m_window->setShowsStatusTexts(false);
    m_engine->context().threads = Lookahead::configuredThreads();
    m_engine->context().maxThreads = Lookahead::configuredMaxThreads();
}

BatchRun::~BatchRun() = default;

void BatchRun::run()
{
    // A protocol file that is the settings file itself would replace the job by its
    // protocol: refused, the job is run all the same and stays as it is.
    if (!m_mode.protocolFile.isEmpty() && WholeFile::sameFile(m_mode.protocolFile, m_mode.settingsFile)) {
        m_fileError = MessageTable::format(ProtocolIsSettingsFileMessage, {QFile::decodeName(m_mode.protocolFile)});
        m_engine->state().BatchProtocolFile.clear();
        m_target->setBatchProtocolFile({});
    }
    // A file that is not there means no run and no protocol file, not an error.
    const QByteArray file = m_fs->canonicalPath(m_mode.settingsFile);
    if (!file.isEmpty() && !m_fs->folderExists(file))
        m_loaded = load();
    else
        m_loadFailure = MessageTable::format(SettingsFileMissingMessage, {QFile::decodeName(m_mode.settingsFile)});
    if (m_loaded)
        runSync();

    if (!m_fileError.isEmpty()) {
        // The protocol is lost: say so, and leave the machine running so that
        // someone can see it.
        QTextStream(stderr) << "ordovix: " << m_fileError << '\n';
        return;
    }
    if (m_commandLine.shutdownKind != 0) {
        m_shutdownRequested = true;
        ShutdownSystem(m_commandLine.shutdownKind);
    }
}

bool BatchRun::load()
{
    SettingsFile settings(*m_target, *m_fs);
    const bool ok = settings.LoadSettingsFile(m_mode.settingsFile, true, false, m_commandLine.driveDynamic);
    if (!m_target->fileErrors().isEmpty() && m_fileError.isEmpty())
        m_fileError = m_target->fileErrors().constLast();
    if (!ok) {
        const QList<ProtocolLine> &lines = m_target->protocol().lines();
        m_loadFailure = !lines.isEmpty() ? lines.constFirst().text : MessageTable::text(MissingFoldersMessage);
        return false;
    }
    m_window->options() = m_target->options();
    m_window->setSelectedFolder(SyncWindow::Side::Left, m_target->leftFolder());
    m_window->setSelectedFolder(SyncWindow::Side::Right, m_target->rightFolder());
    m_engine->state().SettingsFileName = m_target->settingsFileName();
    return true;
}

void BatchRun::runSync()
{
    // A click on the icon is a stop request: in batch mode it asks nothing more and
    // lets the file in copy finish.
    if (m_trayFactory)
        m_tray = m_trayFactory([this] { m_engine->RunSync(SyncDirection::LeftToRight, false); });
    if (m_tray)
        m_tray->showForRun();

    // Memory stays flat however many lines the run writes: the lines go to a spool
    // for the protocol file and the log file, or are dropped when neither is
    // written. Without a spool file they stay in memory, as the window keeps them.
    Protocol &protocol = m_window->protocol();
    if (m_engine->state().BatchProtocolFile.isEmpty() && m_window->options().LogProtokoll <= 0)
        protocol.setSettledLines(Protocol::Settled::Dropped);
    else
        protocol.setSettledLines(Protocol::Settled::Spooled);

    m_ran = true;
    m_engine->RunSync(m_commandLine.direction, m_commandLine.driveDynamic);
    if (!m_engine->batchProtocolSaveError().isEmpty() && m_fileError.isEmpty())
        m_fileError = m_engine->batchProtocolSaveError();

    if (m_tray)
        m_tray->hide();
}
