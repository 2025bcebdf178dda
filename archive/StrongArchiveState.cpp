/*
 * Shared helpers behind StrongArchive: results built from statuses and errno values, the gate
 * before changes, key derivation, loading the committed state, writing commits, lookup by id and a
 * worker pool made on demand. Load opens both commit slots with the directory cipher, so
 * DeriveKeys must run first; it takes the valid slot with the higher sequence, walks the entries
 * it covers and records any fault in damage, which CanWrite then uses to refuse changes.
 * WriteCommit always writes into the slot not holding the current commit, so the older state stays
 * readable until the new one is written.
 */
#include "StrongArchiveState.h"

#include "ChunkPipeline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

StrongResult StrongFailure(StrongStatus status, std::string what, std::string entry) {
    return {status, std::move(what), std::move(entry)};
}

// ENOSPC and EDQUOT become NoSpace; the text is doing, a colon and the system's message, e.g. "The
// archive could not be written: No space left on device."
StrongResult StrongSystemFailure(int error, const std::string& doing, std::string entry) {
    const StrongStatus status =
        error == ENOSPC || error == EDQUOT ? StrongStatus::NoSpace : StrongStatus::IoError;
    return StrongFailure(status, doing + ": " + std::strerror(error) + ".", std::move(entry));
}

StrongResult StrongArchive::State::CanWrite() const {
    if (!IsOpen()) {
        return StrongFailure(StrongStatus::NotOpen, "No archive is open.");
    }
    if (!damage.Ok()) {
        return StrongFailure(StrongStatus::Damaged,
                             "The archive is damaged and cannot be changed: " + damage.what,
                             damage.entry);
    }
    if (!writable) {
        return StrongFailure(StrongStatus::ReadOnly, "The archive is open read-only.");
    }
    // Counters at their ends (only a forged archive gets there): a wrapped sequence
    // would make the next commit look older than the last, a wrapped id would be reused.
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // The sequence must leave room for two more steps, since Remove writes sequence + 2; a nextId
    // at the maximum would wrap when Add stores id + 1.
    if (commit.sequence > most - 2 || commit.nextId == most) {
        return StrongFailure(StrongStatus::Damaged,
                             "The archive's commit sequence or entry ids are used up.");
    }
    return {};
}

// The directory key is a local and goes out of scope once the directory cipher is built from it;
// Ready fails when that cipher could not be made.
bool StrongArchive::State::DeriveKeys() {
    const SecureBytes directoryKey = StrongKeys::DirectoryKey(master);
    dataKey = StrongKeys::DataKey(master);
    if (directoryKey.Empty() || dataKey.Empty()) {
        return false;
    }
    directory = StrongCipher(header.preamble.cipher, directoryKey.View());
    return directory.Ready();
}

