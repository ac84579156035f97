#include "batchrun.h"
#include "commandline.h"
#include "displaycheck.h"
#include "interactivestart.h"
#include "messagetable.h"
#include "singleinstance.h"
#include "startmode.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <exception>
#include <memory>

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

    // The widget application (tray icon) only where a display is named, falling back
    // to no display when it cannot be reached; cron and ssh starts without one run
    // on the bare core application.
    std::unique_ptr<QCoreApplication> app;
    if (DisplayCheck::prepare())
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(u"Tarvel"_s);
    QCoreApplication::setApplicationName(MessageTable::text(1000));

    // A copy that shows its window takes over, whatever this start asked for.
    if (SingleInstance::askRunningCopyToFront())
        return 0;

    const StartMode mode = StartMode::decide(commandLine, QFile::encodeName(QCoreApplication::applicationDirPath()));
    if (mode.batch) {
        BatchRun(mode, commandLine).run();
        return 0;
    }
    return InteractiveStart::run();
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        start(argc, argv);
    } catch (const std::exception &error) {
        QTextStream(stderr) << "ordovix: " << QString::fromLocal8Bit(error.what()) << '\n';
    } catch (...) {
        QTextStream(stderr) << "ordovix: unbekannter Fehler\n";
    }
    return 0;
}
