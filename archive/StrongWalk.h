#pragma once
// Reads the directory of a strong archive: walks the entries from the end of the header
// to the committed end, opening each head and info record, and checks that the walk
// lands exactly on the committed end with the committed count and chain digest, so that
// no entry was cut away, added, swapped or reordered. Reads through a window of its own,
// so a directory of many small entries costs few system calls.
#include "ArchiveFile.h"
#include "StrongCipher.h"
#include "StrongCommit.h"
#include "StrongEntry.h"
#include "StrongEntryRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the archive needs of an entry beyond its listing: its head (salt, info length)
// and the head block as stored, which the chain digest covers.
struct StrongEntrySeal {
    StrongEntryHead head;
    std::array<unsigned char, strong::HeadBlockSize> headBlock{};
};

class StrongWalk {
public:
    struct Result {
        std::vector<StrongEntry> entries; // every entry read and checked
        std::vector<StrongEntrySeal> seals;
        bool damaged = false;
        bool unsupported = false;
        std::string what;  // what is wrong, when damaged or unsupported
        std::string entry; // the entry concerned, when it could be named
    };

    static Result Walk(const ArchiveFile& file, std::uint64_t fileSize, const StrongCommit& commit,
                       const StrongCipher& directory, ByteSpan archiveId, std::uint32_t chunkSize);
};
