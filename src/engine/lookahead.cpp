#include "lookahead.h"

#include "threadpolicy.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <chrono>

int Lookahead::configuredThreads()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORDOVIX_THREADS", &ok);
    if (!ok || n < 1)
        return DefaultThreads;
    return qMin(n, MaxThreads);
}

int Lookahead::configuredMaxThreads()
{
    return qEnvironmentVariableIsSet("ORDOVIX_THREADS") ? configuredThreads() : MaxThreads;
}

Lookahead::Lookahead(std::unique_ptr<FolderScanner> scanner, int workers, int maxWorkers)
    : m_scanner(std::move(scanner))
    , m_maxWorkersCopying(std::max(1, int(std::thread::hardware_concurrency()) - 1))
    , m_maxWorkers(std::max(workers, maxWorkers))
{
    const std::lock_guard lock(m_mutex);
    for (int i = 0; i < workers; ++i)
        startWorker();
}

void Lookahead::startWorker()
{
    m_workers.emplace_back([this] { work(); });
    const int count = ++m_workerCount;
    m_maxAhead = std::max(MaxAhead, 2 * count);
}

int Lookahead::workers() const
{
    return m_workerCount.load();
}

std::shared_ptr<FolderScanner::Look> Lookahead::scanTimed(const QByteArray &source, const QByteArray &target,
                                                          const std::atomic<bool> *cancel, bool &slow) const
{
    const auto started = std::chrono::steady_clock::now();
    auto look = std::make_shared<FolderScanner::Look>(m_scanner->scan(source, target, cancel));
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    slow = took.count() > SlowLookNanosPerItem * (look->items.size() + 1);
    return look;
}

void Lookahead::growIfSlow()
{
    if ((m_looks.slow || m_copyTimes.slow) && m_workerCount < m_maxWorkers && !m_quit)
        startWorker();
}

int Lookahead::maxWorkersCopying() const
{
    return m_copyTimes.slow ? m_workerCount.load() : m_maxWorkersCopying;
}

Lookahead::~Lookahead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    // The copies not taken vanish with their descriptors.
    m_copies.clear();
    m_early.clear();
    m_taken.clear();
}

void Lookahead::announce(const QByteArray &source, const QByteArray &target)
{
    const std::lock_guard lock(m_mutex);
    m_nodes.push_back(Node{source, target, State::Waiting, nullptr});
    wakeWorkers(1);
}

bool Lookahead::roomAhead() const
{
    return m_ahead < m_maxAhead && m_aheadItems < MaxAheadItems;
}

Lookahead::Nodes::iterator Lookahead::nextWaiting()
{
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        if (it->state == State::Waiting)
            return it;
    }
    return m_nodes.end();
}

void Lookahead::finish(Nodes::iterator node, std::shared_ptr<FolderScanner::Look> look)
{
    node->look = std::move(look);
    node->state = State::Done;
    m_aheadItems += node->look->items.size();
    addChildren(node);
}

void Lookahead::addChildren(Nodes::iterator node)
{
    auto at = std::next(node);
    for (const FolderScanner::Item &item : node->look->items) {
        if (item.entry.kind == FileSystem::Kind::Folder)
            m_nodes.insert(at, Node{FileSystem::joinPath(node->source, item.entry.name),
                                    FileSystem::joinPath(node->target, item.entry.name), State::Waiting, nullptr});
    }
}

