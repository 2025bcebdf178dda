#pragma once
// The shared chunked copy step: copies a byte range between two files in large blocks,
// optionally passing each chunk (counted from the first byte of the range) through one
// cipher run, and calls back once per block so that the caller can report progress and
// test for a cancel. Memory use does not depend on the length copied.
#include "ArchiveCipher.h"
#include "ArchiveFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class RangeCopy {
public:
    enum class Outcome { Done, Cancelled, Failed, ShortSource };
    // Called after each block with the bytes done so far; false asks to stop.
    using BlockHook = std::function<bool(std::int64_t done)>;

    static constexpr std::size_t MaxBlock = 1024 * 1024;

    // The largest multiple of the chunk size not above 1 MiB, at least one chunk.
    static std::size_t BlockSize(std::int32_t chunkSize);

    // Copies exactly length bytes. A source that ends early gives ShortSource.
    static Outcome Copy(const ArchiveFile& source, std::int64_t sourceOffset, ArchiveFile& target,
                        std::int64_t targetOffset, std::int64_t length, const ArchiveCipher* cipher,
                        const BlockHook& hook);

    // The same without deciphering or callbacks: platform::PlainCopy.
    static Outcome CopyPlain(const ArchiveFile& source, std::int64_t sourceOffset,
                             ArchiveFile& target, std::int64_t targetOffset, std::int64_t length);
};
