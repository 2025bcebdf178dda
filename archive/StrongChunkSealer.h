#pragma once
// Seals and opens the data chunks of one entry. The entry key comes from the entry's
// random salt, so no two additions ever share a key; the nonce is the chunk number, and
// the archive id, entry id, chunk number and a last-chunk mark are bound in as
// associated data, so a chunk that was changed, dropped, reordered, or moved to another
// entry or archive does not open. Safe to use from several threads at once.
#include "SecureBytes.h"
#include "StrongBytes.h"
#include "StrongCipher.h"
#include "StrongFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

class StrongChunkSealer {
public:
    StrongChunkSealer(strong::CipherId cipher, const SecureBytes& entryKey, ByteSpan archiveId,
                      std::uint64_t entryId, std::uint64_t chunkCount);

    bool Ready() const { return cipher_.Ready(); }
    std::uint64_t ChunkCount() const { return chunkCount_; }

    void Seal(std::uint64_t index, unsigned char* data, std::size_t size, unsigned char* tag) const;
    bool Open(std::uint64_t index, unsigned char* data, std::size_t size,
              const unsigned char* tag) const;

    using Ad = std::array<unsigned char, strong::IdSize + 8 + 8 + 1>;
    using Nonce = std::array<unsigned char, strong::NonceField>;
    Ad AdFor(std::uint64_t index) const;
    static Nonce NonceFor(std::uint64_t index);

private:
    StrongCipher cipher_;
    std::array<unsigned char, strong::IdSize> archiveId_{};
    std::uint64_t entryId_ = 0;
    std::uint64_t chunkCount_ = 0;
};