void Lookahead::work()
{
    ThreadPolicy::helper();
    std::unique_lock lock(m_mutex);
    for (;;) {
        Nodes::iterator node = m_nodes.end();
        std::optional<Copies::iterator> job;
        for (;;) {
            if (m_quit)
                break;
            node = roomAhead() ? nextWaiting() : m_nodes.end();
            job = copyForWorker();
            if (node != m_nodes.end() || job)
                break;
            ++m_idle;
            m_wake.wait(lock);
            --m_idle;
        }
        if (m_quit)
            return;
        // The walk needs the copies of the folder it is in now; a look ahead first
        // only when none is ready for the next folder. A folder not entered yet is
        // copied into only when there is nothing to look into.
        const bool early = job && (*job)->in == In::Early;
        if (job && (node == m_nodes.end() || (m_ahead > 0 && !early))) {
            ++m_workersCopying;
            copyOne(lock, *job);
            --m_workersCopying;
            continue;
        }
        node->state = State::Looking;
        ++m_ahead;
        const QByteArray source = node->source;
        const QByteArray target = node->target;
        lock.unlock();
        // A list node stays where it is while others come and go; only take() erases
        // it, and take() waits for a node being looked into.
        bool slow = false;
        auto look = scanTimed(source, target, &m_quit, slow);
        lock.lock();
        m_looks.note(slow);
        finish(node, std::move(look));
        copyEarly();
        wakeWalk();
        // Its subfolders may be looked into now.
        wakeWorkers(2);
    }
}

bool Lookahead::workWaiting()
{
    if (copyForWorker())
        return true;
    return roomAhead() && nextWaiting() != m_nodes.end();
}

void Lookahead::wakeWorkers(int count)
{
    // A worker woken for nothing only sleeps again, but the wake-up and the lock it
    // then contends for cost more than many a small copy.
    if (m_idle == 0 || !workWaiting())
        return;
    if (count == 1)
        m_wake.notify_one();
    else
        m_wake.notify_all();
}

void Lookahead::wakeWalk()
{
    if (m_walkWaiting)
        m_done.notify_one();
}

std::optional<Lookahead::Copies::iterator> Lookahead::copyForWorker()
{
    // The walk copies too: together with it no more copies than cores (where copies
    // wait for the network, every worker).
    if (m_workersCopying >= maxWorkersCopying())
        return std::nullopt;
    return nextCopy();
}

std::optional<Lookahead::Copies::iterator> Lookahead::nextCopy()
{
    if (!m_copying || m_copiesBusy >= MaxCopiesHeld)
        return std::nullopt;
    // Only among the next files the walk comes to. Copies made further on (the rest of
    // a folder above, made before the walk entered the one it is in now) must not hold
    // up the ones it needs first: in a tree of many subfolders they would fill every
    // place, and the walk would copy all the files of the subfolders itself.
    int position = 0;
    for (auto it = m_copies.begin(); it != m_copies.end(); ++it) {
        if (++position > MaxCopiesAhead)
            return std::nullopt;
        if (it->state == State::Waiting) {
            if (m_copyBytes == 0 || m_copyBytes + it->size <= MaxCopyBytesAhead)
                return it;
            return std::nullopt;
        }
    }
    return nextEarly();
}

std::optional<Lookahead::Copies::iterator> Lookahead::nextEarly()
{
    // Where copies wait for the network they are spread over the folders entered.
    if (m_earlyBusy >= MaxEarlyBusy || m_copyTimes.slow)
        return std::nullopt;
    for (auto it = m_early.begin(); it != m_early.end(); ++it) {
        if (it->state == State::Waiting && it->size <= MaxEarlySize)
            return m_copyBytes + it->size <= MaxCopyBytesAhead ? std::optional(it) : std::nullopt;
    }
    return std::nullopt;
}

Lookahead::Copies &Lookahead::listOf(const Copy &job)
{
    switch (job.in) {
    case In::Early:
        return m_early;
    case In::Taken:
        return m_taken;
    case In::Walk:
        break;
    }
    return m_copies;
}

void Lookahead::leaveEarly(Copy &job, In to)
{
    if (job.in == In::Early && job.state != State::Waiting)
        --m_earlyBusy;
    job.in = to;
}

