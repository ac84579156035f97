/*
 * The constructor creates the subfolders of one temporary directory and an environment pointing at
 * them. start() launches a QProcess with that environment, and run() combines it with finish(),
 * which waits, kills on timeout and gathers the exit code and output into a Result. Tests may
 * change environment() before a start; the directory is removed with the runner.
 */
#pragma once
// Starts the real program as a child process in a private world: HOME, the XDG
// folders and the runtime folder (single-instance socket) inside one temporary
// directory, shutdown requests only written to a log there, and no display at all
// unless a test asks for the offscreen one.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class ProgramRunner
{
public:
    struct Result
    {
        // -1 also when the process crashed or was killed.
        int exitCode = -1;
        // False when the timeout elapsed and the process had to be killed.
        bool finished = false;
        QString out;
        QString err;
    };

    ProgramRunner()
    {
        const QString root = m_dir.path();
        for (const char *sub : {"home", "config", "data", "cache", "state", "run"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // Owner-only access on the runtime folder, as XDG_RUNTIME_DIR requires.
        QFile::setPermissions(path(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The run starts from the system environment, so PATH and similar variables stay; only the
        // names below are replaced or removed.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        m_env.insert(QStringLiteral("ORDOVIX_SHUTDOWN_LOG"), shutdownLog());
        // With these removed, the child has no display unless a test sets QT_QPA_PLATFORM again
        // through environment().
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ORDOVIX_KEEP_RUNNING"})
            m_env.remove(QString::fromLatin1(name));
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &relative = {}) const
    {
        // An empty argument gives the directory itself.
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }
    QString shutdownLog() const { return m_dir.filePath(QStringLiteral("shutdown.log")); }
    QString readShutdownLog() const
    {
        QFile file(shutdownLog());
        // An empty string means no log file, so no shutdown request was written.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QProcessEnvironment &environment() { return m_env; }

    // The program started with `arguments`, not yet waited for.
    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &workingDirectory = {},
                                    const QString &program = QStringLiteral(ORDOVIX_EXE)) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_env);
        // The default working directory is the temporary root, so relative paths land inside it.
        process->setWorkingDirectory(workingDirectory.isEmpty() ? path() : workingDirectory);
        process->start(program, arguments);
        return process;
    }

    // Runs the program to its end (at most `timeoutMs`).
    Result run(const QStringList &arguments, const QString &workingDirectory = {},
               const QString &program = QStringLiteral(ORDOVIX_EXE), int timeoutMs = 60000) const
    {
        std::unique_ptr<QProcess> process = start(arguments, workingDirectory, program);
        return finish(*process, timeoutMs);
    }

    static Result finish(QProcess &process, int timeoutMs = 60000)
    {
        Result result;
        result.finished = process.waitForFinished(timeoutMs);
        if (!result.finished) {
            // After the kill, the wait uses Qt's default limit so the process is reaped before its
            // output is read.
            process.kill();
            process.waitForFinished();
        }
        // An exit code counts only for a normal exit; a crash or kill gives -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};
