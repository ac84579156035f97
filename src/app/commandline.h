#pragma once

#include "syncdirection.h"

#include <QString>
#include <QStringList>

// The switches of one start. Only the first five arguments count; they are read from
// the last to the first, so where two set the same value the leftmost one wins.
// Unknown arguments are ignored without a message.
class CommandLine
{
public:
    // `arguments` without the program's own path; `workingDirectory` is the folder
    // relative /S and /P values are resolved against.
    static CommandLine parse(const QStringList &arguments, const QString &workingDirectory);

    QString batchFile;     // /S<file>
    QString protocolFile;  // /P<file>
    bool driveDynamic = false;                       // /D
    SyncDirection direction = SyncDirection::LeftToRight; // /L, /R, /W
    int shutdownKind = 0;  // /A 1 (switch off), /N 2 (restart)

    // The usual options of a Linux program; they win over everything else.
    bool help = false;
    bool version = false;

    // What --help and --version print.
    static QString usageText();
    static QString versionText();

    static constexpr int MaxArguments = 5;
    static constexpr int MaxValueLength = 999;

private:
    static QString fileValue(const QString &argument, const QString &workingDirectory);
};
