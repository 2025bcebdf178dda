/*
 * Serializes the commit record, pads it to the fixed plaintext size and seals it with the
 * directory cipher; Open reverses this. The associated data binds a label, the archive id, the
 * slot number and the stored nonce. Slot bytes copied into the other slot or into another archive
 * therefore fail to open. Open accepts a record only if it authenticates, its comment fits and its
 * counters are consistent.
 */
#include "StrongCommit.h"

#include <algorithm>

namespace {

// The label differs from those of the entry head and entry info records, so associated data of one
// record kind never equals another's.
std::vector<unsigned char> CommitAd(ByteSpan archiveId, int slot, ByteSpan nonce) {
    std::vector<unsigned char> ad;
    ByteWriter w(ad);
    w.Text("TVS1 commit");
    w.Bytes(archiveId);
    w.U8(static_cast<std::uint8_t>(slot));
    w.Bytes(nonce);
    return ad;
}

} // namespace

std::vector<unsigned char> StrongCommit::Seal(const StrongCipher& directory, ByteSpan archiveId,
                                              int slot, const StrongRandom& random) const {
    // The first 24 bytes are a fresh random nonce; the writer then appends the fields after them
    // in the same vector.
    std::vector<unsigned char> out(strong::NonceField);
    StrongKeys::Fill(random, out.data(), strong::NonceField);
    ByteWriter w(out);
    w.U64(sequence);
    w.U64(end);
    w.U64(count);
    w.U64(nextId);
    w.Bytes(digest);
    const std::size_t length = std::min(comment.size(), strong::MaxComment);
    w.U16(static_cast<std::uint16_t>(length));
    w.Text(std::string_view(comment).substr(0, length));
    // Zero padding up to 24 + 984 = 1008 bytes; the fields take at most 32 + 32 + 2 + 512 = 578,
    // so nothing is cut.
    out.resize(strong::NonceField + strong::CommitPlainSize, 0);
    const std::vector<unsigned char> ad =
        CommitAd(archiveId, slot, ByteSpan(out.data(), strong::NonceField));
    // Room for the 16-byte tag at offset 1008, giving the 1024-byte slot.
    out.resize(strong::CommitSlotSize);
    directory.SealInPlace(out.data() + strong::NonceField, strong::CommitPlainSize, out.data(), ad,
                          out.data() + strong::NonceField + strong::CommitPlainSize);
    return out;
}

bool StrongCommit::Open(ByteSpan slotBytes, const StrongCipher& directory, ByteSpan archiveId,
                        int slot) {
    if (slotBytes.size() != strong::CommitSlotSize) {
        return false;
    }
    // Decryption runs on this copy, leaving the caller's slot bytes unchanged.
    std::vector<unsigned char> plain(slotBytes.begin() + strong::NonceField,
                                     slotBytes.begin() + strong::NonceField +
                                         strong::CommitPlainSize);
    const std::vector<unsigned char> ad =
        CommitAd(archiveId, slot, slotBytes.first(strong::NonceField));
    if (!directory.OpenInPlace(plain.data(), plain.size(), slotBytes.data(), ad,
                               slotBytes.data() + strong::NonceField + strong::CommitPlainSize)) {
        return false;
    }
    ByteReader r(plain);
    std::uint16_t commentLength = 0;
    ByteSpan commentBytes;
    // The fixed fields take 66 of the 984 plaintext bytes, so these reads cannot run out.
    r.U64(sequence);
    r.U64(end);
    r.U64(count);
    r.U64(nextId);
    r.Array(digest);
    r.U16(commentLength);
    // The length is checked against MaxComment and then against the bytes left, and the second
    // check also covers a length past the end of the plaintext.
    if (commentLength > strong::MaxComment || !r.Take(commentLength, commentBytes)) {
        return false;
    }
    comment.assign(commentBytes.begin(), commentBytes.end());
    // A fresh record (end 4096, count 0, nextId 1) passes, while count 1 with nextId 1 is
    // rejected.
    return end >= strong::HeaderSize && nextId >= 1 && count < nextId;
}
