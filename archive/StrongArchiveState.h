#pragma once
// What an open strong archive holds, shared by the files that implement StrongArchive.
#include "ArchiveFile.h"
#include "StrongArchive.h"
#include "StrongCommit.h"
#include "StrongHeader.h"
#include "StrongWalk.h"
#include "WorkerPool.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct StrongArchive::State {
    std::string path;
    StrongOpenOptions options;
    ArchiveFile file;
    bool writable = false;
    StrongHeader header;
    int keySlot = 0; // the slot the password opened
    SecureBytes master;
    SecureBytes dataKey;
    StrongCipher directory;
    StrongCommit commit;
    int commitSlot = 0; // the slot holding commit
    std::vector<StrongEntry> entries;
    std::vector<StrongEntrySeal> seals; // one per entry
    StrongResult damage;
    std::unique_ptr<WorkerPool> pool;

    bool IsOpen() const { return file.IsOpen(); }
    ByteSpan ArchiveId() const { return header.preamble.archiveId; }
    std::uint32_t ChunkSize() const { return header.preamble.chunkSize; }
    // Ok when the archive may be changed now.
    StrongResult CanWrite() const;
    // Sets the directory and data keys from the master key.
    bool DeriveKeys();
    // Reads the commit slots and walks the entries with the keys set; the result is Ok
    // or Damaged (damage is set too).
    StrongResult Load();
    // Seals next as the new state into the slot that does not hold the current one.
    StrongResult WriteCommit(StrongCommit next);
    StrongResult Flush();
    std::ptrdiff_t IndexOf(std::uint64_t id) const;
    // The workers for an entry of size bytes: null when one thread is asked for, or the
    // entry is too small to share out (the threads are then not even started).
    WorkerPool* PoolFor(std::uint64_t size);
    void Reset(); // closes the file and wipes the keys
};

StrongResult StrongFailure(StrongStatus status, std::string what, std::string entry = {});
// A failed system call while doing something: NoSpace for a full disk, else IoError.
StrongResult StrongSystemFailure(int error, const std::string& doing, std::string entry = {});
