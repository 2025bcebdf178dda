// Extracting one entry to a file. The data goes to a temporary name in the target's
// folder and is renamed into place only when complete, so no half-written file ever
// stands under the target name; a file already there is replaced atomically, and a
// link standing there is replaced, never written through. Every folder below the
// destination is opened without following links, and the file is made in the folder
// so opened, so nothing can redirect the entry out of the destination meanwhile.
#include "LatchServ.h"

#include "FolderBeneath.h"
#include "LatchServState.h"
#include "RangeCopy.h"

#include "FileAttributes.h"
#include "FileTimes.h"
#include "VolumeSpace.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

using latch_detail::HostFilePart;
using latch_detail::HostFolderPart;
using latch_detail::Percent;

namespace {

std::vector<std::string> SplitHost(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : path) {
        if (c == '/') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

std::int64_t FreeBytesOf(int folderFd) {
    struct statvfs vfs {};
    if (::fstatvfs(folderFd, &vfs) != 0) {
        return -1;
    }
    const auto block = static_cast<std::int64_t>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    const auto blocks = static_cast<std::int64_t>(vfs.f_bavail);
    return block != 0 && blocks > INT64_MAX / block ? INT64_MAX : blocks * block;
}

} // namespace

std::int32_t LatchServ::ExtractFile(const LEAFile& entry, const std::string& targetPath) {
    const std::string target = GetShortPath(targetPath);
    std::string folder = HostFolderPart(target);
    if (folder.empty()) {
        folder = "./";
    }
    return s_->Extract(entry, folder, {}, HostFilePart(target), false);
}

std::int32_t LatchServ::ExtractFileBelow(const LEAFile& entry, const std::string& destination,
                                         const std::string& relativeTarget) {
    std::vector<std::string> folders = SplitHost(relativeTarget);
    const std::string name = folders.back();
    folders.pop_back();
    return s_->Extract(entry, destination, folders, name, true);
}

std::int32_t LatchServ::State::Extract(const LEAFile& entry, const std::string& destination,
                                       const std::vector<std::string>& folders,
                                       const std::string& name, bool makeFolders) {
    RaiseAllowCancel(false);
    LEArchive::Record found;
    if (files) {
        found = FindEntry(entry);
    }
    const std::string display = DisplayName(found ? *found : entry);
    platform::UniqueFd folder;
    std::string temp;
    auto fail = [&](std::int32_t extra, const std::string& reason) {
        RaiseAllowCancel(true);
        const std::string message =
            reason.empty() ? "Cannot extract '" + display + "', error durring extraction."
                           : "Cannot extract '" + display + "': " + reason;
        RaiseError(latch::EvExtract, message);
        RaiseFatal(latch::EvExtract, message);
        if (!temp.empty()) {
            ::unlinkat(folder.Get(), temp.c_str(), 0);
        }
        RaiseComplete(latch::EvExtract);
        return 130 + extra;
    };
    if (!files) {
        return fail(latch::NoDirectory, {});
    }
    RaiseProgress(0, latch::EvExtract, "Initializing archive to extract '" + display + "'...");
    if (!found || !IsOpen()) {
        return fail(0, {});
    }
    std::string where;
    const platform::FolderBeneath::Outcome opened =
        platform::FolderBeneath::Open(destination, folders, makeFolders, folder, where);
    if (opened == platform::FolderBeneath::Outcome::Link) {
        return fail(0, "the folder '" + where +
                           "' is a symbolic link; nothing is extracted through it.");
    }
    if (opened == platform::FolderBeneath::Outcome::NotFolder && !folders.empty()) {
        return fail(0, "'" + where + "' is not a folder.");
    }
    if (opened != platform::FolderBeneath::Outcome::Opened) {
        // The target's folder must exist, as the free-space check demands.
        const bool noFolder = opened == platform::FolderBeneath::Outcome::Missing ||
                              opened == platform::FolderBeneath::Outcome::NotFolder;
        return fail(noFolder ? latch::NoFreeSpace : 0, {});
    }
    const std::int64_t freeBytes = FreeBytesOf(folder.Get());
    if (freeBytes >= 0 && found->lngSize > 0 && found->lngSize >= freeBytes) {
        return fail(latch::NoFreeSpace, {});
    }
    // Data that runs past the end of the entries is a damaged (truncated) archive.
    const std::int64_t dataStart = found->lngSegmentStart - 1;
    if (name.empty() || name == "." || name == ".." || dataStart < FirstEntry() ||
        dataStart + found->lngSegmentLength > EntriesEnd()) {
        return fail(0, {});
    }
    ArchiveFile out;
    for (unsigned n = 0; n < 100000 && temp.empty(); ++n) {
        const std::string candidate = ".~extract" + std::to_string(n) + ".part";
        if (out.OpenAt(folder.Get(), candidate, ArchiveFile::Mode::CreateExclusive)) {
            temp = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (temp.empty()) {
        return fail(0, {});
    }

    RaiseAllowCancel(true);
    const std::string text = "Extracting '" + display + "' from the archive...";
    const std::int64_t length = found->lngSegmentLength;
    auto block = [&](std::int64_t done) {
        RaiseProgress(Percent(done, length), latch::EvExtract, text);
        return !Cancelled();
    };
    // The copy step's own events: no cancel while it sets up, then between blocks.
    RaiseAllowCancel(false);
    RaiseAllowCancel(true);
    RangeCopy::Outcome outcome = RangeCopy::Outcome::Cancelled;
    if (!Cancelled()) {
        if (length == 0) {
            // An empty range still makes one (empty) read and reports it as 100 percent.
            outcome = block(0) ? RangeCopy::Outcome::Done : RangeCopy::Outcome::Cancelled;
        } else {
            outcome = RangeCopy::Copy(file, dataStart, out, 0, length, &cipher, block);
        }
    }
    RaiseAllowCancel(true);
    if (outcome == RangeCopy::Outcome::Cancelled) {
        out.Close();
        RaiseError(latch::EvExtract, "Extraction canceled by user.");
        ::unlinkat(folder.Get(), temp.c_str(), 0);
        RaiseAllowCancel(true);
        RaiseComplete(latch::EvExtract);
        return 129;
    }
    if (outcome != RangeCopy::Outcome::Done) {
        // A full target volume is no fault of the archive: the result says which it was.
        const int error = out.LastError();
        return fail(error == ENOSPC || error == EDQUOT ? latch::NoFreeSpace : 0, {});
    }
    platform::FileTimes::SetAllOn(out.Fd(), found->datLastModify);
    platform::FileAttributes::SetOn(out.Fd(), found->intAttributes);
    out.Close();
    if (::renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str()) != 0) {
        return fail(0, {});
    }
    temp.clear();
    RaiseAllowCancel(true);
    RaiseComplete(latch::EvExtract);
    return 129;
}
