#include "startmode.h"

#include "commandline.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

StartMode StartMode::decide(const CommandLine &commandLine, const QString &programFolder)
{
    StartMode mode;
    if (!commandLine.batchFile.isEmpty()) {
        mode.batch = true;
        mode.settingsFile = commandLine.batchFile;
        mode.protocolFile = commandLine.protocolFile;
        return mode;
    }
    const QDir folder(programFolder);
    const QString autoBatch = folder.filePath(u"AutoBatch.syn"_s);
    if (QFileInfo(autoBatch).isFile()) {
        mode.batch = true;
        mode.settingsFile = autoBatch;
        mode.protocolFile = commandLine.protocolFile.isEmpty() ? folder.filePath(u"AutoBatch.rtf"_s)
                                                               : commandLine.protocolFile;
    }
    return mode;
}
