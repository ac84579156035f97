#include "interactivestart.h"

#include "commandline.h"
#include "localfilesystem.h"
#include "lookahead.h"
#include "mainwindow.h"
#include "showwatch.h"
#include "singleinstance.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// Qt fell back to the offscreen platform because the display could not be reached;
// an offscreen platform named first on purpose (tests) shows the window.
bool displayUnreachable()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    return QGuiApplication::platformName() == "offscreen"_L1
        && !qEnvironmentVariable("QT_QPA_PLATFORM").startsWith("offscreen"_L1);
}

} // namespace

int InteractiveStart::run()
{
    if (displayUnreachable()) {
        QTextStream(stdout) << CommandLine::usageText();
        return 0;
    }

    // Qt's own texts (file dialogs, context menus) in German where installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::German), u"qtbase"_s, u"_"_s,
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    QGuiApplication::setDesktopFileName(u"ordovix"_s);

    LocalFileSystem fileSystem;
    MainWindow window(fileSystem);
    window.engine().context().threads = Lookahead::configuredThreads();
    window.engine().context().maxThreads = Lookahead::configuredMaxThreads();
    SingleInstance instance;
    QObject::connect(&instance, &SingleInstance::frontRequested, &window, &MainWindow::bringToFront);
    instance.listen();
    // From the moment the window has closed, a new start shows its own.
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &instance, &SingleInstance::close);
    window.show();
    const ShowWatch watch(&window, ShowWatch::configuredWait(), [](const QString &line) {
        QTextStream(stderr) << "ordovix: " << line << Qt::endl;
    });
    return QApplication::exec();
}
