#include "batchnotice.h"
#include "batchrun.h"
#include "commandline.h"
#include "displaycheck.h"
#include "guiloader.h"
#include "joblock.h"
#include "messagetable.h"
#include "noticechoice.h"
#include "schedulecommand.h"
#include "singleinstance.h"
#include "startmode.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

int start(int argc, char *argv[])
{
    // The bytes the kernel passed: a file name that is not UTF-8 still names its file.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments, QFile::encodeName(QDir::currentPath()));
    if (commandLine.help) {
        QTextStream(stdout) << CommandLine::usageText();
        return 0;
    }
    if (commandLine.version) {
        QTextStream(stdout) << CommandLine::versionText();
        return 0;
    }
    if (commandLine.tool != CommandLine::Tool::None) {
        // Schedules and the disk watcher never need a display or the window part.
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(u"Tarvel"_s);
        QCoreApplication::setApplicationName(MessageTable::text(1000));
        QTextStream out(stdout);
        QTextStream err(stderr);
        return ScheduleCommand::run(commandLine, out, err);
    }

    // The window part with its widget application (tray icon, window) only where a
    // display is named, falling back to no display when it cannot be reached; cron
    // and ssh starts without one run on the bare core application and never load
    // the widget, graphics or multimedia libraries. Declared first: the application
    // object outlives everything below.
    std::unique_ptr<GuiPart> gui;
    std::unique_ptr<QCoreApplication> app;
    if (DisplayCheck::prepare()) {
        QString error;
        gui = GuiLoader::open(argc, argv, error);
        if (!gui)
            QTextStream(stderr) << "ordovix: " << error << '\n';
    }
    if (!gui)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(u"Tarvel"_s);
    QCoreApplication::setApplicationName(MessageTable::text(1000));

    // A copy that shows its window takes over, whatever this start asked for.
    if (SingleInstance::askRunningCopyToFront())
        return 0;

    const StartMode mode = StartMode::decide(commandLine, QFile::encodeName(QCoreApplication::applicationDirPath()));
    if (mode.batch) {
        // A timer or an attached disk never runs a job that is running already.
        const bool unattended = BatchNotice::startedUnattended();
        std::optional<JobLock> lock;
        if (unattended)
            lock.emplace(mode.settingsFile);
        if (lock && !lock->tryLock()) {
            QTextStream(stderr) << "ordovix: " << MessageTable::format(1221, {QFile::decodeName(mode.settingsFile)})
                                << '\n';
            return 0;
        }
        BatchRun run(mode, commandLine);
        if (gui)
            run.setTrayFactory([&gui](std::function<void()> stopRun) { return gui->createTrayIcon(std::move(stopRun)); });
        run.run();
        // A run someone started by hand tells its end only where they asked for it.
        if (!unattended && !(gui && NoticeChoice::everyBatchRun()))
            return 0;
        lock.reset();
        RunNotifier notifier;
        if (notifier.send(BatchNotice::compose(run, mode.settingsFile, mode.protocolFile)) != 0) {
            bool ok = false;
            const int wait = qEnvironmentVariableIntValue("ORDOVIX_NOTIFY_WAIT_MS", &ok);
            notifier.waitForAnswer(ok ? wait : BatchNotice::AnswerWaitMs);
        }
        // The timer's service shows a failed run as failed.
        return !unattended || BatchNotice::succeeded(run) ? 0 : 1;
    }
    if (!gui) {
        // Without a display the start says how to call the program.
        QTextStream(stdout) << CommandLine::usageText();
        return 0;
    }
    gui->runInteractive();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        return start(argc, argv);
    } catch (const std::exception &error) {
        QTextStream(stderr) << "ordovix: " << QString::fromLocal8Bit(error.what()) << '\n';
    } catch (...) {
        QTextStream(stderr) << "ordovix: unbekannter Fehler\n";
    }
    return 0;
}
