#pragma once

#include "folderscanner.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Worker threads that look into the folders a walk will come to next (listing, and a
// statx of every entry on both sides), while the walk works on the folder before.
// The walk goes depth first in byte order, so the folders are looked into in that
// order: a folder's subfolders come right after it, before its next sibling. At most
// a bounded number of looks wait to be taken, so memory stays flat however large the
// tree.
//
// Looking ahead only reads, and nothing the walk does depends on a thread's timing: a
// folder the walk reaches before a worker took it up is looked into by the walk's
// own thread; one it never enters (filtered, stopped) is dropped unread.
//
// The workers may also copy ahead: the new files of the folder the walk is in, each
// into an unnamed file in its target folder (UnnamedCopy), which the walk links under
// its name when it comes to the file, and only then says and counts it. So nothing
// shows in the tree before the walk's turn, and copies the walk never takes (a stop,
// a filter) vanish with their descriptors. A file no worker has taken up yet when the
// walk comes to it is copied by the walk itself; a copy that failed ahead is done
// again by the walk, so that every error is its own.
//
// Where the target tree is one volume, the workers also copy the new files of the
// folders looked into ahead, before the walk has entered (or created) them: into
// unnamed files in the target folder, or where that is still missing in the nearest
// folder above it that exists, from which the walk links them across when it gets
// there. They take their group and default ACL from there, as they would through
// the folders the walk creates. So the copies need not wait at every change of
// folder until the walk has created the next one.
class Lookahead
{
public:
    // The number of threads looking at the file system, the walk's own included, from
    // the environment variable ORDOVIX_THREADS: 1 is the walk alone. Unset or not a
    // number: DefaultThreads. At most MaxThreads.
    static int configuredThreads();
    // As many as they may grow to where looks wait for the disk (a share): MaxThreads
    // when ORDOVIX_THREADS is unset, else exactly the number it gives.
    static int configuredMaxThreads();
    static constexpr int DefaultThreads = 3;
    static constexpr int MaxThreads = 16;
    // Looks made ahead and not taken yet, at most (or twice the workers, when more);
    // items (entries) in them, at most.
    static constexpr int MaxAhead = 16;
    static constexpr qsizetype MaxAheadItems = 4096;
    // A look slower than this per entry waits for the disk or the network rather than
    // for the processor: where the walk then waits for looks, one more worker helps.
    static constexpr qint64 SlowLookNanosPerItem = 200000;
    // A copy of a small file (under MaxHelpSize) slower than this waits for the
    // network: then every worker may copy, not only the cores but one.
    static constexpr std::chrono::milliseconds SlowCopy{4};
    // So many looks or copies in a row must say so before the workers count them slow
    // or quick again: one that a busy machine held up proves nothing.
    static constexpr int SlowStreak = 4;

    // `workers` threads start; while the walk waits for looks that wait for the disk,
    // more join, up to `maxWorkers` in all.
    Lookahead(std::unique_ptr<FolderScanner> scanner, int workers, int maxWorkers = 0);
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

    // Looks into `source` (and `target`) on this thread, now.
    std::shared_ptr<const FolderScanner::Look> lookNow(const QByteArray &source, const QByteArray &target) const;

    // Copies are made ahead among the next MaxCopiesAhead files the walk comes to. Made
    // or under way and not taken, at most MaxCopiesHeld (each holds a descriptor):
    // those made further on stay while the walk does the files of a subfolder first.
    // Their bytes, at most MaxCopyBytesAhead (unless it is the only one: a larger file
    // is still copied ahead alone).
    static constexpr int MaxCopiesAhead = 128;
    static constexpr int MaxCopiesHeld = 2 * MaxCopiesAhead;
    static constexpr qint64 MaxCopyBytesAhead = qint64(512) << 20;
    // The largest file the walk copies ahead itself while it waits for a worker's copy
    // (it pumps no events meanwhile).
    static constexpr qint64 MaxHelpSize = qint64(1) << 20;

    // Worker threads running now.
    int workers() const;

