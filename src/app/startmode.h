#pragma once

#include <QByteArray>

class CommandLine;

// Whether this start runs a settings file unattended, and with which files. Paths
// are bytes, as the command line gave them.
class StartMode
{
public:
    // `programFolder` is the folder of the executable, where "AutoBatch.syn" is
    // looked for when /S is not given.
    static StartMode decide(const CommandLine &commandLine, const QByteArray &programFolder);

    bool batch = false;
    QByteArray settingsFile;  // may name a file that does not exist
    QByteArray protocolFile;  // empty: no protocol file is written
};
