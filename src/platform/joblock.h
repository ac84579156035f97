#pragma once

#include <QByteArray>
#include <QString>

// A lock per job (or per any name), held while a started run goes on, so that a timer
// and an attached disk never run the same job twice at once. An flock on a file in the
// user's runtime folder: the kernel drops it when the process ends, however it ends.
class JobLock
{
public:
    explicit JobLock(const QByteArray &key);
    ~JobLock();
    JobLock(const JobLock &) = delete;
    JobLock &operator=(const JobLock &) = delete;

    // Takes the lock without waiting; false when another holds it.
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    // Whether some process holds the lock of `key` now.
    static bool isHeld(const QByteArray &key);

    QString filePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
