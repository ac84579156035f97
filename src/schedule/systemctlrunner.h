#pragma once

#include <QString>
#include <QStringList>

// Calls `systemctl --user` with an argument list, never through a shell. The program
// is looked up on PATH, so tests put a stand-in there that records its calls.
class SystemctlRunner
{
public:
    struct Result
    {
        bool ok = false;  // started and exited with 0
        QString output;   // standard output
        QString error;    // standard error, or why it did not start
    };

    virtual ~SystemctlRunner() = default;
    virtual Result run(const QStringList &arguments);

    static constexpr int TimeoutMs = 30000;
};
