// Adding one file to the open archive.
//
// Crash safety: the entry header is first written with its name length set to 0, which
// the directory loader reads as a clean end; the data follows, then the leftovers of an
// earlier unfinished addition are cut off, and only then the real name length is
// written. Inside a program file the last 4 bytes are a valid trailer at every moment.
// A kill at any moment leaves an archive that opens with every entry whose addition had
// completed.
#include "LatchServ.h"

#include "DirectoryLoader.h"
#include "LatchServState.h"
#include "LittleEndian.h"
#include "RangeCopy.h"

#include "FileAttributes.h"
#include "FileTimes.h"
#include "VolumeSpace.h"

#include <sys/stat.h>

#include <limits>

using latch_detail::HostFilePart;
using latch_detail::Percent;

namespace {

// True when nothing lies at pos, or the entry header there still has its name length
// 0: what an addition that never completed leaves behind. Anything else at pos is
// data the directory does not describe and is not ours to drop.
bool UnfinishedAdditionAt(const ArchiveFile& file, std::int64_t pos, std::int64_t end) {
    if (pos >= end) {
        return true;
    }
    unsigned char field[4];
    if (end - pos < 8 || !file.ReadExact(field, 4, pos)) {
        return false;
    }
    const std::int32_t pathLength = le::GetI32(field);
    if (pathLength < 0 || pathLength >= DirectoryLoader::MaxText || end - pos < 8 + pathLength ||
        !file.ReadExact(field, 4, pos + 4 + pathLength)) {
        return false;
    }
    return le::GetI32(field) == 0;
}

std::string NoSingleByteForm(const std::string& shortSource, std::int32_t codePage) {
    return "Cannot add '" + shortSource +
           "', its name or folder path has characters that code page " + std::to_string(codePage) +
           " cannot store.";
}

} // namespace

LEAFile LatchServ::GetOverwriteProperties(const std::string& sourcePath,
                                          const std::string& archivePath) {
    LEAFile copy;
    if (s_->files) {
        if (const auto found = s_->files->Find(HostFilePart(sourcePath), archivePath)) {
            copy = *found;
        }
    }
    return copy;
}

