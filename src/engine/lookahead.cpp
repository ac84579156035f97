#include "lookahead.h"

#include <QtGlobal>

int Lookahead::configuredThreads()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORDOVIX_THREADS", &ok);
    if (!ok || n < 1)
        return DefaultThreads;
    return qMin(n, MaxThreads);
}

Lookahead::Lookahead(std::unique_ptr<FolderScanner> scanner, int workers) : m_scanner(std::move(scanner))
{
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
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
}

void Lookahead::announce(const QByteArray &source, const QByteArray &target)
{
    {
        const std::lock_guard lock(m_mutex);
        m_nodes.push_back(Node{source, target, State::Waiting, nullptr});
    }
    m_wake.notify_one();
}

bool Lookahead::roomAhead() const
{
    return m_ahead < MaxAhead && m_aheadItems < MaxAheadItems;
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
    std::unique_lock lock(m_mutex);
    for (;;) {
        Nodes::iterator node;
        m_wake.wait(lock, [&] { return m_quit || (roomAhead() && (node = nextWaiting()) != m_nodes.end()); });
        if (m_quit)
            return;
        node->state = State::Looking;
        ++m_ahead;
        const QByteArray source = node->source;
        const QByteArray target = node->target;
        lock.unlock();
        // A list node stays where it is while others come and go; only take() erases
        // it, and take() waits for a node being looked into.
        auto look = std::make_shared<FolderScanner::Look>(m_scanner->scan(source, target, &m_quit));
        lock.lock();
        finish(node, std::move(look));
        m_done.notify_all();
        m_wake.notify_all();
    }
}

std::shared_ptr<const FolderScanner::Look> Lookahead::take(const QByteArray &source)
{
    std::unique_lock lock(m_mutex);
    auto node = m_nodes.begin();
    while (node != m_nodes.end() && node->source != source)
        ++node;
    if (node == m_nodes.end())
        return nullptr;
    // Everything before it was passed over; a look still under way there ends first.
    m_done.wait(lock, [&] {
        for (auto it = m_nodes.begin(); it != std::next(node); ++it) {
            if (it->state == State::Looking)
                return false;
        }
        return true;
    });
    for (auto it = m_nodes.begin(); it != node;) {
        if (it->state == State::Done) {
            --m_ahead;
            m_aheadItems -= it->look->items.size();
        }
        it = m_nodes.erase(it);
    }
    if (node->state == State::Waiting) {
        // Not taken up yet: looked into here and now.
        node->state = State::Looking;
        ++m_ahead;
        lock.unlock();
        auto look = std::make_shared<FolderScanner::Look>(m_scanner->scan(node->source, node->target, nullptr));
        lock.lock();
        finish(node, std::move(look));
    }
    std::shared_ptr<const FolderScanner::Look> look = node->look;
    --m_ahead;
    m_aheadItems -= look->items.size();
    m_nodes.erase(node);
    lock.unlock();
    m_wake.notify_all();
    return look;
}
