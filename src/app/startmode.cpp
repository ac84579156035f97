/*
 * /S decides outright and keeps /P exactly as given, even when empty. Otherwise a regular file
 * AutoBatch.syn in the program folder starts a batch run, with its protocol in AutoBatch.rtf
 * beside it unless /P names another.
 */
#include "startmode.h"

#include "commandline.h"
#include "filesystem.h"

#include <QFileInfo>

StartMode StartMode::decide(const CommandLine &commandLine, const QByteArray &programFolder)
{
    StartMode mode;
    if (!commandLine.batchFile.isEmpty()) {
        mode.batch = true;
        mode.settingsFile = commandLine.batchFile;
        mode.protocolFile = commandLine.protocolFile;
        return mode;
    }
    const QByteArray autoBatch = FileSystem::joinPath(programFolder, "AutoBatch.syn");
    if (QFileInfo(QFile::decodeName(autoBatch)).isFile()) {
        mode.batch = true;
        mode.settingsFile = autoBatch;
        mode.protocolFile = commandLine.protocolFile.isEmpty() ? FileSystem::joinPath(programFolder, "AutoBatch.rtf")
                                                               : commandLine.protocolFile;
    }
    return mode;
}