StrongResult StrongArchive::State::Load() {
    // Cleared first so a failed load leaves no stale entries behind.
    entries.clear();
    seals.clear();
    damage = {};
    // Both slots are read as one run from slot 0's offset, with slot i taken at i times
    // CommitSlotSize.
    std::vector<unsigned char> slots(2 * strong::CommitSlotSize);
    const std::int64_t fileSize = file.Size();
    if (fileSize < 0 || !file.ReadExact(slots.data(), slots.size(),
                                        static_cast<std::int64_t>(strong::CommitSlotOffset[0]))) {
        damage = StrongSystemFailure(errno, "The archive could not be read");
        return damage;
    }
    StrongCommit found[2];
    bool valid[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const ByteSpan bytes(slots.data() + static_cast<std::size_t>(i) * strong::CommitSlotSize,
                             strong::CommitSlotSize);
        // Each record is opened with its own slot index, the same index Seal is given when writing
        // it.
        valid[i] = found[i].Open(bytes, directory, ArchiveId(), i);
    }
    if (!valid[0] && !valid[1]) {
        damage = StrongFailure(StrongStatus::Damaged,
                               "Both commit records of the archive header are damaged.");
        return damage;
    }
    // WriteCommit always raises the sequence, so two valid slots with the same sequence cannot
    // both be genuine.
    if (valid[0] && valid[1] && found[0].sequence == found[1].sequence) {
        damage = StrongFailure(StrongStatus::Damaged,
                               "The two commit records of the archive header disagree.");
        return damage;
    }
    // Slot 0 wins when slot 1 is invalid, or when both are valid and slot 0's sequence is higher;
    // sequences 7 and 8 pick slot 1.
    commitSlot = !valid[1] || (valid[0] && found[0].sequence > found[1].sequence) ? 0 : 1;
    commit = found[commitSlot];
    StrongWalk::Result walk = StrongWalk::Walk(file, static_cast<std::uint64_t>(fileSize), commit,
                                               directory, ArchiveId(), ChunkSize());
    entries = std::move(walk.entries);
    seals = std::move(walk.seals);
    // The entries the walk did open are kept even on failure; an unsupported entry outranks
    // damage, and a bad slot is reported only when the walk found no fault.
    if (walk.unsupported) {
        damage = StrongFailure(StrongStatus::Unsupported, walk.what, walk.entry);
    } else if (walk.damaged) {
        damage = StrongFailure(StrongStatus::Damaged, walk.what, walk.entry);
    } else if (!valid[0] || !valid[1]) {
        // Both slots are always written whole; one that does not open was damaged later.
        damage = StrongFailure(StrongStatus::Damaged, "Commit record " +
                                                          std::to_string(valid[0] ? 1 : 0) +
                                                          " of the archive header is damaged.");
    }
    return damage;
}

StrongResult StrongArchive::State::WriteCommit(StrongCommit next) {
    const int slot = 1 - commitSlot;
    next.sequence = commit.sequence + 1;
    const std::vector<unsigned char> bytes =
        next.Seal(directory, ArchiveId(), slot, options.random);
    // One write inside the first page: a killed process leaves either slot whole.
    if (options.durable && ::fdatasync(file.Fd()) != 0) {
        return StrongSystemFailure(errno, "The archive could not be flushed to the disk");
    }
    if (!file.WriteAt(bytes.data(), bytes.size(),
                      static_cast<std::int64_t>(strong::CommitSlotOffset[slot]))) {
        return StrongSystemFailure(errno, "The archive's commit record could not be written");
    }
    // Memory changes only after the slot write succeeds; with durable set, a failed flush returns
    // an error after the new commit has already been adopted.
    commit = std::move(next);
    commitSlot = slot;
    if (options.durable) {
        return Flush();
    }
    return {};
}

StrongResult StrongArchive::State::Flush() {
    if (::fdatasync(file.Fd()) != 0) {
        return StrongSystemFailure(errno, "The archive could not be flushed to the disk");
    }
    return {};
}

// Binary search, valid only while ids ascend; -1 when absent.
std::ptrdiff_t StrongArchive::State::IndexOf(std::uint64_t id) const {
    // Ids rise in file order.
    const auto it =
        std::lower_bound(entries.begin(), entries.end(), id,
                         [](const StrongEntry& e, std::uint64_t v) { return e.id < v; });
    return it != entries.end() && it->id == id ? it - entries.begin() : -1;
}

WorkerPool* StrongArchive::State::PoolFor(std::uint64_t size) {
    const unsigned threads = options.threads == 0 ? WorkerPool::DefaultThreads() : options.threads;
    // Entries of at most BatchBytes get no pool; the pool is made on first need and reused.
    if (threads <= 1 || size <= ChunkPipeline::BatchBytes) {
        return nullptr;
    }
    if (!pool) {
        pool = std::make_unique<WorkerPool>(threads);
    }
    return pool.get();
}

// The path, options, slot indices and pool are left as they are.
void StrongArchive::State::Reset() {
    file.Close();
    writable = false;
    master = {};
    dataKey = {};
    directory = {};
    header = {};
    commit = {};
    entries.clear();
    seals.clear();
    damage = {};
}
