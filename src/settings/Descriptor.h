// An open file descriptor owned by one scope: closed when the scope ends, unless released.
#pragma once

#include <unistd.h>

#include <utility>

namespace settings {

class Descriptor
{
public:
    // fd may be -1 (a failed open or socket call): nothing is closed then.
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes the descriptor held and holds fd instead.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor to the caller, who closes it from then on.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace settings
