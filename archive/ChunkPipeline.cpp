/*
 * Seals or opens an entry's data in fixed-size chunks, each stored followed by its tag, grouped in
 * batches of up to 256 chunks. The calling thread reads batches into a ring of window slots and
 * hands each one to the worker pool, or works it itself. It then retires batches strictly in
 * order, writing sealed data to the archive or opened data to the sink, and reports progress.
 * Every early return first waits for the batches still in flight, because workers use the slots,
 * mutex and sealer of this stack frame.
 */
#include "ChunkPipeline.h"

#include "StrongEntryRecord.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::uint64_t MaxBatchChunks = 256; // stays below IOV_MAX for the writes

struct Batch {
    std::vector<unsigned char> buffer; // chunk, tag, chunk, tag, ...
    std::uint64_t first = 0;           // index of its first chunk
    std::uint64_t count = 0;
    std::uint64_t bytes = 0; // data bytes (without tags)
    bool done = false;
    bool failed = false;
    std::uint64_t failedChunk = 0;
};

} // namespace

ChunkPipeline::ChunkPipeline(WorkerPool* pool, std::uint32_t chunkSize)
    : pool_(pool), chunkSize_(chunkSize) {}

ChunkPipeline::Outcome ChunkPipeline::Seal(const StrongChunkSealer& sealer, std::uint64_t size,
                                           StrongSource& source, ArchiveFile& out,
                                           std::int64_t offset, const Progress& progress) {
    return Run(Direction::Seal, sealer, size, &source, nullptr, &out, offset, nullptr, progress);
}

ChunkPipeline::Outcome ChunkPipeline::Open(const StrongChunkSealer& sealer, std::uint64_t size,
                                           const ArchiveFile& archive, std::int64_t offset,
                                           StrongSink* sink, const Progress& progress) {
    return Run(Direction::Open, sealer, size, nullptr, &archive, nullptr, offset, sink, progress);
}

