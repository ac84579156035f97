/*
 * Keeps the watched jobs as an INI array of byte paths and derives the autostart entry from
 * whether that list is empty. Every change goes load(), edit, save(), then the autostart step, so
 * the file always holds the whole list.
 */
#include "watchedjobs.h"

#include "autostartentry.h"

#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString WatchedJobs::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Tarvel/Ordovix-Watch.conf"_s;
}

QList<WatchedJobs::Job> WatchedJobs::load()
{
    QSettings settings(filePath(), QSettings::IniFormat);
    QList<Job> jobs;
    const int count = settings.beginReadArray(u"Jobs"_s);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        Job job{settings.value(u"Job"_s).toByteArray(), settings.value(u"Protocol"_s).toByteArray()};
        // Entries whose job is not an absolute path are dropped on load.
        if (job.job.startsWith('/'))
            jobs << job;
    }
    settings.endArray();
    return jobs;
}

bool WatchedJobs::save(const QList<Job> &jobs)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    // Removing the group first means a shorter list leaves no stale entries behind.
    settings.remove(u"Jobs"_s);
    settings.beginWriteArray(u"Jobs"_s, int(jobs.size()));
    for (int i = 0; i < jobs.size(); ++i) {
        settings.setArrayIndex(i);
        // Byte arrays keep names that are not UTF-8.
        settings.setValue(u"Job"_s, jobs.at(i).job);
        settings.setValue(u"Protocol"_s, jobs.at(i).protocol);
    }
    settings.endArray();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::optional<WatchedJobs::Job> WatchedJobs::find(const QByteArray &job)
{
    for (const Job &entry : load()) {
        if (entry.job == job)
            return entry;
    }
    return std::nullopt;
}

bool WatchedJobs::setWatched(const QByteArray &job, const QByteArray &protocol, bool on, const QByteArray &program,
                             QString *error)
{
    QList<Job> jobs = load();
    // Any existing entry for the job goes first, so switching on again updates the protocol
    // without making a duplicate, and the job moves to the end.
    jobs.removeIf([&](const Job &entry) { return entry.job == job; });
    if (on)
        jobs << Job{job, protocol};
    if (!save(jobs))
        return false;
    // A non-empty list installs the entry again on every call; only a list that ends empty removes
    // it. A failed save returns false without setting `error`.
    return jobs.isEmpty() ? AutostartEntry::remove() : AutostartEntry::install(program, error);
}
