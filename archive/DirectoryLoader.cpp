/*
 * Walks the entry headers from first to end and appends a record for each complete one to the
 * collection. Each header is the path length, the path, the name length, the name, the attributes,
 * the modification time and the data length, and the data follows it. Every read goes through Get,
 * which serves it from one 256 KiB window and refills the window at the requested offset on a
 * miss. Load keeps the damaged entry in cut_ for Cut(). MakeRecord turns the stored values into a
 * record with the listed name and 1-based positions.
 */
#include "DirectoryLoader.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
// The header bytes besides path and name: path length and name length (4 each), attributes (2),
// modification time (8) and data length (4).
constexpr std::int64_t kFixedFields = 4 + 4 + 2 + 8 + 4;
} // namespace

DirectoryLoader::DirectoryLoader(const ArchiveFile& file, const ArchiveCipher& cipher,
                                 const AnsiCodec& codec)
    : file_(file), cipher_(cipher), codec_(codec), buffer_(kBufferSize) {}

std::string DirectoryLoader::ListedName(const std::string& name, std::size_t pathLength) {
    if (pathLength + name.size() <= 242) {
        return name;
    }
    // Long names are listed shortened; the stored entry keeps its full name.
    const std::size_t keep = pathLength >= 238 ? 0 : 238 - pathLength;
    const std::size_t tail = std::min<std::size_t>(4, name.size());
    return name.substr(0, std::min(keep, name.size() - tail)) + name.substr(name.size() - tail);
}

LEAFile DirectoryLoader::MakeRecord(const StoredEntry& entry, const AnsiCodec& codec) {
    LEAFile record;
    const std::string listed = ListedName(entry.name, entry.path.size());
    record.strName = codec.Decode(listed);
    if (listed.size() != entry.name.size()) {
        record.strStoredName = codec.Decode(entry.name);
    }
    record.strPath = codec.Decode(entry.path);
    record.lngSize = entry.size;
    record.datLastModify = entry.modified;
    record.intAttributes = entry.attributes;
    // Offsets are 0-based in the file and 1-based in the record, hence the +1 here and on the
    // entry start.
    record.lngSegmentStart = entry.dataStart + 1;
    record.lngSegmentLength = entry.size;
    record.lngSign = 0;
    record.lngEntryStart = entry.entryStart + 1;
    return record;
}

bool DirectoryLoader::Get(std::int64_t offset, void* out, std::size_t size) {
    auto* dst = static_cast<unsigned char*>(out);
    while (size > 0) {
        // A hit copies what the window holds and loops for the rest, so a read that straddles the
        // window's end is served in two parts with one refill between them.
        if (offset >= bufferStart_ &&
            offset < bufferStart_ + static_cast<std::int64_t>(bufferLength_)) {
            const auto skip = static_cast<std::size_t>(offset - bufferStart_);
            const std::size_t n = std::min(size, bufferLength_ - skip);
            std::memcpy(dst, buffer_.data() + skip, n);
            dst += n;
            size -= n;
            offset += static_cast<std::int64_t>(n);
            continue;
        }
        // The refill starts the window at offset itself. A short read is accepted and the loop
        // takes what it holds; only a read that returns nothing fails.
        const std::int64_t got = file_.ReadAt(buffer_.data(), buffer_.size(), offset);
        if (got <= 0) {
            bufferLength_ = 0;
            return false;
        }
        bufferStart_ = offset;
        bufferLength_ = static_cast<std::size_t>(got);
    }
    return true;
}

DirectoryLoader::Outcome DirectoryLoader::Load(std::int64_t first, std::int64_t end,
                                               LEArchive& files) {
    // Emptying the window makes the first read come from the file, so a second Load never serves
    // bytes left from an earlier pass.
    bufferLength_ = 0;
    cut_ = CutEntry();
    std::int64_t pos = first;
    unsigned char field[8];
    while (pos >= 0 && pos < end) {
        const std::int64_t left = end - pos;
        if (left < 4 || !Get(pos, field, 4)) {
            return Outcome::Complete; // too few bytes to tell: an unfinished addition
        }
        const std::int32_t pathLength = le::GetI32(field);
        if (pathLength < 0 || pathLength >= MaxText) {
            return Outcome::Corrupt;
        }
        // 8 + pathLength covers the path length field, the path and the name length field.
        if (left < 8 + pathLength) {
            return Outcome::Complete; // the name length is not there to tell
        }
        std::string path(static_cast<std::size_t>(pathLength), '\0');
        if (!Get(pos + 4, path.data(), path.size()) || !Get(pos + 4 + pathLength, field, 4)) {
            return Outcome::Corrupt;
        }
        const std::int32_t nameLength = le::GetI32(field);
        if (nameLength == 0) {
            return Outcome::Complete; // the clean end, or an addition that had not completed
        }
        if (nameLength < 0 || nameLength >= MaxText) {
            return Outcome::Corrupt;
        }
        cipher_.Run(path);
        const std::int64_t headerLength = kFixedFields + pathLength + nameLength;
        // Worked: with 30 bytes left, a path of 10 and a name of 40, only 12 name bytes are read,
        // and the cut entry records that its name is incomplete.
        const std::int64_t nameAvailable =
            std::min<std::int64_t>(nameLength, left - 8 - pathLength);
        std::string name(static_cast<std::size_t>(nameAvailable), '\0');
        if (!Get(pos + 8 + pathLength, name.data(), name.size())) {
            return Outcome::Corrupt;
        }
        cipher_.Run(name);
        if (left < headerLength) {
            // A completed entry whose header the file no longer holds in full.
            cut_ = {pos, path, name, nameAvailable == nameLength, false};
            return Outcome::CutShort;
        }
        unsigned char fixed[14];
        if (!Get(pos + 8 + pathLength + nameLength, fixed, sizeof fixed)) {
            return Outcome::Corrupt;
        }
        const std::int16_t attributes = le::GetI16(fixed);
        const double modified = le::GetF64(fixed + 2);
        const std::int32_t dataLength = le::GetI32(fixed + 10);
        if (dataLength < 0) {
            return Outcome::Corrupt;
        }
        const std::int64_t dataStart = pos + headerLength;
        // The record is appended before the data length is checked, so an entry whose data is cut
        // short is still listed.
        files.Append(
            MakeRecord({name, path, attributes, modified, dataLength, pos, dataStart}, codec_));
        if (dataStart + dataLength > end) {
            // Listed, so that the host sees it and can remove it; extracting it fails.
            cut_ = {pos, path, name, true, true};
            return Outcome::CutShort;
        }
        // Worked: pos 0, path 5, name 8, data 100 give headerLength 35, so the data starts at 35
        // and the next header at 135.
        pos = dataStart + dataLength;
    }
    return Outcome::Complete;
}
