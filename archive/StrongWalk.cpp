/*
 * Walks the entry records in turn from the end of the header. Each record's length comes from its
 * authenticated head, so a head that fails to open stops the walk. Entries and seals gathered
 * before a failure stay in the result, even when it is marked damaged or unsupported. The file's
 * real size and the committed end are compared separately, so a truncated file is reported by its
 * missing bytes rather than as a damaged entry.
 */
#include "StrongWalk.h"

#include <algorithm>
#include <cstring>

namespace {

// A read-ahead window over the file for the many small reads of a walk.
class WindowReader {
public:
    explicit WindowReader(const ArchiveFile& file) : file_(file) {}

    // False when the file cannot give size bytes at offset.
    bool Read(std::uint64_t offset, std::size_t size, unsigned char* out) {
        // Refills whenever any requested byte lies outside the buffered range, reading max(size,
        // 256 KiB) from offset. For example, a 100-byte read at 1000 loads the window from 1000
        // on, and a following read at 1100 is copied straight from the buffer.
        if (offset < start_ || offset + size > start_ + filled_) {
            const std::size_t want = std::max(size, Window);
            buffer_.resize(want);
            const std::int64_t got =
                file_.ReadAt(buffer_.data(), want, static_cast<std::int64_t>(offset));
            if (got < 0) {
                filled_ = 0;
                return false;
            }
            start_ = offset;
            filled_ = static_cast<std::size_t>(got);
            // Near the end of the file the window may come back short, which is fine as long as
            // the request itself was covered.
            if (filled_ < size) {
                return false;
            }
        }
        std::memcpy(out, buffer_.data() + (offset - start_), size);
        return true;
    }

private:
    static constexpr std::size_t Window = 256 * 1024;
    const ArchiveFile& file_;
    std::vector<unsigned char> buffer_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

} // namespace

StrongWalk::Result StrongWalk::Walk(const ArchiveFile& file, std::uint64_t fileSize,
                                    const StrongCommit& commit, const StrongCipher& directory,
                                    ByteSpan archiveId, std::uint32_t chunkSize) {
    Result result;
    WindowReader reader(file);
    std::array<unsigned char, strong::DigestSize> digest{};
    std::uint64_t pos = strong::HeaderSize;
    std::uint64_t previousId = 0;
    std::vector<unsigned char> info;
    // Entries are named by the one before them: a damaged head hides its own name.
    auto where = [&] {
        return result.entries.empty()
                   ? std::string("the first entry")
                   : "the entry after '" + result.entries.back().StoredName() + "'";
    };
    auto fail = [&](std::string what) {
        result.damaged = true;
        result.what = std::move(what);
        return result;
    };
    // Bytes past the end of the file cannot be read. Reaching them breaks the loop, and the check
    // after the loop reports the shortfall.
    const std::uint64_t reachable = std::min(commit.end, fileSize);
    while (pos < commit.end) {
        // The committed end would fall inside this head block, so the layout itself is wrong
        // rather than the file being short.
        if (commit.end - pos < strong::HeadBlockSize) {
            return fail("The entries do not end where the archive's commit record says.");
        }
        if (reachable - std::min(pos, reachable) < strong::HeadBlockSize) {
            break; // cut short; reported below
        }
        StrongEntrySeal seal;
        if (!reader.Read(pos, seal.headBlock.size(), seal.headBlock.data())) {
            return fail("The archive could not be read at " + where() + ".");
        }
        const auto headVerdict =
            StrongEntryRecord::OpenHead(seal.headBlock, directory, archiveId, seal.head);
        if (headVerdict == StrongEntryRecord::Verdict::Unsupported) {
            result.unsupported = true;
            result.what = "The archive holds an entry of a kind this version does not know.";
            return result;
        }
        if (headVerdict != StrongEntryRecord::Verdict::Ok) {
            return fail("The head of " + where() + " does not authenticate.");
        }
        // Ids must rise strictly and stay below the commit's next id, so a duplicated head is
        // caught even though it authenticates.
        if (seal.head.id <= previousId || seal.head.id >= commit.nextId) {
            return fail("The entry ids are out of order at " + where() + ".");
        }
        const std::uint64_t length =
            StrongEntryRecord::EntryLength(seal.head.size, seal.head.infoLength, chunkSize);
        // A zero length would never advance pos.
        if (length == 0 || length > commit.end - pos) {
            return fail("The committed end of the archive falls inside " + where() + ".");
        }
        if (length > reachable - pos) {
            break; // cut short; reported below
        }
        info.resize(std::size_t{seal.head.infoLength} + strong::TagSize);
        if (!reader.Read(pos + strong::HeadBlockSize, info.size(), info.data())) {
            return fail("The archive could not be read at " + where() + ".");
        }
        StrongEntry entry;
        if (StrongEntryRecord::OpenInfo(info, seal.head, directory, archiveId, entry) !=
            StrongEntryRecord::Verdict::Ok) {
            return fail("The name record of " + where() + " does not authenticate.");
        }
        entry.offset = pos;
        entry.length = length;
        // The digest covers each head block as stored, in walk order. Together with the count
        // check below, any removed, added or swapped entry changes the outcome.
        digest = StrongKeys::Chain(digest, seal.headBlock);
        previousId = entry.id;
        pos += length;
        result.entries.push_back(std::move(entry));
        result.seals.push_back(seal);
    }
    // Example: a commit.end of 10000 and a fileSize of 9000 report 1000 missing bytes.
    if (fileSize < commit.end) {
        return fail("The archive is cut short: " + std::to_string(commit.end - fileSize) +
                    " bytes of its committed entries are missing.");
    }
    if (result.entries.size() != commit.count || digest != commit.digest) {
        return fail("The entries do not match the archive's commit record: entries were "
                    "removed, added or reordered.");
    }
    return result;
}
