// Removing entries from a strong archive. The entries that stay are copied as they are
// (nothing in them depends on where they lie) into a temporary file beside the archive,
// which gets a fresh commit record and then replaces the archive by an atomic rename;
// until then the archive is untouched, and a kill leaves it as it was.
#include "StrongArchive.h"

#include "RangeCopy.h"
#include "StrongArchiveState.h"

#include "TempNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

namespace {

constexpr std::int64_t CopyStep = 64 << 20; // bytes between two progress calls

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder last through a power cut.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

StrongResult StrongArchive::Remove(const std::vector<std::uint64_t>& ids, const Progress& progress,
                                   const std::string& tempFolder) {
    State& s = *s_;
    if (StrongResult bad = s.CanWrite(); !bad.Ok()) {
        return bad;
    }
    const std::set<std::uint64_t> gone(ids.begin(), ids.end());
    for (const std::uint64_t id : gone) {
        if (s.IndexOf(id) < 0) {
            return StrongFailure(StrongStatus::NotFound, "The archive has no such entry.");
        }
    }
    if (gone.empty()) {
        return {};
    }

    // The surviving entries as ranges of the old file, neighbours joined.
    struct Range {
        std::int64_t from = 0;
        std::int64_t length = 0;
    };
    std::vector<Range> ranges;
    StrongCommit next = s.commit;
    next.count = 0;
    next.digest = {};
    std::int64_t total = 0;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const StrongEntry& e = s.entries[i];
        if (gone.count(e.id) != 0) {
            continue;
        }
        const auto from = static_cast<std::int64_t>(e.offset);
        const auto length = static_cast<std::int64_t>(e.length);
        if (!ranges.empty() && ranges.back().from + ranges.back().length == from) {
            ranges.back().length += length;
        } else {
            ranges.push_back({from, length});
        }
        total += length;
        next.count += 1;
        next.digest = StrongKeys::Chain(next.digest, s.seals[i].headBlock);
    }
    next.end = strong::HeaderSize + static_cast<std::uint64_t>(total);

    const std::string folder = tempFolder.empty() ? FolderOf(s.path) : tempFolder;
    const std::string temp = platform::TempNames::Unique(folder, ".~tvs", ".part", true);
    ArchiveFile out;
    auto fail = [&](StrongResult result) {
        out.Close();
        if (!temp.empty()) {
            std::remove(temp.c_str());
        }
        return result;
    };
    if (temp.empty() || !out.Open(temp, ArchiveFile::Mode::ReadWrite)) {
        return fail(StrongSystemFailure(errno, "No temporary file could be made in " + folder));
    }
    // Locked before it takes the archive's name, so no other writer slips in between.
    if (s.options.lock && !out.TryLock()) {
        return fail(StrongFailure(StrongStatus::Locked, "The temporary file is in use."));
    }

    // The header as it is, with only the key that opened the archive kept (a key left by
    // an interrupted change of password goes) and both commit slots written anew.
    std::vector<unsigned char> header(strong::HeaderSize);
    if (!s.file.ReadExact(header.data(), header.size(), 0)) {
        return fail(StrongSystemFailure(errno, "The archive could not be read"));
    }
    std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(strong::KeySlotOffset[1 - s.keySlot]),
                strong::KeySlotSize, 0);
    StrongCommit older = next;
    older.sequence = s.commit.sequence + 1;
    next.sequence = s.commit.sequence + 2;
    const int newSlot = 1 - s.commitSlot;
    const std::vector<unsigned char> sealed[2] = {
        older.Seal(s.directory, s.ArchiveId(), s.commitSlot, s.options.random),
        next.Seal(s.directory, s.ArchiveId(), newSlot, s.options.random)};
    std::copy(sealed[0].begin(), sealed[0].end(),
              header.begin() + static_cast<std::ptrdiff_t>(strong::CommitSlotOffset[s.commitSlot]));
    std::copy(sealed[1].begin(), sealed[1].end(),
              header.begin() + static_cast<std::ptrdiff_t>(strong::CommitSlotOffset[newSlot]));
    if (!out.WriteAt(header.data(), header.size(), 0)) {
        return fail(StrongSystemFailure(errno, "The rebuilt archive could not be written"));
    }

    std::int64_t written = strong::HeaderSize;
    std::int64_t done = 0;
    for (const Range& range : ranges) {
        for (std::int64_t part = 0; part < range.length; part += CopyStep) {
            const std::int64_t length = std::min(CopyStep, range.length - part);
            if (RangeCopy::CopyPlain(s.file, range.from + part, out, written, length) !=
                RangeCopy::Outcome::Done) {
                return fail(StrongSystemFailure(errno ? errno : EIO,
                                                "The rebuilt archive could not be written"));
            }
            written += length;
            done += length;
            if (progress &&
                !progress(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total))) {
                return fail(StrongFailure(StrongStatus::Cancelled, "Cancelled."));
            }
        }
    }
    struct stat st {};
    if (::fstat(s.file.Fd(), &st) == 0) {
        ::fchmod(out.Fd(), st.st_mode & 07777);
    }
    // The new file is on the disk before it takes the name: a power cut never leaves an
    // empty archive where a full one was.
    if (::fdatasync(out.Fd()) != 0) {
        return fail(StrongSystemFailure(errno, "The rebuilt archive could not be written"));
    }
    if (std::rename(temp.c_str(), s.path.c_str()) != 0) {
        return fail(
            StrongSystemFailure(errno, "The rebuilt archive could not replace the old one"));
    }
    FlushFolder(FolderOf(s.path));
    s.file = std::move(out);
    s.header.slots[static_cast<std::size_t>(1 - s.keySlot)] = {};
    return s.Load();
}
