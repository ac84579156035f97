#pragma once

#include <QTextStream>

class CommandLine;

// `ordovix --schedule JOB WHEN...`, `--schedules` and `--watch`: schedules and the disk
// watcher from the command line, without a display. Returns the exit code.
class ScheduleCommand
{
public:
    static int run(const CommandLine &commandLine, QTextStream &out, QTextStream &err);

private:
    static int schedule(const CommandLine &commandLine, QTextStream &out, QTextStream &err);
    static int list(QTextStream &out);
    static int watch(QTextStream &err);
};
