/*
 * Copies a byte range between two descriptors at explicit offsets, so neither descriptor's file
 * position moves. It first hands the range to the kernel through copy_file_range. If the kernel
 * refuses with one of the errors KernelRefused lists, the rest of that call switches to pread plus
 * WriteAll over a single buffer. Every exit goes through finish, so done always receives the bytes
 * copied so far, even on failure.
 */
#include "PlainCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform {

namespace {

// The file systems or the files do not let the kernel copy: reads and writes instead.
bool KernelRefused(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == EPERM || error == ETXTBSY;
}

bool WriteAll(int out, const char* data, std::size_t size, std::int64_t at) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t put = ::pwrite(out, data + written, size - written,
                                     static_cast<off_t>(at) + static_cast<off_t>(written));
        if (put < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever on a descriptor
        // that accepts nothing.
        if (put <= 0)
            return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

PlainCopy::Outcome PlainCopy::Copy(int in, std::int64_t from, int out, std::int64_t to,
                                   std::int64_t length, std::size_t block, std::int64_t* done) {
    std::int64_t copied = 0;
    const auto finish = [&](Outcome outcome) {
        if (done != nullptr)
            *done = copied;
        return outcome;
    };
    // Once cleared, this stays false for the rest of the call, so a refusing kernel is not asked
    // again each round.
    bool kernel = true;
    std::vector<char> buffer;
    while (copied < length) {
        const std::int64_t left = length - copied;
        if (kernel) {
            loff_t inAt = from + copied;
            loff_t outAt = to + copied;
            // One request for the whole range: the kernel copies it in pieces of its own
            // choosing far faster than in a call per block.
            const ssize_t moved = ::copy_file_range(
                in, &inAt, out, &outAt,
                static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 30)), 0);
            if (moved < 0) {
                if (errno == EINTR)
                    continue;
                if (KernelRefused(errno)) {
                    kernel = false;
                    continue;
                }
                return finish(Outcome::Failed);
            }
            // The source ended before length bytes arrived; what was copied stays written and is
            // reported through done.
            if (moved == 0)
                return finish(Outcome::ShortSource);
            copied += moved;
            continue;
        }
        if (buffer.empty())
            buffer.resize(std::clamp<std::size_t>(block, 1, kBlockLimit));
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
        const ssize_t got = ::pread(in, buffer.data(), want, static_cast<off_t>(from + copied));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return finish(Outcome::Failed);
        }
        if (got == 0)
            return finish(Outcome::ShortSource);
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got), to + copied))
            return finish(Outcome::Failed);
        copied += got;
    }
    return finish(Outcome::Done);
}

} // namespace platform
