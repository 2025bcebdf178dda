/*
 * Decodes and encodes the 4096-byte header: the checksummed preamble, two checksummed key slots
 * and the unused ranges that must be zero. Decode checks the signature, the length and the
 * preamble checksum before trusting any field. It then fills preamble and both slots, classifying
 * each slot as damaged, unsupported or used, and keeps the exact preamble bytes it read. WrapAd
 * builds the associated data for wrapping the master key from those kept bytes and a slot's
 * leading fields. It falls back to a freshly encoded preamble when Decode has not kept one.
 */
#include "StrongHeader.h"

#include "StrongCipher.h"

#include <algorithm>

namespace {

// Generation 4, algorithm 1, reserved 3, opsLimit 8, memLimit 8, salt 16: 40 bytes, ending where
// the slot's nonce begins.
constexpr std::size_t SlotFieldsBeforeNonce = 40;

// Compares the sum of the first 240 bytes with the 16 bytes stored at 240.
bool ChecksumHolds(ByteSpan record) {
    const auto sum = StrongKeys::Sum(record.first(strong::ChecksummedSize));
    return std::equal(sum.begin(), sum.end(), record.begin() + strong::ChecksummedSize);
}

void Close(std::vector<unsigned char>& record) {
    // Zero-pads the fields to 240 bytes, then appends the 16-byte sum, giving the 256 bytes of a
    // preamble or key slot.
    record.resize(strong::ChecksummedSize, 0);
    const auto sum = StrongKeys::Sum(record);
    record.insert(record.end(), sum.begin(), sum.end());
}

} // namespace

bool StrongHeader::HasSignature(ByteSpan firstBytes) {
    // Input shorter than the signature counts as not strong rather than as an error.
    return firstBytes.size() >= strong::Signature.size() &&
           std::equal(strong::Signature.begin(), strong::Signature.end(), firstBytes.begin());
}

