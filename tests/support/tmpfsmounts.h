#pragma once

#include <QByteArray>
#include <QList>

// Small tmpfs volumes and bind mounts for tests that need real mount points or a disk
// that fills up. Mounting needs root; callers skip their case when mount() fails.
// Every mount is detached again when the object goes, on every way out of the test.
class TmpfsMounts
{
public:
    TmpfsMounts() = default;
    TmpfsMounts(const TmpfsMounts &) = delete;
    TmpfsMounts &operator=(const TmpfsMounts &) = delete;
    ~TmpfsMounts();

    // Mounts a tmpfs of `size` (as mount's size= option, e.g. "1m") on `folder`,
    // creating the folder when missing.
    bool mount(const QByteArray &folder, const QByteArray &size = "1m");
    // Binds the existing folder `from` onto `folder` (created when missing): the same
    // file system, so the same device number, seen at a second place.
    bool bind(const QByteArray &from, const QByteArray &folder);
    // Fills the volume holding `folder` with a file named "filler" until nothing more
    // fits; false when the file cannot be made.
    static bool fill(const QByteArray &folder);
    // The errno of the last failed mount.
    int error() const { return m_error; }

private:
    QList<QByteArray> m_points;
    int m_error = 0;
};
