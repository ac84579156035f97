#pragma once

#include "syncdirection.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

// The switches of one start. Only the first five arguments count; they are read from
// the last to the first, so where two set the same value the leftmost one wins.
// Unknown arguments are ignored without a message.
//
// Arguments are the bytes the kernel passed: file names that are not UTF-8 name
// their files exactly.
class CommandLine
{
public:
    // `arguments` without the program's own path; `workingDirectory` is the folder
    // relative /S and /P values are resolved against.
    static CommandLine parse(const QByteArrayList &arguments, const QByteArray &workingDirectory);

    QByteArray batchFile;    // /S<file>
    QByteArray protocolFile; // /P<file>
    bool driveDynamic = false;                       // /D
    SyncDirection direction = SyncDirection::LeftToRight; // /L, /R, /W
    int shutdownKind = 0;  // /A 1 (switch off), /N 2 (restart)

    // The usual options of a Linux program; they win over everything else.
    bool help = false;
    bool version = false;

    // Schedules and the disk watcher, as the first argument: "--schedule JOB WHEN...",
    // "--schedules", "--watch". They run without a display.
    enum class Tool { None, Schedule, Schedules, Watch };
    Tool tool = Tool::None;
    QByteArray scheduleJob;        // absolute, as /S values are
    QStringList scheduleArguments; // "daily", "03:00", ...

    // What --help and --version print.
    static QString usageText();
    static QString versionText();

    static constexpr int MaxArguments = 5;
    // A longer /S or /P value is cut to this many bytes.
    static constexpr int MaxValueLength = 999;

private:
    static QByteArray fileValue(const QByteArray &argument, const QByteArray &workingDirectory);
};
