/*
 * Reads a PE file's fixed version number without loading the whole file. FileReader hands out byte
 * ranges that are checked against the file size. PeImage checks the DOS and PE headers, records
 * the resource directory's address and the section table, and maps relative virtual addresses to
 * file offsets through that table. VersionData walks the resource tree three levels down (type,
 * name, language) and reads at most 256 bytes of the block, and FixedVersion checks the
 * VS_VERSIONINFO head and pulls out the two 32-bit version words. GetFileVersion must call Load
 * first, since the other steps use its sections and resource address; any failure gives "".
 */
#include "VersionResource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// The value the fixed part of the block must begin with; FixedVersion refuses any block whose
// fixed part starts otherwise.
constexpr std::uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr std::uint32_t kVersionType = 16; // RT_VERSION
// Set in a directory entry's offset word when it points at a further directory rather than a data
// entry; it is masked off to get the offset.
constexpr std::uint32_t kHighBit = 0x80000000u;
// Each section-table row is 40 bytes, and each resource directory entry is 8 bytes (a name or ID
// word, then an offset word).
constexpr std::size_t kSectionSize = 40;
constexpr std::size_t kDirectoryEntrySize = 8;

// The caller must have 2 (here) or 4 (Le32) bytes at p; each call in this file reads from a vector
// whose size was checked or read to the needed length first.
std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads byte ranges of one file; a range that does not lie wholly inside the file is
// refused before anything is read or allocated.
class FileReader {
public:
    // A file that cannot be opened or stat'ed, or is not a regular file, leaves size_ at 0, so
    // every later read of one or more bytes fails.
    explicit FileReader(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileReader() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool Read(std::uint64_t offset, std::size_t length, std::vector<unsigned char>& out) const {
        // Written as length > size_ - offset rather than offset + length > size_ so that the sum
        // cannot wrap; e.g. size 100, offset 90, length 20 fails because 20 > 10.
        if (fd_ < 0 || offset > size_ || length > size_ - offset)
            return false;
        out.resize(length);
        std::size_t done = 0;
        while (done < length) {
            // A result of 0 means the file ended before the range did (for example, it shrank
            // after fstat); this is reported as failure rather than as a short buffer.
            const ssize_t got =
                ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// One section-table row, reduced to the three fields needed to map an RVA to a file offset; they
// are read from byte offsets 12, 16 and 20 of the row.
struct Section {
    std::uint32_t address;  // VirtualAddress
    std::uint32_t rawSize;  // SizeOfRawData
    std::uint32_t rawStart; // PointerToRawData
};

// Holds a reference to the FileReader, which must outlive it; GetFileVersion keeps both on its
// stack.
class PeImage {
public:
    explicit PeImage(const FileReader& file) : file_(file) {}

    bool Load() {
        std::vector<unsigned char> dos;
        // The DOS header is 64 bytes; its last 4 bytes (offset 0x3C) give the file offset of the
        // PE signature.
        if (!file_.Read(0, 64, dos) || dos[0] != 'M' || dos[1] != 'Z')
            return false;
        const std::uint32_t peStart = Le32(&dos[0x3C]);
        std::vector<unsigned char> head;
        // 24 bytes: the 4-byte signature, then the 20-byte file header, with the section count at
        // offset 6 and the optional-header size at offset 20 (counted from the signature).
        if (!file_.Read(peStart, 24, head) || head[0] != 'P' || head[1] != 'E' || head[2] != 0 ||
            head[3] != 0)
            return false;
        const std::uint16_t sectionCount = Le16(&head[6]);
        const std::uint16_t optionalSize = Le16(&head[20]);
        // The section table follows the optional header directly, at optionalStart + optionalSize.
        const std::uint64_t optionalStart = std::uint64_t{peStart} + 24;

        std::vector<unsigned char> optional;
        // At least the 2-byte magic is needed to choose the layout; a size of 0 reads nothing and
        // is refused here.
        if (!file_.Read(optionalStart, optionalSize, optional) || optionalSize < 2)
            return false;
        std::size_t countAt = 0;
        // The magic word decides where the data-directory count sits: offset 92 for PE32, or 108
        // for PE32+, whose wider fields move it 16 bytes on.
        switch (Le16(&optional[0])) {
        case 0x10B:
            countAt = 92;
            break; // PE32
        case 0x20B:
            countAt = 108;
            break; // PE32+
        default:
            return false;
        }
        if (optional.size() < countAt + 4)
            return false;
        const std::uint32_t directoryCount = Le32(&optional[countAt]);
        // Data directories are 8 bytes each (address, size) and start right after the count;
        // resources are index 2, so for PE32 the entry sits at 92 + 4 + 16 = 112.
        const std::size_t resourceAt = countAt + 4 + 2 * 8; // third data directory
        if (directoryCount < 3 || optional.size() < resourceAt + 8)
            return false;
        resourceRva_ = Le32(&optional[resourceAt]);
        // A zero address or a zero size means the image has no resources.
        if (resourceRva_ == 0 || Le32(&optional[resourceAt + 4]) == 0)
            return false;

        std::vector<unsigned char> table;
        // sectionCount is 16-bit, so the product is at most 65535 * 40 and cannot overflow;
        // FileReader refuses the read if it runs past the end of the file.
        if (!file_.Read(optionalStart + optionalSize, std::size_t{sectionCount} * kSectionSize,
                        table))
            return false;
        sections_.reserve(sectionCount);
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const unsigned char* s = &table[i * kSectionSize];
            sections_.push_back({Le32(s + 12), Le32(s + 16), Le32(s + 20)});
        }
        return true;
    }

    // length bytes at the relative virtual address, as stored in one section's raw data.
    bool ReadRva(std::uint64_t rva, std::size_t length, std::vector<unsigned char>& out) const {
        // The first section whose raw data wholly holds [rva, rva + length) is used; a range in
        // the part beyond rawSize, or one spanning two sections, is refused. Example: a section at
        // 0x1000 with rawSize 0x200, rva 0x11F0 and length 32 gives into = 0x1F0, and 32 > 0x10,
        // so that section is skipped.
        for (const Section& s : sections_) {
            if (rva < s.address)
                continue;
            const std::uint64_t into = rva - s.address;
            if (into >= s.rawSize || length > s.rawSize - into)
                continue;
            return file_.Read(std::uint64_t{s.rawStart} + into, length, out);
        }
        return false;
    }

    // The entries of the resource directory at offset (relative to the resource root).
    bool Entries(std::uint32_t offset, std::vector<std::array<std::uint32_t, 2>>& entries) const {
        std::vector<unsigned char> head;
        const std::uint64_t at = std::uint64_t{resourceRva_} + offset;
        if (!ReadRva(at, 16, head))
            return false;
        // A directory's 16-byte header ends with two 16-bit counts, named entries then ID entries;
        // both kinds follow as one array, so their sum is read.
        const std::size_t count = std::size_t{Le16(&head[12])} + Le16(&head[14]);
        std::vector<unsigned char> raw;
        if (!ReadRva(at + 16, count * kDirectoryEntrySize, raw))
            return false;
        // entries may be the caller's vector from the previous level; it is cleared only after
        // both reads have succeeded.
        entries.clear();
        for (std::size_t i = 0; i < count; ++i)
            entries.push_back(
                {Le32(&raw[i * kDirectoryEntrySize]), Le32(&raw[i * kDirectoryEntrySize + 4])});
        return true;
    }

    // The version block: type 16, then the first name, then the first language.
    bool VersionData(std::vector<unsigned char>& data, std::uint32_t& size) const {
        std::vector<std::array<std::uint32_t, 2>> entries;
        if (!Entries(0, entries))
            return false;
        std::uint32_t next = 0;
        bool found = false;
        for (const auto& e : entries) {
            // At the root, the ID 16 entry must point at a subdirectory (high bit set) for the
            // walk to continue.
            if (e[0] == kVersionType && (e[1] & kHighBit) != 0) {
                next = e[1] & ~kHighBit;
                found = true;
                break;
            }
        }
        // Second level (names): the first entry is taken, and it must lead to a further directory.
        if (!found || !Entries(next, entries) || entries.empty() || (entries[0][1] & kHighBit) == 0)
            return false;
        // Third level (languages): the first entry must be a leaf, whose offset points at a
        // 16-byte data entry.
        if (!Entries(entries[0][1] & ~kHighBit, entries) || entries.empty() ||
            (entries[0][1] & kHighBit) != 0)
            return false;
        std::vector<unsigned char> dataEntry;
        if (!ReadRva(std::uint64_t{resourceRva_} + entries[0][1], 16, dataEntry))
            return false;
        // A data entry holds the block's RVA, which is image-relative rather than
        // resource-relative, so it goes straight to ReadRva; the size follows it.
        const std::uint32_t dataRva = Le32(&dataEntry[0]);
        const std::uint32_t dataSize = Le32(&dataEntry[4]);
        size = dataSize;
        // Only the head of the block is needed: its header, key and fixed part.
        const std::size_t wanted = dataSize < 256 ? dataSize : 256;
        return ReadRva(dataRva, wanted, data);
    }

private:
    const FileReader& file_;
    std::uint32_t resourceRva_ = 0;
    std::vector<Section> sections_;
};

// VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in UTF-16 with
// its NUL, padding to a 4-byte boundary, then VS_FIXEDFILEINFO.
bool FixedVersion(const std::vector<unsigned char>& block, std::uint32_t resourceSize,
                  std::uint32_t& ms, std::uint32_t& ls) {
    static const char kKey[] = "VS_VERSION_INFO";
    constexpr std::size_t kKeyAt = 6;
    constexpr std::size_t kKeyBytes = sizeof(kKey) * 2; // with the NUL
    // The key is compared as UTF-16, with each unit equal to one ASCII byte: 16 units, 32 bytes
    // from offset 6. The value then starts at (6 + 32 + 3) & ~3 = 40, so 40 + 52 = 92 bytes must
    // be present.
    constexpr std::size_t kValueAt = (kKeyAt + kKeyBytes + 3) & ~std::size_t{3};
    constexpr std::size_t kFixedSize = 52;
    if (block.size() < kValueAt + kFixedSize)
        return false;
    const std::size_t length = Le16(&block[0]);
    const std::size_t valueLength = Le16(&block[2]);
    // Only the head of the block was read; its stated length must still fit the resource.
    if (length < kValueAt + kFixedSize || length > resourceSize || valueLength < kFixedSize)
        return false;
    // Compares sizeof(kKey) = 16 units, so the terminating NUL must be there too.
    for (std::size_t i = 0; i < sizeof(kKey); ++i) {
        if (Le16(&block[kKeyAt + 2 * i]) != static_cast<unsigned char>(kKey[i]))
            return false;
    }
    if (Le32(&block[kValueAt]) != kFixedSignature)
        return false;
    // The file version's high and low words, at offsets 8 and 12 of the fixed part; each one
    // splits into two 16-bit numbers.
    ms = Le32(&block[kValueAt + 8]);
    ls = Le32(&block[kValueAt + 12]);
    return true;
}

} // namespace

std::string VersionResource::GetFileVersion(const std::string& path) {
    const FileReader file(path);
    PeImage image(file);
    std::vector<unsigned char> block;
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    std::uint32_t size = 0;
    if (!image.Load() || !image.VersionData(block, size) || !FixedVersion(block, size, ms, ls))
        return "";
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFFu) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFFu);
}

} // namespace platform
