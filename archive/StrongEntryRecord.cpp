/*
 * Builds and parses the two sealed records in front of an entry's chunks, both under the directory
 * cipher. Seal writes the head block first: a random nonce, then the 64-byte head sealed with
 * associated data of a label, the archive id and that nonce. It then appends the info record,
 * sealed under head.infoNonce with associated data of another label, the archive id and the entry
 * id. OpenHead has to succeed before OpenInfo, which needs the head's infoLength, infoNonce and
 * id. The remaining functions compute chunk counts and on-disk lengths, and check the texts a
 * stored entry may carry.
 */
#include "StrongEntryRecord.h"

namespace {

std::vector<unsigned char> HeadAd(ByteSpan archiveId, ByteSpan nonce) {
    std::vector<unsigned char> ad;
    ByteWriter w(ad);
    w.Text("TVS1 entry head");
    w.Bytes(archiveId);
    w.Bytes(nonce);
    return ad;
}

// Binding the entry id means an info record moved under another entry's head fails to open.
std::vector<unsigned char> InfoAd(ByteSpan archiveId, std::uint64_t id) {
    std::vector<unsigned char> ad;
    ByteWriter w(ad);
    w.Text("TVS1 entry info");
    w.Bytes(archiveId);
    w.U64(id);
    return ad;
}

} // namespace

std::vector<unsigned char> StrongEntryRecord::Seal(const StrongEntry& entry, StrongEntryHead& head,
                                                   const StrongCipher& directory,
                                                   ByteSpan archiveId, const StrongRandom& random) {
    // For example, path "a\b" (3 bytes) and name "x.txt" (5 bytes) give 24 + 3 + 5 = 32.
    head.infoLength =
        static_cast<std::uint32_t>(strong::InfoFixedSize + entry.path.size() + entry.name.size());
    std::vector<unsigned char> out(strong::NonceField);
    StrongKeys::Fill(random, out.data(), strong::NonceField);
    ByteWriter w(out);
    w.U64(head.id);
    w.U64(head.size);
    w.U32(head.infoLength);
    // Written as zero; OpenHead treats any other value as Unsupported.
    w.U32(0); // flags
    w.Bytes(head.salt);
    // The head plaintext is 8 + 8 + 4 + 4 + 16 + 24 = 64 bytes, exactly HeadPlainSize, so the
    // resize below only adds the tag.
    w.Bytes(head.infoNonce);
    const std::vector<unsigned char> headAd =
        HeadAd(archiveId, ByteSpan(out.data(), strong::NonceField));
    // 24 + 64 + 16 = 104 bytes, with the tag at offset 88.
    out.resize(strong::HeadBlockSize);
    directory.SealInPlace(out.data() + strong::NonceField, strong::HeadPlainSize, out.data(),
                          headAd, out.data() + strong::NonceField + strong::HeadPlainSize);

    // The writer holds out by reference, so the info fields land after the 104-byte head block,
    // starting at offset 104.
    const std::size_t infoAt = out.size();
    w.U32(entry.attributes);
    w.I64(entry.modifiedSeconds);
    w.U32(entry.modifiedNanoseconds);
    w.U32(static_cast<std::uint32_t>(entry.path.size()));
    w.U32(static_cast<std::uint32_t>(entry.name.size()));
    w.Text(entry.path);
    w.Text(entry.name);
    out.resize(out.size() + strong::TagSize);
    // The nonce is head.infoNonce as the caller filled it; nothing here generates it.
    directory.SealInPlace(out.data() + infoAt, head.infoLength, head.infoNonce.data(),
                          InfoAd(archiveId, head.id), out.data() + infoAt + head.infoLength);
    return out;
}

StrongEntryRecord::Verdict StrongEntryRecord::OpenHead(ByteSpan block,
                                                       const StrongCipher& directory,
                                                       ByteSpan archiveId, StrongEntryHead& head) {
    if (block.size() != strong::HeadBlockSize) {
        return Verdict::Damaged;
    }
    std::array<unsigned char, strong::HeadPlainSize> plain{};
    // The plaintext is copied out so that decryption leaves the caller's block unchanged.
    std::copy_n(block.begin() + strong::NonceField, plain.size(), plain.begin());
    if (!directory.OpenInPlace(plain.data(), plain.size(), block.data(),
                               HeadAd(archiveId, block.first(strong::NonceField)),
                               block.data() + strong::NonceField + strong::HeadPlainSize)) {
        return Verdict::Damaged;
    }
    // The 64 plaintext bytes hold exactly these fields, so no read can fail.
    ByteReader r(plain);
    std::uint32_t flags = 0;
    r.U64(head.id);
    r.U64(head.size);
    r.U32(head.infoLength);
    r.U32(flags);
    r.Array(head.salt);
    r.Array(head.infoNonce);
    if (flags != 0) {
        return Verdict::Unsupported;
    }
    // The info length must leave at least one text byte past the 24 fixed bytes and at most 24 + 2
    // × 32767 = 65558.
    if (head.id == 0 || head.size > strong::MaxEntrySize ||
        head.infoLength <= strong::InfoFixedSize || head.infoLength > strong::MaxInfoSize) {
        return Verdict::Damaged;
    }
    return Verdict::Ok;
}

