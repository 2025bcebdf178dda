#pragma once
// Owns one file descriptor; closed when it goes out of scope.
#include <unistd.h>

#include <utility>

class CryptFd {
public:
    CryptFd() = default;
    explicit CryptFd(int fd) : fd_(fd) {}
    ~CryptFd() { Reset(); }
    CryptFd(const CryptFd&) = delete;
    CryptFd& operator=(const CryptFd&) = delete;
    CryptFd(CryptFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    CryptFd& operator=(CryptFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded (a late write error shows here).
    bool Close() {
        if (fd_ < 0)
            return true;
        const int rc = ::close(std::exchange(fd_, -1));
        return rc == 0;
    }
    void Reset() {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};
