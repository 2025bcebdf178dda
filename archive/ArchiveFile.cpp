/*
 * Wraps one POSIX file descriptor opened with openat and keeps it only if it is a regular file.
 * Reads and writes go through pread and pwrite, which never move a shared file offset. Short
 * transfers and EINTR are retried in loops. A failing errno is kept in lastError_ for LastError
 * until the next Close or open. Moves hand the descriptor over and leave the source closed, and
 * the destructor closes it.
 */
#include "ArchiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

ArchiveFile::~ArchiveFile() {
    Close();
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), writable_(std::exchange(other.writable_, false)) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        writable_ = std::exchange(other.writable_, false);
    }
    return *this;
}

bool ArchiveFile::Open(const std::string& path, Mode mode) {
    return OpenAt(AT_FDCWD, path, mode);
}

bool ArchiveFile::OpenAt(int folderFd, const std::string& path, Mode mode) {
    Close();
    // O_NONBLOCK: opening a FIFO or device must not hang; only regular files pass.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
    // ReadWriteOrRead first tries read-write, exactly like ReadWrite, and falls back to read-only
    // below.
    case Mode::ReadWriteOrRead:
        flags |= O_RDWR;
        break;
    case Mode::CreateTruncate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case Mode::CreateExclusive:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    fd_ = ::openat(folderFd, path.c_str(), flags, 0666); // less the umask, as any new file
    writable_ = fd_ >= 0 && mode != Mode::ReadOnly;
    if (fd_ < 0 && mode == Mode::ReadWriteOrRead) {
        // A read-only archive still opens; writes to it then fail and say so.
        fd_ = ::openat(folderFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        writable_ = false;
    }
    if (fd_ >= 0) {
        struct stat st {};
        // The test is made on the opened descriptor, not on the path, so it applies to the very
        // file that was opened; a failed fstat also closes it and clears writable_.
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            Close();
        }
    }
    return fd_ >= 0;
}

void ArchiveFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    writable_ = false;
    // Because OpenAt starts with Close, every open also resets LastError to 0.
    lastError_ = 0;
}

std::int64_t ArchiveFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset) const {
    if (fd_ < 0 || offset < 0) {
        return -1;
    }
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked, so the loop resumes at offset + done until size
        // bytes are in.
        const ssize_t n = ::pread(fd_, p + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            lastError_ = errno;
            return -1;
        }
        // At end of file the partial count is returned, so a caller that needs every byte uses
        // ReadExact instead.
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool ArchiveFile::ReadExact(void* buffer, std::size_t size, std::int64_t offset) const {
    // A short read at end of file and a read error (-1) both give false.
    return ReadAt(buffer, size, offset) == static_cast<std::int64_t>(size);
}

bool ArchiveFile::WriteAt(const void* buffer, std::size_t size, std::int64_t offset) {
    if (fd_ < 0 || offset < 0) {
        return false;
    }
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, p + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            lastError_ = errno;
            return false;
        }
        if (n == 0) {
            lastError_ = ENOSPC; // a write that takes nothing: the volume is full
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t ArchiveFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool ArchiveFile::Truncate(std::int64_t length) {
    if (fd_ < 0 || length < 0) {
        return false;
    }
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool ArchiveFile::TryLock() {
    if (fd_ < 0) {
        return false;
    }
    // With LOCK_NB a lock held elsewhere fails at once with an error other than EINTR, rather than
    // waiting, so the result is false.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}