std::int32_t LatchServ::AddFile(const std::string& sourcePath, const std::string& archivePath,
                                bool replaceAllowed) {
    State& s = *s_;
    if (!s.IsOpen()) {
        return 74;
    }
    const std::string name = HostFilePart(sourcePath);
    LEArchive::Record replaced;
    if (s.files) {
        replaced = s.files->Find(name, archivePath);
    }
    if (replaced && !replaceAllowed) {
        return 2050;
    }
    s.RaiseAllowCancel(false);
    s.RaiseProgress(0, latch::EvAdd, "");
    const std::string shortSource = s.ShortHost(sourcePath);
    s.RaiseProgress(0, latch::EvAdd, "Initializing archive...");

    std::int64_t oldSize = -1;
    std::string oldTrailer;
    std::int64_t completedAt = -1; // where the real name length went, once written
    auto cutBack = [&] {
        // A completed entry is first marked unfinished again: when it was placed inside
        // the old length, shortening the file alone would not undo it.
        if (completedAt >= 0) {
            const std::string zero(4, '\0');
            s.file.WriteAt(zero.data(), 4, completedAt);
        }
        if (oldSize > 0 && s.file.Size() > oldSize && s.file.Truncate(oldSize) && s.embedded &&
            oldTrailer.size() == 4) {
            s.file.WriteAt(oldTrailer.data(), 4, oldSize - 4);
        }
    };
    auto fail = [&](bool noSpace, const std::string& reason) {
        s.RaiseAllowCancel(true);
        if (noSpace) {
            s.RaiseFatal(latch::EvAdd, "No enough free space on archive drive!");
        }
        const std::string generic = "Cannot add '" + shortSource + "', error durring addtion.";
        s.RaiseError(latch::EvAdd, generic);
        if (!reason.empty()) {
            s.RaiseFatal(latch::EvAdd, reason);
        } else if (s.ReadOnly()) {
            s.RaiseFatal(latch::EvAdd, "Cannot add '" + shortSource +
                                           "', archive attribute was read-only or archive "
                                           "was locked.");
        } else {
            s.RaiseFatal(latch::EvAdd, generic);
        }
        cutBack();
        s.RaiseComplete(latch::EvAdd);
        return noSpace ? 66 + 1024 : 66;
    };

    if (!s.files) {
        return fail(false, {});
    }
    const auto storedName = s.codec.Encode(name);
    const auto storedPath = s.codec.Encode(archivePath);
    if (!storedName || !storedPath) {
        return fail(false, NoSingleByteForm(shortSource, s.codec.CodePage()));
    }
    if (storedName->empty() || storedName->size() >= DirectoryLoader::MaxText ||
        storedPath->size() >= DirectoryLoader::MaxText) {
        return fail(false, "Cannot add '" + shortSource +
                               "', its name is empty or its name or folder path is too long.");
    }
    if (s.ReadOnly()) {
        return fail(false, {});
    }
    ArchiveFile source;
    struct stat st {};
    if (!source.Open(sourcePath, ArchiveFile::Mode::ReadOnly) || ::fstat(source.Fd(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        return fail(false, {});
    }
    if (st.st_size > std::numeric_limits<std::int32_t>::max()) {
        return fail(false, "Cannot add '" + shortSource +
                               "', files of 2 GiB or more cannot be stored in an archive.");
    }
    const auto size = static_cast<std::int32_t>(st.st_size);
    const std::int32_t rawAttributes = platform::FileAttributes::Get(sourcePath);
    const auto attributes =
        static_cast<std::int16_t>(rawAttributes < 0 ? 0 : rawAttributes & 0x7FFF);
    const double modified = platform::FileTimes::ToDate(st.st_mtime);

    // The new entry goes right after the last entry of the directory, so that bytes
    // left behind by an interrupted addition are overwritten.
    std::int64_t pos = s.FirstEntry();
    if (s.files->Count() > 0) {
        const auto last = s.files->Item(s.files->Count());
        pos = last->lngSegmentStart - 1 + last->lngSegmentLength;
    }
    oldSize = s.file.Size();
    const std::int64_t oldEnd = s.EntriesEnd();
    if (pos < s.FirstEntry() || pos > oldEnd) {
        return fail(false, "Cannot add '" + shortSource +
                               "', the archive is damaged: its last entry runs past the end.");
    }
    if (s.embedded) {
        oldTrailer.assign(4, '\0');
        if (!s.file.ReadExact(oldTrailer.data(), 4, oldSize - 4)) {
            oldTrailer.clear();
        }
    }

    std::string pathBytes = *storedPath;
    std::string nameBytes = *storedName;
    s.cipher.Run(pathBytes);
    s.cipher.Run(nameBytes);
    std::string header;
    le::PutI32(header, static_cast<std::int32_t>(pathBytes.size()));
    header += pathBytes;
    const std::int64_t nameLengthAt = pos + static_cast<std::int64_t>(header.size());
    le::PutI32(header, 0); // the real length is written once the entry is complete
    header += nameBytes;
    le::PutI16(header, attributes);
    le::PutF64(header, modified);
    le::PutI32(header, size);
    const std::int64_t dataStart = pos + static_cast<std::int64_t>(header.size());
    const std::int64_t entriesEnd = dataStart + size;
    std::string trailer;
    if (s.embedded) {
        le::PutI32(trailer, static_cast<std::int32_t>(s.base));
    }
    const std::int64_t newEnd = entriesEnd + static_cast<std::int64_t>(trailer.size());
    // Only the leftovers of an unfinished addition are dropped after the new entry;
    // bytes the directory does not describe are overwritten as far as it reaches and
    // otherwise left as they are.
    // The remnant of an entry whose header the file cuts short holds no data of it: it
    // goes the same way.
    const bool cutRemnant = s.damage && !s.damage->blnListed && s.damage->lngEntryStart - 1 == pos;
    const bool dropTail = cutRemnant || UnfinishedAdditionAt(s.file, pos, oldEnd);

    // Inside a program file the last 4 bytes must stay a valid trailer at every moment:
    // an entry that reaches into the old trailer gets its own trailer first, which moves
    // the end of the file past everything written after it.
    if (!trailer.empty() && entriesEnd > oldEnd &&
        !s.file.WriteAt(trailer.data(), trailer.size(), entriesEnd)) {
        return fail(false, {});
    }
    if (!s.file.WriteAt(header.data(), header.size(), pos)) {
        return fail(false, {});
    }

    s.RaiseAllowCancel(true);
    const std::int64_t freeBytes = platform::VolumeSpace::FreeBytes(s.archive);
    if (freeBytes >= 0 && size > 0 && static_cast<std::int64_t>(size) >= freeBytes) {
        return fail(true, {});
    }

    const std::string text = "Adding '" + shortSource + "' to the archive...";
    const RangeCopy::Outcome outcome =
        RangeCopy::Copy(source, 0, s.file, dataStart, size, &s.cipher, [&](std::int64_t done) {
            s.RaiseProgress(Percent(done, size), latch::EvAdd, text);
            return !s.Cancelled();
        });
    source.Close();
    if (outcome == RangeCopy::Outcome::Failed || outcome == RangeCopy::Outcome::ShortSource) {
        return fail(false, {});
    }
    if (outcome == RangeCopy::Outcome::Cancelled) {
        s.RaiseError(latch::EvAdd, "Addtion canceled by user.");
        cutBack();
        s.RaiseAllowCancel(true);
        s.RaiseComplete(latch::EvAdd);
        return 65;
    }

    // The leftovers go before the entry is made complete: while its name length is 0
    // they cannot be read as a damaged next entry.
    if (dropTail && s.file.Size() > newEnd) {
        if (!trailer.empty()) {
            const std::int64_t fileSize = s.file.Size();
            // Writing over part of the last 4 bytes would break the trailer until the
            // cut: a copy at the very end keeps one valid meanwhile.
            if (entriesEnd + 4 > fileSize - 4 &&
                !s.file.WriteAt(trailer.data(), trailer.size(), fileSize)) {
                return fail(false, {});
            }
            if (!s.file.WriteAt(trailer.data(), trailer.size(), entriesEnd)) {
                return fail(false, {});
            }
        }
        if (!s.file.Truncate(newEnd)) {
            return fail(false, {});
        }
    }
    std::string nameLength;
    le::PutI32(nameLength, static_cast<std::int32_t>(nameBytes.size()));
    if (!s.file.WriteAt(nameLength.data(), 4, nameLengthAt)) {
        return fail(false, {});
    }
    completedAt = nameLengthAt;

    s.files->Append(DirectoryLoader::MakeRecord(
        {*storedName, *storedPath, attributes, modified, size, pos, dataStart}, s.codec));
    if (cutRemnant) {
        s.damage.reset();
    }

    if (replaced) {
        s.RaiseProgress(100, latch::EvAdd, "Updating Archive...");
        const std::int32_t removed = s.RemoveEntry(*replaced, true, false);
        if ((removed & latch::Success) == 0) {
            const std::int32_t result = fail(false, {});
            s.LoadDirectory(false);
            return result;
        }
    }
    s.RaiseAllowCancel(true);
    s.RaiseComplete(latch::EvAdd);
    return 65;
}
