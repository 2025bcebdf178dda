// Operations on the archive file as a whole: comment, size figures, copy, move,
// rename and delete.
#include "LatchServ.h"

#include "ArchiveHeader.h"
#include "LatchServState.h"
#include "LittleEndian.h"
#include "RangeCopy.h"

#include "FileAttributes.h"
#include "TempNames.h"
#include "VolumeSpace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

using latch_detail::HostFilePart;
using latch_detail::HostFolderPart;

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A rename that never replaces a file already at the target, as a rename does where
// archives come from: 0, or the errno value of the failure (EEXIST for a target that
// exists).
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
        return error;
    }
    // File systems without the flag: a hard link never replaces anything either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) {
        return error;
    }
    // Nor hard links: the name is claimed by an exclusive create and then renamed over.
    {
        ArchiveFile claim;
        if (!claim.Open(to, ArchiveFile::Mode::CreateExclusive)) {
            return errno != 0 ? errno : EEXIST;
        }
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A rename, or across file systems a whole copy renamed into place, then the original
// removed. A file already at the target is never replaced.
bool MoveFile(const std::string& from, const std::string& to) {
    const int error = RenameNoReplace(from, to);
    if (error == 0) {
        return true;
    }
    if (error != EXDEV || Exists(to)) {
        return false;
    }
    std::string folder = HostFolderPart(to);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const std::string temp = platform::TempNames::Unique(folder.empty() ? "." : folder, ".~move",
                                                         ".part", true, 0, 0600);
    ArchiveFile in;
    ArchiveFile out;
    bool ok = !temp.empty() && in.Open(from, ArchiveFile::Mode::ReadOnly) &&
              out.Open(temp, ArchiveFile::Mode::ReadWrite);
    if (ok) {
        // The copy gets the archive's mode before its first byte.
        struct stat st {};
        ok = ::fstat(in.Fd(), &st) == 0 && ::fchmod(out.Fd(), st.st_mode & 07777) == 0 &&
             RangeCopy::CopyPlain(in, 0, out, 0, in.Size()) == RangeCopy::Outcome::Done;
    }
    out.Close();
    // The copy lies on the target's file system, so this rename cannot cross devices.
    ok = ok && RenameNoReplace(temp, to) == 0;
    if (!ok) {
        if (!temp.empty()) {
            std::remove(temp.c_str());
        }
        return false;
    }
    std::remove(from.c_str());
    return true;
}

} // namespace

std::string LatchServ::GetComment() {
    State& s = *s_;
    if (s.IsOpen() || s.archive.empty()) {
        return s.comment;
    }
    State probe;
    probe.archive = s.archive;
    if (!probe.OpenFile(false)) {
        return {};
    }
    unsigned char head[12];
    if (!probe.file.ReadExact(head, sizeof head, probe.base) ||
        !ArchiveHeader::HasMagic(std::string(reinterpret_cast<const char*>(head), 4))) {
        return {};
    }
    const std::int32_t length = le::GetI32(head + 8);
    if (length <= 0) {
        return {};
    }
    std::string text(
        std::min<std::size_t>(static_cast<std::size_t>(length), ArchiveHeader::CommentField), '\0');
    const std::int64_t got = probe.file.ReadAt(text.data(), text.size(), probe.base + 12);
    text.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return AnsiCodec(s.codePage).Decode(text);
}

bool LatchServ::ChangeComment(const std::string& newComment) {
    State& s = *s_;
    if (s.archive.empty() || s.password.empty() || !s.IsOpen() || s.ReadOnly()) {
        return false;
    }
    const auto stored = s.codec.Encode(newComment);
    if (!stored) {
        return false;
    }
    const std::string text = stored->substr(0, ArchiveHeader::CommentField);
    const std::string bytes = ArchiveHeader::CommentBytes(text);
    if (!s.file.WriteAt(bytes.data(), bytes.size(), s.base + ArchiveHeader::CommentOffset)) {
        return false;
    }
    s.comment = s.codec.Decode(text);
    return s.LoadDirectory(true) == 1;
}

std::int64_t LatchServ::TotalFilesSize() const {
    std::int64_t total = 0;
    if (s_->files) {
        for (std::size_t i = 1; i <= s_->files->Count(); ++i) {
            total += s_->files->At(i).lngSegmentLength;
        }
    }
    return total;
}

