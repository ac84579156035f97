#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

class QSocketNotifier;

// Watches folders for changes of their entries through inotify, by byte paths. A
// watch holds no descriptor of the folder, so a watched volume can still be unmounted
// (the kernel then drops the watch and reports the folder as gone).
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    bool isValid() const { return m_fd >= 0; }
    // Watches exactly these folders from now on; false when one could not be watched.
    bool setFolders(const QList<QByteArray> &folders);
    QList<QByteArray> folders() const { return m_byPath.keys(); }

Q_SIGNALS:
    // Something in the folder changed, or the folder itself went (moved, deleted,
    // unmounted).
    void folderChanged(const QByteArray &folder);
    // The kernel's queue overflowed: any watched folder may have changed.
    void overflowed();

private:
    void readEvents();
    bool add(const QByteArray &folder);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QByteArray, int> m_byPath;
    QHash<int, QByteArray> m_byWatch;
};
