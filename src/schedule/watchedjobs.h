#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The jobs that run when their disk is attached ("Beim Anschließen des Laufwerks
// starten"), with their protocol files, kept in $XDG_CONFIG_HOME/Tarvel/Ordovix-Watch.conf
// (paths as bytes). Switching the first one on installs the watcher's autostart entry,
// switching the last one off removes it.
class WatchedJobs
{
public:
    struct Job
    {
        QByteArray job;
        QByteArray protocol;
        bool operator==(const Job &) const = default;
    };

    static QString filePath();
    static QList<Job> load();
    static bool save(const QList<Job> &jobs);

    static std::optional<Job> find(const QByteArray &job);
    // Adds, updates or removes the job and keeps the autostart entry of
    // `ordovix --watch` (started as `program`) in step.
    static bool setWatched(const QByteArray &job, const QByteArray &protocol, bool on, const QByteArray &program,
                           QString *error = nullptr);
};
