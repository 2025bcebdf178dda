// Adding, extracting and testing the entries of a strong archive.
#include "StrongArchive.h"

#include "ChunkPipeline.h"
#include "StrongArchiveState.h"

#include <unistd.h>

#include <cerrno>

namespace {

struct DataPlace {
    const StrongEntry* entry = nullptr;
    const StrongEntrySeal* seal = nullptr;
    std::int64_t dataOffset = 0;
};

// Turns the zero-based chunk index into one-based wording, so chunk 2 of a 5-chunk entry reads
// "chunk 3 of 5".
std::string ChunkWords(std::uint64_t chunk, std::uint64_t count) {
    return "chunk " + std::to_string(chunk + 1) + " of " + std::to_string(count);
}

// What a failed run of the pipeline means for one entry.
StrongResult PipelineFailure(const ChunkPipeline::Outcome& outcome, std::uint64_t chunkCount,
                             const std::string& entry, bool adding) {
    using Kind = ChunkPipeline::Outcome::Kind;
    // Done gives an Ok result, so callers can return this directly after any run; adding decides
    // whether a read or write failure blames the source file or the archive.
    switch (outcome.kind) {
    case Kind::Done:
        return {};
    case Kind::Cancelled:
        return StrongFailure(StrongStatus::Cancelled, "Cancelled.", entry);
    case Kind::ReadFailed:
        return StrongSystemFailure(
            outcome.error, adding ? "The file could not be read" : "The archive could not be read",
            entry);
    case Kind::SourceShort:
        return StrongFailure(StrongStatus::SourceChanged,
                             "The file got shorter while it was being added.", entry);
    // The pipeline reached the end of the archive file before the entry's last chunk was read.
    case Kind::ArchiveShort:
        return StrongFailure(StrongStatus::Damaged,
                             "The archive ends inside the entry's data, at " +
                                 ChunkWords(outcome.chunk, chunkCount) + ".",
                             entry);
    case Kind::WriteFailed:
        return StrongSystemFailure(outcome.error,
                                   adding ? "The archive could not be written"
                                          : "The extracted data could not be written",
                                   entry);
    // A chunk's tag did not check out, so its data was never handed to the sink.
    case Kind::ChunkFailed:
        return StrongFailure(StrongStatus::Damaged,
                             "The data does not authenticate at " +
                                 ChunkWords(outcome.chunk, chunkCount) +
                                 ": it was changed, or data from elsewhere was put in its place.",
                             entry);
    }
    // Reached only when kind holds a value outside the cases above.
    return StrongFailure(StrongStatus::IoError, "Unknown failure.", entry);
}

} // namespace

StrongResult StrongArchive::Add(const StrongEntry& meta, StrongSource& data,
                                const Progress& progress, std::uint64_t* addedId) {
    State& s = *s_;
    // Refuses a closed, damaged or read-only archive, or one whose counters are used up.
    if (StrongResult bad = s.CanWrite(); !bad.Ok()) {
        return bad;
    }
    // Made before the checks so that every failure below can name the entry.
    const std::string stored = meta.StoredName();
    if (!StrongEntryRecord::ValidName(meta.name) || !StrongEntryRecord::ValidPath(meta.path)) {
        return StrongFailure(StrongStatus::InvalidArgument,
                             "A name must be UTF-8 of 1 to " + std::to_string(strong::MaxText) +
                                 " bytes without '\\' or '/', a folder path UTF-8 of at most " +
                                 std::to_string(strong::MaxText) + " bytes.",
                             stored);
    }
    // Sizes above MaxEntrySize are refused, and so are nanosecond fields of a whole second or
    // more.
    if (meta.size > strong::MaxEntrySize || meta.modifiedNanoseconds >= 1000000000u) {
        return StrongFailure(StrongStatus::InvalidArgument, "The file is too large to store.",
                             stored);
    }
    // Ids come from the commit's nextId and rise by one per addition, which keeps them ascending
    // in file order for the binary search in IndexOf.
    const std::uint64_t id = s.commit.nextId;
    StrongEntry entry = meta;
    entry.id = id;
    StrongEntrySeal seal;
    seal.head.id = id;
    seal.head.size = meta.size;
    // A fresh salt per entry feeds EntryKey, so each entry's data is sealed under its own key.
    StrongKeys::Fill(s.options.random, seal.head.salt.data(), seal.head.salt.size());
    StrongKeys::Fill(s.options.random, seal.head.infoNonce.data(), seal.head.infoNonce.size());
    // The leading headBlock.size() bytes of the sealed records are kept as the head block, which
    // later extends the commit digest chain.
    const std::vector<unsigned char> records =
        StrongEntryRecord::Seal(entry, seal.head, s.directory, s.ArchiveId(), s.options.random);
    std::copy_n(records.begin(), seal.headBlock.size(), seal.headBlock.begin());
    const std::uint64_t chunks = StrongEntryRecord::ChunkCount(meta.size, s.ChunkSize());
    const SecureBytes key = StrongKeys::EntryKey(s.dataKey, s.ArchiveId(), id, seal.head.salt);
    const StrongChunkSealer sealer(s.header.preamble.cipher, key, s.ArchiveId(), id, chunks);
    if (!sealer.Ready()) {
        return StrongFailure(StrongStatus::IoError, "No locked memory could be had for the keys.",
                             stored);
    }

    // Everything goes after the committed end; until the commit record is written the
    // archive reads as it was, and what lies past that end is left over.
    const std::uint64_t at = s.commit.end;
    // Offset and length are set before anything is written so the entry record matches where its
    // bytes land.
    entry.offset = at;
    entry.length = StrongEntryRecord::EntryLength(meta.size, seal.head.infoLength, s.ChunkSize());
    // Cuts the file back to the committed end, dropping the records and any chunks written past
    // it.
    auto undo = [&](StrongResult result) {
        s.file.Truncate(static_cast<std::int64_t>(at));
        return result;
    };
    // The records go at the committed end, and the chunks follow directly after them.
    if (!s.file.WriteAt(records.data(), records.size(), static_cast<std::int64_t>(at))) {
        return undo(StrongSystemFailure(errno, "The archive could not be written", stored));
    }
    // PoolFor may give null, for a small entry or when one thread is asked for.
    ChunkPipeline pipeline(s.PoolFor(meta.size), s.ChunkSize());
    // With no callback the lambda always returns true; a callback that returns false cancels the
    // sealing.
    const ChunkPipeline::Outcome outcome = pipeline.Seal(
        sealer, meta.size, data, s.file, static_cast<std::int64_t>(at + records.size()),
        [&](std::uint64_t done) { return !progress || progress(done, meta.size); });
    if (outcome.kind != ChunkPipeline::Outcome::Kind::Done) {
        return undo(PipelineFailure(outcome, chunks, stored, true));
    }
    const std::uint64_t end = at + entry.length;
    const std::int64_t size = s.file.Size();
    // Bytes past end can be left over from an earlier addition that never committed; they are cut
    // so the committed end matches the file size.
    if (size > static_cast<std::int64_t>(end) && !s.file.Truncate(static_cast<std::int64_t>(end))) {
        return undo(StrongSystemFailure(errno, "The archive could not be written", stored));
    }
    // Copies the current commit and advances its end, count and next id, chaining the new head
    // block into the digest; WriteCommit supplies the sequence.
    StrongCommit next = s.commit;
    next.end = end;
    next.count += 1;
    next.nextId = id + 1;
    next.digest = StrongKeys::Chain(s.commit.digest, seal.headBlock);
    // The commit's own failure gains the entry's name before the file is cut back.
    if (StrongResult written = s.WriteCommit(std::move(next)); !written.Ok()) {
        written.entry = stored;
        return undo(written);
    }
    // The lists grow only after the commit record is written, keeping entries and seals in step
    // index by index.
    s.entries.push_back(std::move(entry));
    s.seals.push_back(seal);
    if (addedId != nullptr) {
        *addedId = id;
    }
    return {};
}

