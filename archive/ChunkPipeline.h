#pragma once
// Seals or opens the chunks of one entry on all cores while the caller's thread reads
// and writes: the data goes in batches of about 1 MiB through a bounded window, the
// workers seal or open each batch in place, and the batches are written strictly in
// order. Opening writes a batch only when every chunk in it authenticated, and stops at
// the first that did not. Memory stays at a few MiB whatever the size of the entry.
#include "ArchiveFile.h"
#include "StrongChunkSealer.h"
#include "StrongStreams.h"
#include "WorkerPool.h"

#include <cstdint>
#include <functional>

class ChunkPipeline {
public:
    struct Outcome {
        enum class Kind {
            Done,
            Cancelled,
            ReadFailed,   // the source or the archive could not be read (error holds errno)
            SourceShort,  // the source ended before the size it was added with
            ArchiveShort, // the archive ends inside the entry's chunks
            WriteFailed,  // error holds errno
            ChunkFailed,  // chunk did not authenticate
        };
        Kind kind = Kind::Done;
        std::uint64_t chunk = 0;
        int error = 0;
    };
    // Called on the caller's thread after each batch is written, with the bytes of the
    // entry done so far; false stops the work (Cancelled).
    using Progress = std::function<bool(std::uint64_t done)>;

    // Data of one batch or less is sealed and opened on the caller's thread.
    static constexpr std::uint64_t BatchBytes = 1u << 20;

    // pool may be null (everything on the caller's thread).
    ChunkPipeline(WorkerPool* pool, std::uint32_t chunkSize);

    // Reads size bytes from source and writes the sealed chunks at offset in out.
    Outcome Seal(const StrongChunkSealer& sealer, std::uint64_t size, StrongSource& source,
                 ArchiveFile& out, std::int64_t offset, const Progress& progress);
    // Opens the sealed chunks of size bytes of data at offset in archive and writes the
    // data to sink (null: only checks them).
    Outcome Open(const StrongChunkSealer& sealer, std::uint64_t size, const ArchiveFile& archive,
                 std::int64_t offset, StrongSink* sink, const Progress& progress);

private:
    enum class Direction { Seal, Open };
    Outcome Run(Direction direction, const StrongChunkSealer& sealer, std::uint64_t size,
                StrongSource* source, const ArchiveFile* in, ArchiveFile* out, std::int64_t offset,
                StrongSink* sink, const Progress& progress);

    WorkerPool* pool_;
    std::uint32_t chunkSize_;
};