    // From now on the files copyAhead names are copied ahead with these details.
    // `spread`: the target tree is one file system (no mount inside it), so that where
    // copies wait for the network they may be written in the target folders entered
    // before and renamed into their own: a share creates files in one folder only one
    // at a time. `early`: on such a tree, the walk creates every missing folder it
    // enters, so that the files of folders not entered yet may be copied ahead too.
    void enableCopies(const FileSystem::CopyDetails &details, bool spread = false, bool early = false);
    // Copies of folders not entered yet: so many files at most (a folder's all or
    // none), so many of them under way or made, each no larger than MaxEarlySize.
    static constexpr int MaxEarly = 64;
    static constexpr int MaxEarlyBusy = 16;
    static constexpr qint64 MaxEarlySize = MaxHelpSize;
    // Target folders the copies of one folder are spread over, at most.
    static constexpr int SpreadFolders = 8;
    // The walk has entered `source`, walked into `target` (which exists now), and
    // `look` is what take() gave for it: its regular files seen missing in `target`
    // are copied ahead, in walk order, before anything queued earlier.
    void copyAhead(const FolderScanner::Look &look, const QByteArray &source, const QByteArray &target);
    enum class CopyOutcome
    {
        Copied,    // `copy` holds the file, ready to be linked
        Cancelled, // `cancel` was set while the walk waited: nothing is left of it
        NotCopied, // the caller copies: none was made ahead (`error` says why when one failed)
    };
    // The copy of `file` made ahead. While a worker still copies it, this waits, and
    // every progress report of that copy is passed to `progress` on this thread as the
    // copy makes it, with `cancel` tested after each as a copy of one's own would.
    // Copies queued before it are dropped: the walk passed them over.
    CopyOutcome awaitCopy(const QByteArray &file, const FileSystem::CopyProgress &progress, const qint32 *cancel,
                          UnnamedCopy &copy, int &error);
    // Drops every copy made ahead and makes no more (a full disk: the space they hold
    // must not make the walk's own copies fail). False when there were none and
    // copying ahead was off already.
    bool stopCopies();

private:
    enum class State { Waiting, Looking, Done };
    struct Node
    {
        QByteArray source;
        QByteArray target;
        State state = State::Waiting;
        std::shared_ptr<FolderScanner::Look> look;
        bool early = false; // its new files are queued in m_early (or were)
        QByteArray into{};  // early: the target folder they are made in
    };
    using Nodes = std::list<Node>;
    // The files of one folder copied ahead share its two open folders.
    struct CopyFolders
    {
        QByteArray source;
        QByteArray target;
        std::once_flag opened;
        std::shared_ptr<const FolderScanner::Folders> folders;
        int unmade = 0; // its copies not made yet (lock held): the folders close after the last
    };
    // Which list a copy is in: the walk's, the early one, or taken for the folder the
    // walk enters now.
    enum class In { Walk, Early, Taken };
    struct Copy
    {
        In in = In::Walk;
        QByteArray source;
        qint64 size = 0;
        std::shared_ptr<CopyFolders> folders;
        State state = State::Waiting; // Looking: under way
        bool cancel = false;
        bool abandoned = false; // dropped while under way: its worker erases it
        int error = 0;
        UnnamedCopy result;
        std::vector<std::pair<qint64, qint64>> progress; // (total, copied) as reported
    };
    using Copies = std::list<Copy>;