StrongEntryRecord::Verdict StrongEntryRecord::OpenInfo(ByteSpan sealed, const StrongEntryHead& head,
                                                       const StrongCipher& directory,
                                                       ByteSpan archiveId, StrongEntry& entry) {
    // For example, an infoLength of 32 needs exactly 48 bytes.
    if (sealed.size() != std::size_t{head.infoLength} + strong::TagSize) {
        return Verdict::Damaged;
    }
    std::vector<unsigned char> plain(sealed.begin(), sealed.begin() + head.infoLength);
    if (!directory.OpenInPlace(plain.data(), plain.size(), head.infoNonce.data(),
                               InfoAd(archiveId, head.id), sealed.data() + head.infoLength)) {
        return Verdict::Damaged;
    }
    ByteReader r(plain);
    std::uint32_t pathLength = 0;
    std::uint32_t nameLength = 0;
    ByteSpan path;
    ByteSpan name;
    r.U32(entry.attributes);
    r.I64(entry.modifiedSeconds);
    r.U32(entry.modifiedNanoseconds);
    r.U32(pathLength);
    r.U32(nameLength);
    // The sum is taken in 64 bits so that two large 32-bit lengths cannot wrap. It must equal the
    // bytes left: with infoLength 32 and the 24 fixed bytes read, 8 remain, which fits path 3 +
    // name 5.
    if (std::uint64_t{pathLength} + nameLength != r.Left() || !r.Take(pathLength, path) ||
        !r.Take(nameLength, name) || entry.modifiedNanoseconds >= 1000000000u) {
        return Verdict::Damaged;
    }
    entry.path.assign(path.begin(), path.end());
    entry.name.assign(name.begin(), name.end());
    // A record that authenticates but carries texts a writer would refuse is still reported as
    // Damaged.
    if (!ValidPath(entry.path) || !ValidName(entry.name)) {
        return Verdict::Damaged;
    }
    entry.id = head.id;
    entry.size = head.size;
    return Verdict::Ok;
}

std::uint64_t StrongEntryRecord::ChunkCount(std::uint64_t size, std::uint32_t chunkSize) {
    // Rounds up: size 1000 with 512-byte chunks gives 1 + 1 = 2 chunks, size 0 gives none, and a
    // chunk size of 0 gives 0.
    return chunkSize == 0 ? 0 : size / chunkSize + (size % chunkSize != 0 ? 1 : 0);
}

std::uint64_t StrongEntryRecord::EntryLength(std::uint64_t size, std::uint32_t infoLength,
                                             std::uint32_t chunkSize) {
    // 0 is the failure value.
    if (size > strong::MaxEntrySize || chunkSize < strong::MinChunkSize) {
        return 0;
    }
    // MaxEntrySize plus a tag per chunk of at least 512 bytes stays far below 2^63.
    return strong::HeadBlockSize + std::uint64_t{infoLength} + strong::TagSize + size +
           ChunkCount(size, chunkSize) * strong::TagSize;
}

bool StrongEntryRecord::ValidName(std::string_view name) {
    return !name.empty() && name.size() <= strong::MaxText &&
           name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos &&
           ValidUtf8(name);
}

bool StrongEntryRecord::ValidPath(std::string_view path) {
    // Unlike a name, a path may be empty and may contain '\' separators.
    return path.size() <= strong::MaxText && path.find('\0') == std::string_view::npos &&
           ValidUtf8(path);
}

// Checks lead bytes, continuation bytes and the decoded value of every multi-byte sequence.
bool StrongEntryRecord::ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        // Needs at least extra more bytes after position i; a sequence cut off at the end fails.
        if (text.size() - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0u) != 0x80u) {
                return false;
            }
            code = (code << 6) | (d & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below 0x800, and is refused. ED A0 80 gives 0xD800 and F4 90 80
        // 80 gives 0x110000, and both are refused too.
        if (code < least[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}
