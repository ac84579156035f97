#pragma once

#include "folderscanner.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads that look into the folders a walk will come to next (listing, and a
// statx of every entry on both sides), while the walk works on the folder before.
// The walk goes depth first in byte order, so the folders are looked into in that
// order: a folder's subfolders come right after it, before its next sibling. At most
// a bounded number of looks wait to be taken, so memory stays flat however large the
// tree.
//
// It only reads, and nothing the walk does depends on a thread's timing: a folder
// the walk reaches before a worker took it up is looked into by the walk's own
// thread; one it never enters (filtered, stopped) is dropped unread.
class Lookahead
{
public:
    // The number of threads looking at the file system, the walk's own included, from
    // the environment variable ORDOVIX_THREADS: 1 is the walk alone. Unset or not a
    // number: DefaultThreads. At most MaxThreads.
    static int configuredThreads();
    static constexpr int DefaultThreads = 3;
    static constexpr int MaxThreads = 16;
    // Looks made ahead and not taken yet, at most; items (entries) in them, at most.
    static constexpr int MaxAhead = 16;
    static constexpr qsizetype MaxAheadItems = 4096;

    Lookahead(std::unique_ptr<FolderScanner> scanner, int workers);
    ~Lookahead(); // lets the workers finish their current look and waits for them
    Lookahead(const Lookahead &) = delete;
    Lookahead &operator=(const Lookahead &) = delete;

    // The walk will enter `source` (walked into `target`) after the folders announced
    // before; its subfolders follow it.
    void announce(const QByteArray &source, const QByteArray &target);
    // The look into `source`, made ahead or now on this thread; null when the folder
    // was not announced (the caller then looks itself). Folders announced before it
    // and not taken are dropped: the walk passed them over.
    std::shared_ptr<const FolderScanner::Look> take(const QByteArray &source);

private:
    enum class State { Waiting, Looking, Done };
    struct Node
    {
        QByteArray source;
        QByteArray target;
        State state = State::Waiting;
        std::shared_ptr<FolderScanner::Look> look;
    };
    using Nodes = std::list<Node>;

    void work();
    // Stores a node's look and queues its subfolders (lock held).
    void finish(Nodes::iterator node, std::shared_ptr<FolderScanner::Look> look);
    // Adds the subfolders of a finished look right after its node (lock held).
    void addChildren(Nodes::iterator node);
    Nodes::iterator nextWaiting();
    bool roomAhead() const;

    std::unique_ptr<FolderScanner> m_scanner;
    std::mutex m_mutex;
    std::condition_variable m_wake; // workers: a node to look into, room, or the end
    std::condition_variable m_done; // the walk: a look finished
    Nodes m_nodes;
    int m_ahead = 0; // nodes Looking or Done
    qsizetype m_aheadItems = 0;
    std::atomic<bool> m_quit = false;
    std::vector<std::thread> m_workers;
};