void Lookahead::queueFiles(const FolderScanner::Look &look, const QByteArray &source,
                           const std::vector<std::shared_ptr<CopyFolders>> &folders, In in, Copies &into)
{
    std::size_t count = 0;
    for (const FolderScanner::Item &item : look.items) {
        if (item.entry.kind == FileSystem::Kind::File && item.sourceError == 0
            && item.source.kind == FileSystem::Kind::File && item.targetError == ENOENT) {
            Copy &job = into.emplace_back();
            job.in = in;
            job.source = FileSystem::joinPath(source, item.entry.name);
            job.size = item.source.size;
            job.folders = folders[count++ % folders.size()];
            ++job.folders->unmade;
        }
    }
}

void Lookahead::copyEarly()
{
    if (!m_copying || !m_earlyOn || m_copyTimes.slow || m_recentTargets.empty())
        return;
    // Every folder at or above one the walk entered exists.
    const QByteArray &entered = m_recentTargets.front();
    for (auto it = m_nodes.begin(); it != m_nodes.end() && m_early.size() < std::size_t(MaxEarly); ++it) {
        if (it->early)
            continue;
        // In walk order: a folder not looked into yet holds up those after it.
        if (it->state != State::Done)
            return;
        const FolderScanner::Look &look = *it->look;
        if (look.error != 0) {
            it->early = true; // the walk lists it itself: nothing to copy, no subfolders
            continue;
        }
        // A missing folder's files are made in the nearest folder above it that
        // exists, which is where they would take their group and default ACL from
        // through the folders the walk creates. The folders before it here are all
        // early already, each with its own nearest one.
        if (look.otherError == 0) {
            it->into = it->target;
        } else if (look.otherError == ENOENT) {
            const QByteArray parent = FileSystem::parentPath(it->target);
            if (FileSystem::isAtOrBelow(entered, parent)) {
                it->into = parent;
            } else {
                for (auto above = m_nodes.begin(); above != it && it->into.isEmpty(); ++above) {
                    if (above->target == parent)
                        it->into = above->into;
                }
            }
        }
        // Not known where: it and those after it wait for the walk.
        if (it->into.isEmpty())
            return;
        it->early = true;
        auto folders = std::make_shared<CopyFolders>();
        folders->source = it->source;
        folders->target = it->into;
        queueFiles(look, it->source, {folders}, In::Early, m_early);
    }
}

void Lookahead::copyOne(std::unique_lock<std::mutex> &lock, Copies::iterator job)
{
    job->state = State::Looking;
    if (job->in == In::Early)
        ++m_earlyBusy;
    ++m_copiesBusy;
    m_copyBytes += job->size;
    const std::shared_ptr<CopyFolders> folders = job->folders;
    const QByteArray source = job->source;
    lock.unlock();

    std::call_once(folders->opened, [&] { folders->folders = m_scanner->openFolders(folders->source, folders->target); });
    qint32 cancel = 0;
    // Each report is kept for the walk to pass on in its turn; a stop or a dropped
    // copy ends the copy at the next one.
    const auto progress = [&](qint64 total, qint64 copied) {
        const std::lock_guard reportLock(m_mutex);
        job->progress.emplace_back(total, copied);
        if (job->cancel || m_quit)
            cancel = 1;
        wakeWalk();
    };
    int error = 0;
    const auto started = std::chrono::steady_clock::now();
    UnnamedCopy result = m_scanner->copy(*folders->folders, source, m_copyDetails, progress, &cancel, error);
    const auto took = std::chrono::steady_clock::now() - started;

    lock.lock();
    madeOne(*folders);
    // Only small files tell the latency; a large one on a slow stick would too.
    if (!error && job->size < MaxHelpSize)
        m_copyTimes.note(std::chrono::duration_cast<std::chrono::nanoseconds>(took) > SlowCopy);
    // No unnamed files on this file system: the walk copies the usual way.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)
        m_copying = false;
    if (job->abandoned) {
        eraseCopy(job);
    } else {
        job->state = State::Done;
        job->error = error;
        job->result = std::move(result);
    }
    wakeWalk();
}

void Lookahead::madeOne(CopyFolders &folders)
{
    if (--folders.unmade == 0)
        folders.folders.reset();
}

