/*
 * Owns a copy's descriptor and, for a named copy, its folder handle and temporary name.
 * Destruction and move assignment go through drop(), which closes both and removes the temporary
 * name unless releaseName() cleared it.
 */
#include "unnamedcopy.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

UnnamedCopy::~UnnamedCopy()
{
    drop();
}

void UnnamedCopy::drop()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0) {
        // After releaseName() the name is empty, so a renamed copy is never unlinked.
        if (!m_temp.isEmpty())
            ::unlinkat(m_folder, m_temp.constData(), 0);
        ::close(m_folder);
    }
    m_fd = -1;
    m_folder = -1;
    m_temp.clear();
}

UnnamedCopy::UnnamedCopy(UnnamedCopy &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_source(other.m_source)
    , m_folder(std::exchange(other.m_folder, -1))
    , m_temp(std::exchange(other.m_temp, {}))
{
}

UnnamedCopy &UnnamedCopy::operator=(UnnamedCopy &&other) noexcept
{
    if (this != &other) {
        drop();
        m_fd = std::exchange(other.m_fd, -1);
        m_source = other.m_source;
        m_folder = std::exchange(other.m_folder, -1);
        m_temp = std::exchange(other.m_temp, {});
    }
    return *this;
}

int UnnamedCopy::release()
{
    return std::exchange(m_fd, -1);
}

void UnnamedCopy::releaseName()
{
    m_temp.clear();
}
