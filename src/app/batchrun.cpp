#include "batchrun.h"

#include "commandline.h"
#include "shutdownsystem.h"
#include "startmode.h"

void BatchRun::run(const StartMode &mode, const CommandLine &commandLine)
{
    Q_UNUSED(mode);
    // The switch applies whether or not the file was found, loaded and run.
    if (commandLine.shutdownKind != 0)
        ShutdownSystem(commandLine.shutdownKind);
}