void Lookahead::eraseCopy(Copies::iterator job)
{
    if (job->state != State::Waiting) {
        --m_copiesBusy;
        m_copyBytes -= job->size;
    } else {
        madeOne(*job->folders);
    }
    Copies &list = listOf(*job);
    leaveEarly(*job, In::Walk);
    list.erase(job);
}

std::shared_ptr<const FolderScanner::Look> Lookahead::lookNow(const QByteArray &source, const QByteArray &target) const
{
    return std::make_shared<const FolderScanner::Look>(m_scanner->scan(source, target, nullptr));
}

void Lookahead::dropCopies(Copies &list, Copies::iterator end)
{
    for (auto it = list.begin(); it != end;) {
        if (it->state == State::Looking) {
            it->cancel = true;
            it->abandoned = true;
            ++it;
        } else {
            eraseCopy(it++);
        }
    }
}

void Lookahead::enableCopies(const FileSystem::CopyDetails &details, bool spread, bool early)
{
    const std::lock_guard lock(m_mutex);
    m_spread = spread;
    m_earlyOn = spread && early;
    m_copyDetails = details;
    m_copyDetails.sourceSeen = nullptr;
    m_copyDetails.noReplace = false;
    m_copying = true;
}

void Lookahead::copyAhead(const FolderScanner::Look &look, const QByteArray &source, const QByteArray &target)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_copying)
            return;
        auto folders = std::make_shared<CopyFolders>();
        folders->source = source;
        folders->target = target;
        // Where copies wait for the network, in the folders entered before too.
        std::vector<std::shared_ptr<CopyFolders>> spread{folders};
        for (const QByteArray &other : m_recentTargets) {
            if (!m_spread || !m_copyTimes.slow)
                break;
            auto elsewhere = std::make_shared<CopyFolders>();
            elsewhere->source = source;
            elsewhere->target = other;
            spread.push_back(std::move(elsewhere));
        }
        std::erase(m_recentTargets, target);
        m_recentTargets.insert(m_recentTargets.begin(), target);
        if (m_recentTargets.size() > std::size_t(SpreadFolders - 1))
            m_recentTargets.pop_back();
        // The walk does this folder's files before what is left of the folder above.
        // Queued early, they are all there (a folder's all or none): taken as they are.
        if (!m_taken.empty() && m_taken.front().folders->source == source) {
            for (Copy &job : m_taken)
                job.in = In::Walk;
            m_copies.splice(m_copies.begin(), m_taken);
        } else {
            dropCopies(m_taken, m_taken.end());
            Copies queued;
            queueFiles(look, source, spread, In::Walk, queued);
            m_copies.splice(m_copies.begin(), queued);
        }
        copyEarly();
        wakeWorkers(2);
    }
}

Lookahead::CopyOutcome Lookahead::awaitCopy(const QByteArray &file, const FileSystem::CopyProgress &progress,
                                            const qint32 *cancel, UnnamedCopy &copy, int &error)
{
    error = 0;
    std::unique_lock lock(m_mutex);
    auto job = m_copies.begin();
    while (job != m_copies.end() && (job->abandoned || job->source != file))
        ++job;
    if (job == m_copies.end())
        return CopyOutcome::NotCopied;
    // Everything before it was passed over.
    dropCopies(m_copies, job);
    const auto release = [&] {
        eraseCopy(job);
        // Room for one more copy ahead; woken after the lock is let go, so that the
        // worker does not wake only to wait for it.
        const bool wake = m_idle > 0 && workWaiting();
        lock.unlock();
        if (wake)
            m_wake.notify_one();
    };
    if (job->state == State::Waiting) {
        // The workers do not keep up: more of them, if it is the disk they wait for.
        growIfSlow();
        // Not taken up yet: the walk's own copy, through the folders it keeps open (a
        // worker's opens its folders by path, a cost that grows with the depth), pumping
        // events as it goes.
        release();
        return CopyOutcome::NotCopied;
    }
    std::size_t passed = 0;
    for (;;) {
        const auto reported = [&] { return job->progress.size() > passed || job->state == State::Done; };
        // Rather than wait, the walk copies a small file further on itself, as a
        // worker would: two threads then copy where the machine has two cores. Not
        // where copies wait for the network: there the workers are many, and the
        // walk's own turn would wait behind theirs in the target folder.
        while (!reported() && !m_copyTimes.slow) {
            const std::optional<Copies::iterator> other = nextCopy();
            if (!other || (*other)->size > MaxHelpSize)
                break;
            copyOne(lock, *other);
        }
        waitForWorkers(lock, reported);
        while (passed < job->progress.size()) {
            const auto [total, copied] = job->progress[passed++];
            lock.unlock();
            if (progress)
                progress(total, copied);
            lock.lock();
            if (cancel && *cancel != 0) {
                job->cancel = true;
                waitForWorkers(lock, [&] { return job->state == State::Done; });
                release();
                return CopyOutcome::Cancelled;
            }
        }
        if (job->state == State::Done && passed == job->progress.size())
            break;
    }
    error = job->error;
    const bool made = job->result.isValid();
    if (made)
        copy = std::move(job->result);
    release();
    return made ? CopyOutcome::Copied : CopyOutcome::NotCopied;
}

