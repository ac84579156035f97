#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <array>
#include <vector>

// Folders kept open during a walk, so that an entry is looked up by its name inside
// its folder instead of by its whole path: on deep trees, walking the path again for
// every entry costs more than the look-up of the entry itself.
//
// A handle is trusted for a few milliseconds only; then its path is looked up once
// more, and a handle that no longer names the folder at that path (renamed, replaced,
// mounted over) is dropped. Off by default and closed when switched off, so that no
// folder stays open outside a walk (an open folder keeps its volume from being
// unmounted).
//
// Roots: below a root, a folder is only ever opened inside its parent's handle and
// never through a link (a run often works as root in other users' trees, where a
// folder may be swapped for a link at any moment). The root itself is opened as
// named, once, and kept while it is a root. While roots are set, handles are kept
// as when switched on.
//
// Below a root the handles form a chain from the root down to the folder asked for
// last, as a depth-first walk goes: each level is opened once, inside the level
// above; going up closes the levels left. So the cost per level stays the same at
// any depth, also past PATH_MAX. At most ChainHandles levels of a chain stay open
// (the deepest ones); a level above them is opened again through ".." of the level
// below it when the walk comes back up, checked to be the same folder (else from the
// root down, never through a link).
class FolderHandles
{
public:
    FolderHandles() = default;
    ~FolderHandles() { setRoots({}); clear(); }
    FolderHandles(const FolderHandles &) = delete;
    FolderHandles &operator=(const FolderHandles &) = delete;

    // Switching off closes every handle but those of the roots.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }

    // Absolute folders; relative ones are ignored. Closes the old roots' handles.
    void setRoots(const QByteArrayList &roots);
    const QByteArrayList &roots() const { return m_rootPaths; }
    // True when `path` lies strictly below one of the roots.
    bool isBelowRoot(QByteArrayView path) const { return rootAbove(path) >= 0; }

    // The handle of `folder` (an absolute path), opened when there is none yet. -1
    // when switched off, for a relative path, or when the folder cannot be opened:
    // then `error` tells whether the caller may use the whole path instead (0), or
    // whether the look-up fails with that errno (a folder below a root that is
    // missing, or a link: ELOOP).
    int handle(QByteArrayView folder, int &error);
    int handle(QByteArrayView folder) { int error = 0; return handle(folder, error); }
    // Takes over `fd`, an open descriptor of `folder`; closes it at once when off.
    void adopt(QByteArrayView folder, int fd);
    // Closes the kept handles (those of the roots stay).
    void clear();

    static constexpr int Slots = 8;
    static constexpr int ChainHandles = 64;
    static constexpr qint64 TrustMilliseconds = 50;

    // Folders opened so far (each openat of a folder counts): a walk's cost.
    quint64 opens() const { return m_opens; }

private:
    struct Slot
    {
        QByteArray path;
        int fd = -1;
        quint64 lastUse = 0;
        qint64 checkedAt = 0;
    };
    // One level of a chain below a root: the folder up to `end` in the chain's path.
    struct Level
    {
        qsizetype end = 0;
        int fd = -1;       // -1 for a level above the ones kept open
        quint64 device = 0; // taken when the level is closed, to check it when reopened
        quint64 inode = 0;
    };
    struct Root
    {
        QByteArray path;
        int fd = -1;
        QByteArray chainPath;      // the deepest folder of the chain
        std::vector<Level> chain;  // below the root, top down
        size_t firstOpen = 0;      // levels above this one are closed
        qint64 checkedAt = 0;
    };

    bool active() const { return m_enabled || !m_roots.empty(); }
    // Indexes into m_roots; -1 when there is none. Above: the longest root that holds
    // the path strictly below it.
    int rootAt(QByteArrayView folder) const;
    int rootAbove(QByteArrayView path) const;
    int rootHandle(Root &root);
    int openBelow(Root &root, QByteArrayView folder, int &error);
    // The chain cut back to its first `keep` levels.
    void cutChain(Root &root, size_t keep);
    // The descriptor of level `i` of the chain, reopened when it was let go.
    int levelHandle(Root &root, size_t i, int &error);
    int openLevel(int parentFd, const QByteArray &name, int &error);
    void bound(Root &root);
    static void closeChain(Root &root);
    Slot &freeSlot();
    bool stillNamesFolder(const Slot &slot) const;
    static void close(Slot &slot);
    // Milliseconds of a clock that only moves forward; coarse (a few ms), which is
    // plenty here and costs a fraction of a precise one.
    static qint64 now();

    std::array<Slot, Slots> m_slots;
    std::vector<Root> m_roots;
    QByteArrayList m_rootPaths;
    quint64 m_uses = 0;
    quint64 m_opens = 0;
    bool m_enabled = false;
};
