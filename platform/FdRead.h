#pragma once
// Reading a descriptor to the byte count asked for.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// Reads up to size bytes, stopping early only at the end of the file; -1 on an error.
inline ssize_t ReadFull(int fd, char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

} // namespace platform
