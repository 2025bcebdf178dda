/*
 * Converts ArchiveHeader to and from its 404-byte little-endian layout: magic at 0, chunk size at
 * 4, comment length at 8 and text at 12, checksum at 140, the 256-byte masked table at 144 and
 * password length at 400.
 */
#include "ArchiveHeader.h"

#include "LittleEndian.h"

#include <algorithm>

std::int32_t ArchiveHeader::CheckChunk(std::int32_t size) {
    // Out-of-range sizes fall back to DefaultChunk: 100 becomes 32768, while 4096 stays.
    return (size < 512 || size >= 2048001) ? DefaultChunk : size;
}

std::string ArchiveHeader::CommentBytes(const std::string& comment) {
    const std::string text = comment.substr(0, CommentField);
    std::string out;
    le::PutI32(out, static_cast<std::int32_t>(text.size()));
    out += text;
    out.append(CommentField - text.size(), ' ');
    return out;
}

std::string ArchiveHeader::Serialize() const {
    std::string out(Magic, 4);
    const std::int32_t chunk = CheckChunk(chunkSize);
    // The default is stored as 0, which CheckChunk reads back as the default.
    le::PutI32(out, chunk == DefaultChunk ? 0 : chunk);
    out += CommentBytes(comment);
    le::PutI32(out, checksum);
    out.append(reinterpret_cast<const char*>(maskedTable.data()), maskedTable.size());
    le::PutI32(out, passwordLength);
    return out;
}

bool ArchiveHeader::HasMagic(const std::string& bytes) {
    return bytes.size() >= 4 && bytes.compare(0, 4, Magic) == 0;
}

bool ArchiveHeader::Parse(const std::string& bytes, ArchiveHeader& out) {
    if (!HasMagic(bytes) || bytes.size() < Size) {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    out.chunkSize = CheckChunk(le::GetI32(p + 4));
    const std::int32_t length = le::GetI32(p + 8);
    out.comment.clear();
    // A zero or negative stored length gives an empty comment, a length above 128 is clipped, and
    // the space padding is never read back.
    if (length > 0) {
        out.comment.assign(bytes, 12,
                           std::min<std::size_t>(static_cast<std::size_t>(length), CommentField));
    }
    out.checksum = le::GetI32(p + 140);
    std::copy(p + 144, p + 400, out.maskedTable.begin());
    out.passwordLength = le::GetI32(p + 400);
    return true;
}
