#pragma once

#include <QtGlobal>

#include <deque>

// Large copies made during a walk go to the disk as soon as each is complete, and
// leave the page cache once they lie well behind. A long copy to a slow disk then
// keeps little data waiting to be written (the machine stays responsive, the volume
// unmounts quickly afterwards), and it does not push out of the cache what was there,
// the source files still to be copied among them. Dropping only lets go of pages
// already written: no data is lost whatever state a file is in.
//
// Holds a second descriptor of each such copy until it is dropped; setActive(false)
// closes them all, so that no volume stays busy after the walk.
class WriteBehind
{
public:
    // Smaller copies are left to the kernel's own write-back.
    static constexpr qint64 MinSize = qint64(1) << 20;
    static constexpr qint64 DefaultLag = qint64(512) << 20;
    static constexpr int DefaultMaxHeld = 128;

    explicit WriteBehind(qint64 lag = DefaultLag, int maxHeld = DefaultMaxHeld);
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    void setActive(bool on);
    bool isActive() const { return m_active; }

    // A complete copy of `size` bytes open as `fd`, about to be closed: starts its
    // write-back and answers a second descriptor of it (-1: not one to follow). Give
    // that to keep() once the copy has its name, or close it when it failed.
    int take(int fd, qint64 size);
    // Follows the copy taken as `fd`; the oldest ones beyond the lag are dropped
    // from the cache and closed.
    void keep(int fd, qint64 size);

    int held() const { return int(m_held.size()); }
    qint64 heldBytes() const { return m_bytes; }

private:
    struct Held
    {
        int fd;
        qint64 size;
    };
    void drop(const Held &held);
    void closeAll();

    const qint64 m_lag;
    const int m_maxHeld;
    bool m_active = false;
    std::deque<Held> m_held;
    qint64 m_bytes = 0;
};