    void work();
    // Stores a node's look and queues its subfolders (lock held).
    void finish(Nodes::iterator node, std::shared_ptr<FolderScanner::Look> look);
    // Adds the subfolders of a finished look right after its node (lock held).
    void addChildren(Nodes::iterator node);
    Nodes::iterator nextWaiting();
    bool roomAhead() const;
    // Looks into `source` (no lock held); `slow`: it took long for its entries.
    std::shared_ptr<FolderScanner::Look> scanTimed(const QByteArray &source, const QByteArray &target,
                                                   const std::atomic<bool> *cancel, bool &slow) const;
    // The walk waits for a look: one more worker when the looks are slow (lock held).
    void growIfSlow();
    void startWorker();
    int maxWorkersCopying() const;
    // The next copy a worker may start (none now: nullopt); lock held. The walk's
    // come first, then the early ones.
    std::optional<Copies::iterator> nextCopy();
    // nextCopy() for a worker, if one more may copy now (lock held): what work() takes
    // and workWaiting() wakes a worker for.
    std::optional<Copies::iterator> copyForWorker();
    std::optional<Copies::iterator> nextEarly();
    // Queues the new files of `look` (of `source`) at the end of `into` (the list `in`
    // names), each copied into `folders` (from a list of several, by turns).
    static void queueFiles(const FolderScanner::Look &look, const QByteArray &source,
                           const std::vector<std::shared_ptr<CopyFolders>> &folders, In in, Copies &into);
    // Queues the new files of the folders looked into ahead, in walk order, where the
    // folder each copy goes into is known to exist (lock held).
    void copyEarly();
    Copies &listOf(const Copy &job);
    // Copies `job` ahead on this thread (lock held, let go meanwhile).
    void copyOne(std::unique_lock<std::mutex> &lock, Copies::iterator job);
    // Wakes idle workers (one, or all for more than one) / the walk when it waits
    // (lock held): no thread is woken for nothing, each wake-up costs.
    void wakeWorkers(int count);
    // An idle worker would find something to do (lock held).
    bool workWaiting();
    void wakeWalk();
    template <typename Ready>
    void waitForWorkers(std::unique_lock<std::mutex> &lock, Ready ready)
    {
        m_walkWaiting = true;
        m_done.wait(lock, ready);
        m_walkWaiting = false;
    }
    // Drops the copies of `list` before `end`: erased, or when under way cancelled and
    // left to their workers to erase (lock held).
    void dropCopies(Copies &list, Copies::iterator end);
    // Erases a copy that is not under way (lock held).
    void eraseCopy(Copies::iterator job);
    // One copy less to make in `folders`: after the last their descriptors close, so
    // that the copies held ahead keep one descriptor each, not three (lock held).
    static void madeOne(CopyFolders &folders);
    // Moves `job` out of the early list: it no longer counts as early.
    void leaveEarly(Copy &job, In to);

    std::unique_ptr<FolderScanner> m_scanner;
    std::mutex m_mutex;
    std::condition_variable m_wake; // workers: a node to look into, a copy, room, or the end
    std::condition_variable m_done; // the walk: a look finished, a copy reported or finished
    int m_idle = 0;                 // workers waiting on m_wake
    bool m_walkWaiting = false;     // the walk waits on m_done
    Nodes m_nodes;
    int m_ahead = 0; // nodes Looking or Done
    qsizetype m_aheadItems = 0;
    Copies m_copies;
    Copies m_early; // of folders not entered yet, in walk order
    Copies m_taken; // of the folder take() gave last, until copyAhead takes them on
    int m_earlyBusy = 0;       // early copies under way or made
    bool m_copying = false;
    bool m_spread = false;
    bool m_earlyOn = false;
    std::vector<QByteArray> m_recentTargets; // the folders copyAhead named, latest first
    FileSystem::CopyDetails m_copyDetails;
    int m_copiesBusy = 0; // copies under way or made and not taken
    int m_workersCopying = 0;
    int m_maxWorkersCopying = 1; // the cores but one: the walk copies as well
    int m_maxWorkers = 0;
    int m_maxAhead = MaxAhead;
    // Whether looks (copies) wait for the disk, not for the processor, as the last
    // SlowStreak of them agreed.
    struct Slowness
    {
        bool slow = false;
        int streak = 0; // the last ones that disagreed with `slow`
        void note(bool wasSlow)
        {
            streak = wasSlow == slow ? 0 : streak + 1;
            if (streak >= SlowStreak) {
                slow = wasSlow;
                streak = 0;
            }
        }
    };
    Slowness m_looks;
    Slowness m_copyTimes;
    qint64 m_copyBytes = 0;
    std::atomic<bool> m_quit = false;
    std::vector<std::thread> m_workers; // grows under the lock, joined at the end
    std::atomic<int> m_workerCount = 0;
};
