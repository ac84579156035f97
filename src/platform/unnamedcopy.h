#pragma once

#include "filesystem.h"

// A complete copy of a file written into an unnamed file (O_TMPFILE) in the target's
// folder, not linked under any name yet. Made on a worker thread ahead of the walk;
// FileSystem::linkUnnamedCopy gives it its name when the walk comes to it. Dropped
// unlinked, it vanishes with its descriptor: nothing of it was ever seen in the tree.
// Where the file system has no unnamed files (a share), it has a temporary name
// instead, which every walk passes over, and dropped it is removed.
class UnnamedCopy
{
public:
    UnnamedCopy() = default;
    UnnamedCopy(int fd, const FileSystem::Info &source) : m_fd(fd), m_source(source) {}
    // A copy under the temporary name `temp` in the open folder `folder` (both owned).
    UnnamedCopy(int fd, const FileSystem::Info &source, int folder, const QByteArray &temp)
        : m_fd(fd), m_source(source), m_folder(folder), m_temp(temp)
    {
    }
    ~UnnamedCopy();
    UnnamedCopy(UnnamedCopy &&other) noexcept;
    UnnamedCopy &operator=(UnnamedCopy &&other) noexcept;
    UnnamedCopy(const UnnamedCopy &) = delete;
    UnnamedCopy &operator=(const UnnamedCopy &) = delete;

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // What the open source told when the copy read it (as CopyDetails::sourceSeen).
    const FileSystem::Info &source() const { return m_source; }
    // Hands the descriptor over; the copy holds nothing afterwards (a temporary name
    // stays where it is: see releaseName).
    int release();

    bool isNamed() const { return m_folder >= 0; }
    int folder() const { return m_folder; }
    const QByteArray &temporaryName() const { return m_temp; }
    // The temporary name has gone (renamed to the target's): nothing to remove.
    void releaseName();

private:
    void drop();

    int m_fd = -1;
    FileSystem::Info m_source;
    int m_folder = -1;
    QByteArray m_temp;
};
