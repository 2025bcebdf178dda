#include "RangeCopy.h"

#include "PlainCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

std::size_t RangeCopy::BlockSize(std::int32_t chunkSize) {
    const auto chunk = static_cast<std::size_t>(std::max(chunkSize, 1));
    return std::max<std::size_t>(chunk, (MaxBlock / chunk) * chunk);
}

RangeCopy::Outcome RangeCopy::Copy(const ArchiveFile& source, std::int64_t sourceOffset,
                                   ArchiveFile& target, std::int64_t targetOffset,
                                   std::int64_t length, const ArchiveCipher* cipher,
                                   const BlockHook& hook) {
    if (length <= 0) {
        return Outcome::Done;
    }
    const std::size_t block = cipher ? BlockSize(cipher->ChunkSize()) : MaxBlock;
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block), length)));
    std::int64_t done = 0;
    while (done < length) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), length - done));
        const std::int64_t got = source.ReadAt(buffer.data(), want, sourceOffset + done);
        if (got < 0) {
            return Outcome::Failed;
        }
        if (got == 0) {
            return Outcome::ShortSource;
        }
        const auto n = static_cast<std::size_t>(got);
        if (cipher) {
            // Blocks are whole chunks, so a chunk boundary is always a block offset
            // multiple; a short read only happens at the end of the source.
            cipher->ApplyChunks(buffer.data(), n);
        }
        if (!target.WriteAt(buffer.data(), n, targetOffset + done)) {
            return Outcome::Failed;
        }
        done += got;
        if (n < want) {
            return Outcome::ShortSource;
        }
        // Progress and the cancel test come once per block of whole chunks, not once per
        // chunk: a deliberate speed choice. The percentages and cancel points are the
        // same ones, at block granularity.
        if (hook && !hook(done)) {
            return Outcome::Cancelled;
        }
    }
    return Outcome::Done;
}

RangeCopy::Outcome RangeCopy::CopyPlain(const ArchiveFile& source, std::int64_t sourceOffset,
                                        ArchiveFile& target, std::int64_t targetOffset,
                                        std::int64_t length) {
    switch (platform::PlainCopy::Copy(source.Fd(), sourceOffset, target.Fd(), targetOffset, length,
                                      MaxBlock)) {
    case platform::PlainCopy::Outcome::Done:
        return Outcome::Done;
    case platform::PlainCopy::Outcome::ShortSource:
        return Outcome::ShortSource;
    case platform::PlainCopy::Outcome::Failed:
        break;
    }
    return Outcome::Failed;
}
