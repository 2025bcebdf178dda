#pragma once
// The sealed records in front of an entry's data: the head (fixed size, sealed with the
// directory key under a random nonce stored before it) says the entry id, the data size,
// the length of the info record and the entry's salt; the info record (sealed with the
// directory key under a nonce kept in the head) holds attributes, time, path and name.
#include "StrongBytes.h"
#include "StrongCipher.h"
#include "StrongEntry.h"
#include "StrongFormat.h"
#include "StrongKeys.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct StrongEntryHead {
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::uint32_t infoLength = 0; // plaintext bytes of the info record
    std::array<unsigned char, strong::IdSize> salt{};
    std::array<unsigned char, strong::NonceField> infoNonce{};
};

class StrongEntryRecord {
public:
    enum class Verdict { Ok, Damaged, Unsupported };

    // The head block and the sealed info record of a new entry, one after the other.
    // head.infoLength is set here; salt and info nonce must be filled in.
    static std::vector<unsigned char> Seal(const StrongEntry& entry, StrongEntryHead& head,
                                           const StrongCipher& directory, ByteSpan archiveId,
                                           const StrongRandom& random);
    static Verdict OpenHead(ByteSpan block, const StrongCipher& directory, ByteSpan archiveId,
                            StrongEntryHead& head);
    // sealed: the info record with its tag (head.infoLength + TagSize bytes).
    static Verdict OpenInfo(ByteSpan sealed, const StrongEntryHead& head,
                            const StrongCipher& directory, ByteSpan archiveId, StrongEntry& entry);

    static std::uint64_t ChunkCount(std::uint64_t size, std::uint32_t chunkSize);
    // Bytes of an entry in the file, or 0 when that would not fit in 63 bits.
    static std::uint64_t EntryLength(std::uint64_t size, std::uint32_t infoLength,
                                     std::uint32_t chunkSize);
    // What an entry's texts must be to be stored: valid UTF-8, no NUL, a name without
    // '\' or '/' of 1 to MaxText bytes, a path of at most MaxText bytes.
    static bool ValidName(std::string_view name);
    static bool ValidPath(std::string_view path);
    static bool ValidUtf8(std::string_view text);
};