StrongHeader::Verdict StrongHeader::Decode(ByteSpan header, std::string& what) {
    if (!HasSignature(header)) {
        what = "The file is not a strong archive.";
        return Verdict::NotStrong;
    }
    // Because the signature is checked first, a file that has it but is shorter than 4096 bytes is
    // reported as Damaged, not NotStrong.
    if (header.size() < strong::HeaderSize) {
        what = "The archive is cut short inside its header.";
        return Verdict::Damaged;
    }
    const ByteSpan pre = header.subspan(strong::PreambleOffset, strong::PreambleSize);
    if (!ChecksumHolds(pre)) {
        what = "The archive header is damaged.";
        return Verdict::Damaged;
    }
    ByteReader r(pre);
    std::uint32_t headerSize = 0;
    std::uint8_t cipher = 0;
    // The preamble holds 40 bytes of fields within its 256, so these reads cannot fail.
    r.Skip(strong::Signature.size());
    r.U16(preamble.versionMajor);
    r.U16(preamble.versionMinor);
    r.U32(headerSize);
    r.U8(cipher);
    r.Skip(3);
    r.U32(preamble.chunkSize);
    r.Array(preamble.archiveId);
    // Only the major version and header size must match; any minor version is read.
    if (preamble.versionMajor != strong::VersionMajor || headerSize != strong::HeaderSize) {
        what = "The archive was made by a newer version of the strong format (" +
               std::to_string(preamble.versionMajor) + "." + std::to_string(preamble.versionMinor) +
               ").";
        return Verdict::Unsupported;
    }
    preamble.cipher = static_cast<strong::CipherId>(cipher);
    // The value is checked after the cast because any byte may be stored there.
    if (preamble.cipher != strong::CipherId::XChaCha20Poly1305 &&
        preamble.cipher != strong::CipherId::Aes256Gcm) {
        what = "The archive uses a cipher this version does not know (" + std::to_string(cipher) +
               ").";
        return Verdict::Unsupported;
    }
    if (preamble.chunkSize < strong::MinChunkSize || preamble.chunkSize > strong::MaxChunkSize) {
        what = "The archive's chunk size (" + std::to_string(preamble.chunkSize) +
               " bytes) is outside what this version reads.";
        return Verdict::Unsupported;
    }
    // Bytes 768–1023 and 3072–4095 must be zero.
    for (const auto& range : strong::UnusedRanges) {
        if (!AllZero(header.subspan(range[0], range[1] - range[0]))) {
            what = "The archive header is damaged (its unused bytes are not zero).";
            return Verdict::Damaged;
        }
    }
    // Kept so that WrapAd uses the preamble bytes as stored.
    readPreamble_.assign(pre.begin(), pre.end());
    for (int i = 0; i < 2; ++i) {
        const ByteSpan bytes = header.subspan(strong::KeySlotOffset[i], strong::KeySlotSize);
        StrongKeySlot& slot = slots[static_cast<std::size_t>(i)];
        // Resetting first keeps no state from an earlier decode; an all-zero slot stays at its
        // default state.
        slot = {};
        if (AllZero(bytes)) {
            continue;
        }
        if (!ChecksumHolds(bytes)) {
            slot.state = StrongKeySlot::State::Damaged;
            continue;
        }
        ByteReader s(bytes);
        std::uint8_t algorithm = 0;
        ByteSpan reserved;
        s.U32(slot.generation);
        s.U8(algorithm);
        s.Take(3, reserved);
        s.U64(slot.kdf.opsLimit);
        s.U64(slot.kdf.memLimit);
        s.Array(slot.salt);
        s.Array(slot.nonce);
        s.Array(slot.wrapped);
        // A slot is Used only with the known key derivation, a nonzero generation and zero
        // reserved bytes; a slot that passes its checksum but fails any of these is Unsupported.
        slot.state = algorithm == strong::KdfArgon2id13 && slot.generation != 0 && AllZero(reserved)
                         ? StrongKeySlot::State::Used
                         : StrongKeySlot::State::Unsupported;
    }
    return Verdict::Ok;
}

std::vector<unsigned char> StrongHeader::EncodePreamble() const {
    std::vector<unsigned char> out;
    ByteWriter w(out);
    w.Bytes(strong::Signature);
    w.U16(preamble.versionMajor);
    w.U16(preamble.versionMinor);
    w.U32(strong::HeaderSize);
    w.U8(static_cast<std::uint8_t>(preamble.cipher));
    w.Zeros(3);
    w.U32(preamble.chunkSize);
    w.Bytes(preamble.archiveId);
    Close(out);
    return out;
}

std::vector<unsigned char> StrongHeader::EncodeKeySlot(int index) const {
    const StrongKeySlot& slot = slots[static_cast<std::size_t>(index)];
    std::vector<unsigned char> out;
    // Any slot not Used is written as 256 zero bytes, which Decode reads back as an unused slot.
    if (slot.state != StrongKeySlot::State::Used) {
        out.assign(strong::KeySlotSize, 0);
        return out;
    }
    ByteWriter w(out);
    w.U32(slot.generation);
    w.U8(strong::KdfArgon2id13);
    w.Zeros(3);
    w.U64(slot.kdf.opsLimit);
    w.U64(slot.kdf.memLimit);
    w.Bytes(slot.salt);
    w.Bytes(slot.nonce);
    w.Bytes(slot.wrapped);
    Close(out);
    return out;
}

std::vector<unsigned char> StrongHeader::WrapAd(int index) const {
    std::vector<unsigned char> ad = readPreamble_.empty() ? EncodePreamble() : readPreamble_;
    const std::vector<unsigned char> slot = EncodeKeySlot(index);
    // Only the fields before the nonce are bound, so the associated data does not include the
    // nonce and wrapped key.
    ad.insert(ad.end(), slot.begin(), slot.begin() + SlotFieldsBeforeNonce);
    return ad;
}
