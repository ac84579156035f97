#include "unnamedcopy.h"

#include <unistd.h>
#include <utility>

UnnamedCopy::~UnnamedCopy()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

UnnamedCopy::UnnamedCopy(UnnamedCopy &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_source(other.m_source)
{
}

UnnamedCopy &UnnamedCopy::operator=(UnnamedCopy &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_source = other.m_source;
    }
    return *this;
}

int UnnamedCopy::release()
{
    return std::exchange(m_fd, -1);
}