bool Lookahead::stopCopies()
{
    std::unique_lock lock(m_mutex);
    const bool held = m_copying || !m_copies.empty() || !m_early.empty() || !m_taken.empty();
    m_copying = false;
    dropCopies(m_copies, m_copies.end());
    dropCopies(m_early, m_early.end());
    dropCopies(m_taken, m_taken.end());
    // Their space is free only when every one has ended.
    waitForWorkers(lock, [&] { return m_copies.empty() && m_early.empty() && m_taken.empty(); });
    return held;
}

std::shared_ptr<const FolderScanner::Look> Lookahead::take(const QByteArray &source)
{
    std::unique_lock lock(m_mutex);
    auto node = m_nodes.begin();
    while (node != m_nodes.end() && node->source != source)
        ++node;
    if (node == m_nodes.end())
        return nullptr;
    // The workers do not keep up: more of them, if it is the disk they wait for.
    if (node->state != State::Done)
        growIfSlow();
    // Everything before it was passed over; a look still under way there ends first.
    waitForWorkers(lock, [&] {
        for (auto it = m_nodes.begin(); it != std::next(node); ++it) {
            if (it->state == State::Looking)
                return false;
        }
        return true;
    });
    std::vector<QByteArray> passed; // folders passed over whose files were queued early
    for (auto it = m_nodes.begin(); it != node;) {
        if (it->state == State::Done) {
            --m_ahead;
            m_aheadItems -= it->look->items.size();
        }
        if (it->early)
            passed.push_back(it->source);
        it = m_nodes.erase(it);
    }
    // Their early copies go; this folder's wait for copyAhead (in walk order, they
    // come first).
    dropCopies(m_taken, m_taken.end());
    auto first = m_early.begin();
    while (first != m_early.end()
           && (first->abandoned || std::find(passed.begin(), passed.end(), first->folders->source) != passed.end()))
        ++first;
    dropCopies(m_early, first);
    if (node->early) {
        auto end = first;
        while (end != m_early.end() && end->folders->source == source)
            leaveEarly(*end++, In::Taken);
        m_taken.splice(m_taken.end(), m_early, first, end);
    }
    if (node->state == State::Waiting) {
        // Not taken up yet: looked into here and now.
        node->state = State::Looking;
        ++m_ahead;
        lock.unlock();
        bool slow = false;
        auto look = scanTimed(node->source, node->target, nullptr, slow);
        lock.lock();
        m_looks.note(slow);
        finish(node, std::move(look));
    }
    std::shared_ptr<const FolderScanner::Look> look = node->look;
    --m_ahead;
    m_aheadItems -= look->items.size();
    m_nodes.erase(node);
    wakeWorkers(2);
    return look;
}
