#include "interactivestart.h"

#include "commandline.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int InteractiveStart::run()
{
    SingleInstance instance;
    QObject::connect(&instance, &SingleInstance::frontRequested, [] {
        QTextStream(stderr) << "ordovix: erneuter Programmstart, Fenster nach vorn geholt\n"_L1;
    });
    const bool listening = instance.listen();

    QTextStream(stdout) << CommandLine::usageText();
    if (qEnvironmentVariableIsEmpty("ORDOVIX_KEEP_RUNNING"))
        return 0;
    if (listening)
        QTextStream(stderr) << "ordovix: bereit\n"_L1;
    QCoreApplication::exec();
    return 0;
}
