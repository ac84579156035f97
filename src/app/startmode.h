#pragma once

#include <QString>

class CommandLine;

// Whether this start runs a settings file unattended, and with which files.
class StartMode
{
public:
    // `programFolder` is the folder of the executable, where "AutoBatch.syn" is
    // looked for when /S is not given.
    static StartMode decide(const CommandLine &commandLine, const QString &programFolder);

    bool batch = false;
    QString settingsFile;  // may name a file that does not exist
    QString protocolFile;  // empty: no protocol file is written
};
