// Extracting one entry to a file. The data goes to a temporary name in the target's
// folder and is renamed into place only when complete, so no half-written file ever
// stands under the target name; a file already there is replaced atomically.
#include "LatchServ.h"

#include "LatchServState.h"
#include "RangeCopy.h"

#include "FileAttributes.h"
#include "FileTimes.h"
#include "TempNames.h"
#include "VolumeSpace.h"

#include <cstdio>

using latch_detail::HostFilePart;
using latch_detail::HostFolderPart;
using latch_detail::Percent;

std::int32_t LatchServ::ExtractFile(const LEAFile& entry, const std::string& targetPath) {
    State& s = *s_;
    const std::string target = GetShortPath(targetPath);
    s.RaiseAllowCancel(false);
    LEArchive::Record found;
    if (s.files) {
        found = s.files->Find(entry.strName, entry.strPath, entry.lngSize);
    }
    const std::string display = s.DisplayName(found ? *found : entry);
    std::string temp;
    auto fail = [&](std::int32_t extra) {
        s.RaiseAllowCancel(true);
        const std::string message = "Cannot extract '" + display + "', error durring extraction.";
        s.RaiseError(latch::EvExtract, message);
        s.RaiseFatal(latch::EvExtract, message);
        if (!temp.empty()) {
            std::remove(temp.c_str());
        }
        s.RaiseComplete(latch::EvExtract);
        return 130 + extra;
    };
    if (!s.files) {
        return fail(latch::NoDirectory);
    }
    s.RaiseProgress(0, latch::EvExtract, "Initializing archive to extract '" + display + "'...");
    if (!found || !s.IsOpen()) {
        return fail(0);
    }
    std::string folder = HostFolderPart(target);
    if (folder.empty()) {
        folder = "./";
    }
    const std::int64_t freeBytes = platform::VolumeSpace::FreeBytes(folder);
    if (!s.Io().DirExist(folder) ||
        (freeBytes >= 0 && found->lngSize > 0 && found->lngSize >= freeBytes)) {
        return fail(latch::NoFreeSpace);
    }
    // Data that runs past the end of the entries is a damaged (truncated) archive.
    const std::int64_t dataStart = found->lngSegmentStart - 1;
    if (HostFilePart(target).empty() || dataStart < s.FirstEntry() ||
        dataStart + found->lngSegmentLength > s.EntriesEnd()) {
        return fail(0);
    }
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') {
        bare.pop_back();
    }
    temp = platform::TempNames::Unique(bare, ".~extract", ".part", true);
    ArchiveFile out;
    if (temp.empty() || !out.Open(temp, ArchiveFile::Mode::ReadWrite)) {
        return fail(0);
    }

    s.RaiseAllowCancel(true);
    const std::string text = "Extracting '" + display + "' from the archive...";
    const std::int64_t length = found->lngSegmentLength;
    auto block = [&](std::int64_t done) {
        s.RaiseProgress(Percent(done, length), latch::EvExtract, text);
        return !s.Cancelled();
    };
    // The copy step's own events: no cancel while it sets up, then between blocks.
    s.RaiseAllowCancel(false);
    s.RaiseAllowCancel(true);
    RangeCopy::Outcome outcome = RangeCopy::Outcome::Cancelled;
    if (!s.Cancelled()) {
        if (length == 0) {
            // An empty range still makes one (empty) read and reports it as 100 percent.
            outcome = block(0) ? RangeCopy::Outcome::Done : RangeCopy::Outcome::Cancelled;
        } else {
            outcome = RangeCopy::Copy(s.file, dataStart, out, 0, length, &s.cipher, block);
        }
    }
    out.Close();
    s.RaiseAllowCancel(true);
    if (outcome == RangeCopy::Outcome::Cancelled) {
        s.RaiseError(latch::EvExtract, "Extraction canceled by user.");
        std::remove(temp.c_str());
        s.RaiseAllowCancel(true);
        s.RaiseComplete(latch::EvExtract);
        return 129;
    }
    if (outcome != RangeCopy::Outcome::Done) {
        return fail(0);
    }
    platform::FileTimes::SetAll(temp, found->datLastModify);
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        return fail(0);
    }
    temp.clear();
    platform::FileAttributes::Set(target, found->intAttributes);
    s.RaiseAllowCancel(true);
    s.RaiseComplete(latch::EvExtract);
    return 129;
}
