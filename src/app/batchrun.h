#pragma once

class CommandLine;
class StartMode;

// Runs one settings file unattended: no window, no question, no preferences.
class BatchRun
{
public:
    static void run(const StartMode &mode, const CommandLine &commandLine);
};
