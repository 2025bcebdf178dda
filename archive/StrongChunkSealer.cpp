/*
 * Derives each chunk's nonce and associated data from its index, then hands them to the entry
 * cipher for in-place sealing or opening with a detached tag. The constructor copies the archive
 * id into a fixed IdSize array. After that, Seal and Open only read member state.
 */
#include "StrongChunkSealer.h"

#include <algorithm>

namespace {

void PutU64(unsigned char* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
    }
}

} // namespace

StrongChunkSealer::StrongChunkSealer(strong::CipherId cipher, const SecureBytes& entryKey,
                                     ByteSpan archiveId, std::uint64_t entryId,
                                     std::uint64_t chunkCount)
    : cipher_(cipher, entryKey.View()), entryId_(entryId), chunkCount_(chunkCount) {
    // A shorter id leaves the remaining bytes zero, and a longer one is cut to IdSize.
    std::copy_n(archiveId.begin(), std::min(archiveId.size(), archiveId_.size()),
                archiveId_.begin());
}

StrongChunkSealer::Ad StrongChunkSealer::AdFor(std::uint64_t index) const {
    Ad ad{};
    std::copy(archiveId_.begin(), archiveId_.end(), ad.begin());
    // Layout: archive id in bytes 0–15, entry id at 16, chunk index at 24, last-chunk mark at 32.
    PutU64(ad.data() + strong::IdSize, entryId_);
    PutU64(ad.data() + strong::IdSize + 8, index);
    // Only the final index is marked: with 3 chunks, index 2 gets 1 and indexes 0 and 1 get 0.
    ad[strong::IdSize + 16] = index + 1 == chunkCount_ ? 1 : 0;
    return ad;
}

StrongChunkSealer::Nonce StrongChunkSealer::NonceFor(std::uint64_t index) {
    Nonce nonce{};
    // The index fills the first 8 bytes and the rest of the nonce stays zero, so each chunk of an
    // entry gets a distinct nonce.
    PutU64(nonce.data(), index);
    return nonce;
}

void StrongChunkSealer::Seal(std::uint64_t index, unsigned char* data, std::size_t size,
                             unsigned char* tag) const {
    const Nonce nonce = NonceFor(index);
    const Ad ad = AdFor(index);
    cipher_.SealInPlace(data, size, nonce.data(), ad, tag);
}

bool StrongChunkSealer::Open(std::uint64_t index, unsigned char* data, std::size_t size,
                             const unsigned char* tag) const {
    const Nonce nonce = NonceFor(index);
    const Ad ad = AdFor(index);
    return cipher_.OpenInPlace(data, size, nonce.data(), ad, tag);
}
