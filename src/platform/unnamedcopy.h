#pragma once

#include "filesystem.h"

// A complete copy of a file written into an unnamed file (O_TMPFILE) in the target's
// folder, not linked under any name yet. Made on a worker thread ahead of the walk;
// FileSystem::linkUnnamedCopy gives it its name when the walk comes to it. Dropped
// unlinked, it vanishes with its descriptor: nothing of it was ever seen in the tree.
class UnnamedCopy
{
public:
    UnnamedCopy() = default;
    UnnamedCopy(int fd, const FileSystem::Info &source) : m_fd(fd), m_source(source) {}
    ~UnnamedCopy();
    UnnamedCopy(UnnamedCopy &&other) noexcept;
    UnnamedCopy &operator=(UnnamedCopy &&other) noexcept;
    UnnamedCopy(const UnnamedCopy &) = delete;
    UnnamedCopy &operator=(const UnnamedCopy &) = delete;

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // What the open source told when the copy read it (as CopyDetails::sourceSeen).
    const FileSystem::Info &source() const { return m_source; }
    // Hands the descriptor over; the copy holds nothing afterwards.
    int release();

private:
    int m_fd = -1;
    FileSystem::Info m_source;
};
