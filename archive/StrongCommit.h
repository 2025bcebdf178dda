#pragma once
// The commit record of a strong archive: how far the committed entries reach, how many
// there are, the chain digest over their heads, the next entry id and the comment.
// Sealed with the directory key into one of the two commit slots; the valid slot with
// the higher sequence number is the archive's state.
#include "StrongBytes.h"
#include "StrongCipher.h"
#include "StrongFormat.h"
#include "StrongKeys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct StrongCommit {
    std::uint64_t sequence = 0;
    std::uint64_t end = strong::HeaderSize; // offset just past the last committed entry
    std::uint64_t count = 0;
    std::uint64_t nextId = 1;
    std::array<unsigned char, strong::DigestSize> digest{}; // zero for no entries
    std::string comment;                                    // UTF-8, at most MaxComment bytes

    // The CommitSlotSize bytes of slot 0 or 1.
    std::vector<unsigned char> Seal(const StrongCipher& directory, ByteSpan archiveId, int slot,
                                    const StrongRandom& random) const;
    // False when the slot does not authenticate or holds a record no writer makes.
    bool Open(ByteSpan slotBytes, const StrongCipher& directory, ByteSpan archiveId, int slot);
};