ArchiveProperties LatchServ::Properties() {
    State& s = *s_;
    ArchiveProperties p;
    p.strPath = s.archive;
    if (s.IsOpen()) {
        const std::int64_t size = s.file.Size();
        // The archive's own bytes: without the program in front and the trailer.
        p.lngSize = s.embedded ? std::max<std::int64_t>(0, size - s.base - 4) : size;
    }
    p.intAttributes = s.savedAttributes;
    return p;
}

bool LatchServ::CopyArchive(const std::string& destinationPath) {
    State& s = *s_;
    const std::string target =
        s.Io().Diriz(HostFolderPart(destinationPath)) + HostFilePart(s.archive);
    bool copied = false;
    if (!s.archive.empty() && !SameFile(target, s.archive)) {
        ArchiveFile ownCopy;
        const ArchiveFile* source = &s.file;
        if (!s.IsOpen()) {
            ownCopy.Open(s.archive, ArchiveFile::Mode::ReadOnly);
            source = &ownCopy;
        }
        const std::int64_t size = source->IsOpen() ? source->Size() : -1;
        std::string folder = HostFolderPart(target);
        if (folder.empty()) {
            folder = "./";
        }
        const std::int64_t freeBytes = platform::VolumeSpace::FreeBytes(folder);
        if (size >= 0 && freeBytes >= 0 && size >= freeBytes) {
            s.RaiseFatal(latch::EvFreeSpace, "No free space on the traget disk.");
        } else if (size >= 0 && s.Io().DirExist(folder)) {
            // Into a temporary name first: the target is replaced only by a whole copy.
            std::string bare = folder;
            while (bare.size() > 1 && bare.back() == '/') {
                bare.pop_back();
            }
            // Made private, then given the archive's mode before its first byte: a copy
            // of a private archive is as private as the archive.
            const std::string temp =
                platform::TempNames::Unique(bare, ".~copy", ".part", true, 0, 0600);
            ArchiveFile out;
            struct stat st {};
            if (!temp.empty() && out.Open(temp, ArchiveFile::Mode::ReadWrite) &&
                ::fstat(source->Fd(), &st) == 0 && ::fchmod(out.Fd(), st.st_mode & 07777) == 0) {
                copied =
                    RangeCopy::CopyPlain(*source, 0, out, 0, size) == RangeCopy::Outcome::Done &&
                    out.Truncate(size);
                out.Close();
                copied = copied && std::rename(temp.c_str(), target.c_str()) == 0;
            }
            if (!copied && !temp.empty()) {
                std::remove(temp.c_str());
            }
        }
    }
    s.RaiseError(latch::EvArchive, std::string("Archive was") + (copied ? " " : " not ") +
                                       "copied to '" + target + "'.");
    return copied;
}

bool LatchServ::RenameArchive(const std::string& newPath, bool move) {
    State& s = *s_;
    const bool wasOpen = s.IsOpen();
    const std::string target =
        move ? s.Io().Diriz(HostFolderPart(newPath)) + HostFilePart(s.archive) : newPath;
    bool done = false;
    if (!s.archive.empty() && !target.empty()) {
        // The open file stays open (and locked) across the rename, so no other engine can
        // take the archive in between; only a move to another file system, which copies,
        // needs the new file opened.
        done = SameFile(target, s.archive) || MoveFile(s.archive, target);
        if (done) {
            s.archive = target;
        }
        if (done && wasOpen) {
            struct stat held {};
            struct stat named {};
            if (::fstat(s.file.Fd(), &held) == 0 && ::stat(target.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                done = s.ReadFileState();
            } else {
                done = s.OpenFile(true);
            }
        }
    }
    s.RaiseError(latch::EvArchive, std::string("Archive was") + (done ? " " : " not ") +
                                       (move ? "moved" : "renamed") + " to '" + target + "'.");
    return done;
}

bool LatchServ::DeleteArchive(bool confirm) {
    State& s = *s_;
    bool deleted = false;
    if (confirm) {
        // Closing comes first, with its events, whether or not anything is open.
        const bool wasOpen = s.IsOpen();
        CloseArchive();
        if (wasOpen && !s.IsOpen()) {
            platform::FileAttributes::Set(s.archive, 0);
            if (std::remove(s.archive.c_str()) == 0) {
                deleted = true;
                s.archive.clear();
            }
        }
    }
    s.RaiseError(latch::EvArchive,
                 std::string("Archive was") + (deleted ? " " : " not ") + "deleted.");
    return deleted;
}