StrongResult StrongArchive::Extract(std::uint64_t id, StrongSink& sink, const Progress& progress) {
    State& s = *s_;
    if (!s.IsOpen()) {
        return StrongFailure(StrongStatus::NotOpen, "No archive is open.");
    }
    // A binary search by id; -1 means the id is absent.
    const std::ptrdiff_t index = s.IndexOf(id);
    if (index < 0) {
        return StrongFailure(StrongStatus::NotFound, "The archive has no such entry.");
    }
    const StrongEntry& entry = s.entries[static_cast<std::size_t>(index)];
    const StrongEntrySeal& seal = s.seals[static_cast<std::size_t>(index)];
    const std::uint64_t chunks = StrongEntryRecord::ChunkCount(entry.size, s.ChunkSize());
    // Rebuilds the key Add used from the stored salt, the archive id and the entry id.
    const SecureBytes key = StrongKeys::EntryKey(s.dataKey, s.ArchiveId(), id, seal.head.salt);
    const StrongChunkSealer sealer(s.header.preamble.cipher, key, s.ArchiveId(), id, chunks);
    if (!sealer.Ready()) {
        return StrongFailure(StrongStatus::IoError, "No locked memory could be had for the keys.",
                             entry.StoredName());
    }
    // The chunks start after the head block, the sealed info of infoLength bytes and one tag.
    const std::uint64_t dataOffset =
        entry.offset + strong::HeadBlockSize + seal.head.infoLength + strong::TagSize;
    // No damage or writability check here, so the entries that loaded from a damaged, read-only
    // archive can still be extracted.
    ChunkPipeline pipeline(s.PoolFor(entry.size), s.ChunkSize());
    const ChunkPipeline::Outcome outcome =
        pipeline.Open(sealer, entry.size, s.file, static_cast<std::int64_t>(dataOffset), &sink,
                      [&](std::uint64_t done) { return !progress || progress(done, entry.size); });
    // Done maps to an Ok result.
    return PipelineFailure(outcome, chunks, entry.StoredName(), false);
}

StrongResult StrongArchive::Extract(std::uint64_t id, int fd, const Progress& progress) {
    FdSink sink(fd);
    StrongResult result = Extract(id, sink, progress);
    // Nothing of data that did not authenticate stays behind, even for a careless caller.
    const std::int64_t keep = result.Ok() ? sink.Written() : 0;
    // Retries only when a signal interrupts the call; any other ftruncate error is ignored and the
    // extraction result stands.
    while (::ftruncate(fd, keep) != 0 && errno == EINTR) {
    }
    return result;
}

// Runs the full extraction into a sink that accepts every batch, so each chunk is still opened and
// authenticated and failures read as they would for Extract.
StrongResult StrongArchive::Test(std::uint64_t id, const Progress& progress) {
    class Discard final : public StrongSink {
    public:
        bool Write(const iovec*, int) override { return true; }
    } discard;
    return Extract(id, discard, progress);
}
