#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>

// Folders kept open during a walk, so that an entry is looked up by its name inside
// its folder instead of by its whole path: on deep trees, walking the path again for
// every entry costs more than the look-up of the entry itself.
//
// A handle is trusted for a few milliseconds only; then its path is looked up once
// more, and a handle that no longer names the folder at that path (renamed, replaced,
// mounted over) is dropped. Off by default and closed when switched off, so that no
// folder stays open outside a walk (an open folder keeps its volume from being
// unmounted).
class FolderHandles
{
public:
    FolderHandles() = default;
    ~FolderHandles() { clear(); }
    FolderHandles(const FolderHandles &) = delete;
    FolderHandles &operator=(const FolderHandles &) = delete;

    // Switching off closes every handle.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }

    // The handle of `folder` (an absolute path), opened when there is none yet; -1
    // when switched off, for a relative path, or when the folder cannot be opened (the caller then uses the whole path, which
    // gives the error the path deserves).
    int handle(QByteArrayView folder);
    // Takes over `fd`, an open descriptor of `folder`; closes it at once when off.
    void adopt(QByteArrayView folder, int fd);
    void clear();

    static constexpr int Slots = 8;
    static constexpr qint64 TrustMilliseconds = 50;

private:
    struct Slot
    {
        QByteArray path;
        int fd = -1;
        quint64 lastUse = 0;
        qint64 checkedAt = 0;
    };

    Slot &freeSlot();
    bool stillNamesFolder(const Slot &slot) const;
    static void close(Slot &slot);
    // Milliseconds of a clock that only moves forward; coarse (a few ms), which is
    // plenty here and costs a fraction of a precise one.
    static qint64 now();

    std::array<Slot, Slots> m_slots;
    quint64 m_uses = 0;
    bool m_enabled = false;
};
