// An open file descriptor owned by one scope: closed when the scope ends, unless released.
#pragma once

#include <unistd.h>

#include <utility>

namespace app {

class Descriptor
{
public:
    // fd may be -1 (a failed open or socket call): nothing is closed then.
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who closes it from then on.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace app
