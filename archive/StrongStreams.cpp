/*
 * Implements the streams over descriptors with pread, preadv and pwritev at an offset that each
 * object keeps. The descriptor's own file position is never moved, and each call continues where
 * the last one ended. Calls retry after EINTR and loop over short transfers. The base ReadParts
 * falls back to one Read per part.
 */
#include "StrongStreams.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

std::int64_t StrongSource::ReadParts(const iovec* parts, int count) {
    std::int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t got =
            Read(static_cast<unsigned char*>(parts[i].iov_base), parts[i].iov_len);
        if (got < 0) {
            return -1;
        }
        total += got;
        // Read returns fewer bytes only at the end of the data, so the later parts would receive
        // nothing.
        if (static_cast<std::size_t>(got) < parts[i].iov_len) {
            break;
        }
    }
    return total;
}

std::int64_t FdSource::ReadParts(const iovec* parts, int count) {
    // This is a copy because the loop below drops finished parts and moves the start of a partly
    // filled one.
    std::vector<iovec> left(parts, parts + count);
    std::size_t first = 0;
    std::int64_t total = 0;
    while (first < left.size()) {
        const ssize_t n =
            ::preadv(fd_, left.data() + first, static_cast<int>(left.size() - first), offset_);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // This is the end of the file, so total is then less than the sum of the parts.
        if (n == 0) {
            break;
        }
        offset_ += n;
        total += n;
        auto done = static_cast<std::size_t>(n);
        // Example: with parts of 4 and 6 bytes and n = 7, the first part is skipped and the second
        // resumes 3 bytes in, with 3 bytes left.
        while (first < left.size() && done >= left[first].iov_len) {
            done -= left[first].iov_len;
            ++first;
        }
        if (first < left.size()) {
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
    return total;
}

std::int64_t FdSource::Read(unsigned char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd_, data + got, size - got, offset_);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        offset_ += n;
    }
    return static_cast<std::int64_t>(got);
}

bool FdSink::Write(const iovec* parts, int count) {
    std::vector<iovec> left(parts, parts + count);
    std::size_t first = 0;
    while (first < left.size()) {
        const ssize_t n =
            ::pwritev(fd_, left.data() + first, static_cast<int>(left.size() - first), offset_);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write of nothing would repeat forever, so it is reported as an I/O error.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        offset_ += n;
        // Skip what went out; a part written only in part is resumed where it stopped.
        auto done = static_cast<std::size_t>(n);
        while (first < left.size() && done >= left[first].iov_len) {
            done -= left[first].iov_len;
            ++first;
        }
        if (first < left.size()) {
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
    return true;
}