ChunkPipeline::Outcome ChunkPipeline::Run(Direction direction, const StrongChunkSealer& sealer,
                                          std::uint64_t size, StrongSource* source,
                                          const ArchiveFile* in, ArchiveFile* out,
                                          std::int64_t offset, StrongSink* sink,
                                          const Progress& progress) {
    using Kind = Outcome::Kind;
    const std::uint64_t chunk = chunkSize_;
    // On disk each chunk is followed directly by its tag, so chunk i of the entry starts at offset
    // + i * stride.
    const std::uint64_t stride = chunk + strong::TagSize;
    const std::uint64_t total = StrongEntryRecord::ChunkCount(size, chunkSize_);
    // Each batch holds at least one chunk, even when a chunk is larger than BatchBytes.
    const std::uint64_t perBatch = std::clamp<std::uint64_t>(BatchBytes / chunk, 1, MaxBatchChunks);
    // Ceiling division: with perBatch 32 and total 100 there are 4 batches, the last holding 4
    // chunks.
    const std::uint64_t batches = (total + perBatch - 1) / perBatch;
    const bool parallel = pool_ != nullptr && batches > 1;
    // Serial runs use one slot, so each batch is filled, worked and retired before the next is
    // read; in parallel, up to four batches per thread plus one are in flight.
    const std::uint64_t window =
        parallel ? std::min<std::uint64_t>(batches, 4u * pool_->Threads() + 1) : 1;
    std::vector<Batch> slots(static_cast<std::size_t>(window));
    for (auto& b : slots) {
        b.buffer.reserve(static_cast<std::size_t>(std::min(perBatch, total) * stride));
    }

    auto chunkLength = [&](std::uint64_t index) {
        // Only the last chunk can be short: for size 70000, chunk 32768 and total 3, it is 70000 -
        // 65536 = 4464 bytes.
        return index + 1 < total ? chunk : size - index * chunk;
    };
    std::mutex mutex;
    std::condition_variable finished;
    auto work = [&](Batch& b) {
        for (std::uint64_t k = 0; k < b.count; ++k) {
            const std::uint64_t index = b.first + k;
            const std::uint64_t length = chunkLength(index);
            unsigned char* data = b.buffer.data() + k * stride;
            // Sealing and opening work in place, with the tag right after the chunk's own data;
            // for the last chunk the tag follows its shorter length.
            if (direction == Direction::Seal) {
                sealer.Seal(index, data, length, data + length);
            } else if (!sealer.Open(index, data, length, data + length)) {
                b.failed = true;
                b.failedChunk = index;
                break;
            }
        }
        // done is set under the mutex after failed and failedChunk, so a waiter that sees done
        // also sees them.
        std::lock_guard lock(mutex);
        b.done = true;
        finished.notify_all();
    };
    auto waitFor = [&](Batch& b) {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (b.done) {
                    return;
                }
            }
            // Batches still queued are done here rather than waited for.
            if (!parallel || !pool_->RunPending()) {
                break;
            }
        }
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return b.done; });
    };

    std::uint64_t next = 0;    // next batch to read
    std::uint64_t retired = 0; // next batch to write
    std::uint64_t doneBytes = 0;
    // Every way out first waits for the batches still in the workers' hands.
    auto stop = [&](Outcome outcome) {
        // The slots from retired up to next hold the batches filled but not yet retired.
        for (std::uint64_t i = retired; i < next; ++i) {
            waitFor(slots[static_cast<std::size_t>(i % window)]);
        }
        return outcome;
    };
    std::vector<iovec> parts(
        static_cast<std::size_t>(std::min(perBatch, std::max<std::uint64_t>(total, 1))));
    auto fill = [&](Batch& b, std::uint64_t index) -> Outcome {
        b.first = index * perBatch;
        b.count = std::min(perBatch, total - b.first);
        const std::uint64_t last = b.first + b.count - 1;
        b.bytes = (b.count - 1) * chunk + chunkLength(last);
        // Stored size adds one tag per chunk; the buffer matches the stride layout because only
        // the final chunk can be short.
        const std::uint64_t stored = b.bytes + b.count * strong::TagSize;
        b.buffer.resize(static_cast<std::size_t>(stored));
        b.done = false;
        b.failed = false;
        if (direction == Direction::Seal) {
            // Each chunk straight into its place, leaving room for the tags.
            for (std::uint64_t k = 0; k < b.count; ++k) {
                parts[static_cast<std::size_t>(k)] = {
                    b.buffer.data() + k * stride,
                    static_cast<std::size_t>(chunkLength(b.first + k))};
            }
            // Scatter-reads into the gaps between tags; a short result is turned into the index of
            // the chunk where the source ran out.
            const std::int64_t got = source->ReadParts(parts.data(), static_cast<int>(b.count));
            if (got < 0) {
                return {Kind::ReadFailed, b.first, errno};
            }
            if (static_cast<std::uint64_t>(got) < b.bytes) {
                return {Kind::SourceShort, b.first + static_cast<std::uint64_t>(got) / chunk, 0};
            }
            return {};
        }
        const std::int64_t at = offset + static_cast<std::int64_t>(b.first * stride);
        const std::int64_t got = in->ReadAt(b.buffer.data(), b.buffer.size(), at);
        if (got < 0) {
            return {Kind::ReadFailed, b.first, errno};
        }
        if (static_cast<std::uint64_t>(got) < stored) {
            return {Kind::ArchiveShort, b.first + static_cast<std::uint64_t>(got) / stride, 0};
        }
        return {};
    };

    while (retired < batches) {
        // Up to window batches are in flight at once, and a slot is reused only after its previous
        // batch has been retired.
        while (next < batches && next - retired < window) {
            Batch& b = slots[static_cast<std::size_t>(next % window)];
            const Outcome filled = fill(b, next);
            if (filled.kind != Kind::Done) {
                return stop(filled);
            }
            ++next;
            bool submitted = false;
            if (parallel) {
                try {
                    // Capturing b by reference holds, because its slot is not refilled until it is
                    // retired, and stop waits for it.
                    pool_->Submit([&work, &b] { work(b); });
                    submitted = true;
                } catch (const std::bad_alloc&) {
                    // No room to queue it: this thread does the batch itself.
                }
            }
            if (!submitted) {
                work(b);
            }
        }
        // Retiring in fill order keeps archive writes and sink output in file order, whichever
        // worker finishes first.
        Batch& b = slots[static_cast<std::size_t>(retired % window)];
        waitFor(b);
        ++retired;
        if (b.failed) {
            return stop({Kind::ChunkFailed, b.failedChunk, 0});
        }
        if (direction == Direction::Seal) {
            const std::int64_t at = offset + static_cast<std::int64_t>(b.first * stride);
            // The whole batch, tags included, goes out in one positional write at its first
            // chunk's offset.
            if (!out->WriteAt(b.buffer.data(), b.buffer.size(), at)) {
                return stop({Kind::WriteFailed, b.first, errno});
            }
        } else if (sink != nullptr) {
            // The sink receives only chunk data; these iovecs skip the tags.
            for (std::uint64_t k = 0; k < b.count; ++k) {
                parts[static_cast<std::size_t>(k)] = {
                    b.buffer.data() + k * stride,
                    static_cast<std::size_t>(chunkLength(b.first + k))};
            }
            if (!sink->Write(parts.data(), static_cast<int>(b.count))) {
                return stop({Kind::WriteFailed, b.first, errno});
            }
        }
        doneBytes += b.bytes;
        if (progress && !progress(doneBytes)) {
            // A cancel reports the first chunk after this batch, which has already been handled.
            return stop({Kind::Cancelled, b.first + b.count, 0});
        }
    }
    // When total is 0 there are no batches, so the loop never runs and Done is returned.
    return {};
}
