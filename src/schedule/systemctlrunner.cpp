/*
 * Runs systemctl --user synchronously with the given arguments, waiting up to TimeoutMs for it to
 * start and again for it to exit. Standard input is closed at once so the command cannot wait on
 * it. On a timeout the process is killed and ok stays false.
 */
#include "systemctlrunner.h"

#include <QProcess>

using namespace Qt::StringLiterals;

SystemctlRunner::Result SystemctlRunner::run(const QStringList &arguments)
{
    QProcess process;
    process.start(u"systemctl"_s, QStringList{u"--user"_s} + arguments);
    Result result;
    if (!process.waitForStarted(TimeoutMs)) {
        result.error = process.errorString();
        return result;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(TimeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.error = process.errorString();
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}
