#pragma once

#include "mounttable.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when the mount table changes. The kernel marks /proc/self/mountinfo with
// POLLPRI on every mount, unmount or remount, so one open file and a socket notifier
// on its exception condition are enough: no timer, no polling.
class MountWatcher : public QObject
{
    Q_OBJECT
public:
    explicit MountWatcher(const QString &mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                          QObject *parent = nullptr);
    ~MountWatcher() override;

    // The table as read at the last wake-up (or at construction).
    QList<MountTable::Mount> mounts() const { return m_mounts; }
    // False when the file could not be opened; the watcher then never signals.
    bool isWatching() const { return m_fd >= 0; }

    // Reads the file again and signals when its text changed. The notifier calls it;
    // tests with a plain file in place of mountinfo call it themselves.
    void recheck();

Q_SIGNALS:
    // The table differs from the last one read; mounts() has the new one.
    void changed();

private:
    QByteArray readAll() const;

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_text;
    QList<MountTable::Mount> m_mounts;
};
