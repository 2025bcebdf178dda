/*
 * Shared machinery for the engine's operations. This includes percent rounding, host path
 * splitting, and events forwarded to an optional listener. It opens and locks the archive file,
 * checks that the locked file is still the one under the name, saves its attributes and restores
 * them on close. For names ending in .exe it finds the archive start from a 4-byte trailer. It
 * also reloads the directory into a fresh LEArchive while recording cut-short damage, makes work
 * and rebuild files, swaps in a rebuilt copy by rename, and derives each entry's byte range.
 */
#include "LatchServState.h"

#include "ArchiveHeader.h"
#include "DirectoryLoader.h"
#include "LittleEndian.h"

#include "WorkFiles.h"

#include "FileAttributes.h"
#include "TempNames.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace latch_detail {

// Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int16_t RoundPercent(double value) {
    return static_cast<std::int16_t>(std::nearbyint(value)); // ties to even
}

// Example: done 3 of total 8 gives 37.5, which rounds to 38. Done 0 of 200 is raised to 1, giving
// 0.5, which rounds to 0. A total of 0 becomes 1, giving 100.
std::int16_t Percent(std::int64_t done, std::int64_t total) {
    if (total <= 0) {
        total = 1;
    }
    done = std::max<std::int64_t>(1, std::min(done, total));
    return RoundPercent(100.0 / static_cast<double>(total) * static_cast<double>(done));
}

// Keeps the trailing slash: "a/b/c" gives "a/b/". A path without a slash gives empty text, and so
// does HostFilePart below; it does not give the whole path.
std::string HostFolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string HostFilePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

// Only ASCII A–Z are folded, so "SETUP.EXE" matches.
bool EndsWithExe(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return tail == ".exe";
}

} // namespace latch_detail

// Created on first use and owned by the state.
wbxIOHandler& LatchServ::State::Io() {
    if (!io) {
        io = std::make_unique<wbxIOHandler>();
    }
    return *io;
}

// Each Raise function takes its arguments by value, so a handler may change them without touching
// the caller's values. With no listener, nothing happens.
void LatchServ::State::RaiseInvalidPath(std::string path, std::string kind, std::int32_t code) {
    if (listener) {
        listener->InvalidPath(path, kind, code);
    }
}

void LatchServ::State::RaiseProgress(std::int16_t percent, std::int32_t operation,
                                     std::string text) {
    if (listener) {
        listener->Progress(percent, operation, text);
    }
}

void LatchServ::State::RaiseComplete(std::int32_t operation) {
    if (listener) {
        listener->Complete(operation);
    }
}

void LatchServ::State::RaiseError(std::int32_t operation, std::string message) {
    if (listener) {
        listener->Error(operation, message);
    }
}

void LatchServ::State::RaiseFatal(std::int32_t operation, std::string message) {
    if (listener) {
        listener->FatalError(operation, message);
    }
}

void LatchServ::State::RaiseAllowCancel(bool allowed) {
    if (listener) {
        listener->AllowCancel(allowed);
    }
}

// The file is closed first, so every false return leaves the engine closed. Without lock, the
// first successful open is adopted. With lock, a failed lock sets lockFailed and stops at once.
// Reopening is tried at most 100 times while the name leads to another file.
bool LatchServ::State::OpenFile(bool lock) {
    file.Close();
    lockFailed = false;
    // Another engine may rename a rebuilt copy over the name between our open and our
    // lock; the file we then hold is no longer the archive, and what we wrote to it would
    // be lost. So the name is checked once the lock is held, and opened again if needed.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ArchiveFile opened;
        if (!opened.Open(archive, ArchiveFile::Mode::ReadWriteOrRead)) {
            return false;
        }
        if (lock && !opened.TryLock()) {
            lockFailed = true;
            return false;
        }
        if (!lock || Names(archive, opened)) {
            return AdoptFile(std::move(opened));
        }
    }
    return false;
}

// stat follows links, so a link to the archive names it. Identity is the same device and inode.
bool LatchServ::State::Names(const std::string& path, const ArchiveFile& opened) {
    struct stat named {};
    struct stat held {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(opened.Fd(), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// When resolving fails, for example when the file is missing, the name is returned as given.
std::string LatchServ::State::RealArchive() const {
    char resolved[PATH_MAX];
    if (::realpath(archive.c_str(), resolved) == nullptr) {
        return archive;
    }
    return resolved;
}

bool LatchServ::State::AdoptFile(ArchiveFile&& opened) {
    file = std::move(opened);
    return ReadFileState();
}

// A failed attribute read is stored as 0. For an embedded archive, base is the little-endian int32
// in the last 4 bytes, and a non-positive value counts as 0. The function always returns true.
bool LatchServ::State::ReadFileState() {
    const std::int32_t attributes = platform::FileAttributes::Get(archive);
    savedAttributes = static_cast<std::int16_t>(attributes < 0 ? 0 : attributes);
    base = 0;
    embedded = latch_detail::EndsWithExe(archive);
    if (embedded) {
        const std::int64_t size = file.Size();
        unsigned char trailer[4];
        if (size >= 4 && file.ReadExact(trailer, 4, size - 4)) {
            const std::int32_t value = le::GetI32(trailer);
            base = value > 0 ? value : 0;
        }
    }
    return true;
}

// Attributes are put back only when some were saved, the current ones can be read, and they
// differ.
void LatchServ::State::CloseFile() {
    if (!file.IsOpen()) {
        return;
    }
    file.Close();
    if (savedAttributes != 0) {
        const std::int32_t now = platform::FileAttributes::Get(archive);
        if (now >= 0 && now != savedAttributes) {
            platform::FileAttributes::Set(archive, savedAttributes);
        }
    }
}

// Example: an embedded 1000-byte file has entries ending at 996. A size that cannot be read gives
// 0.
std::int64_t LatchServ::State::EntriesEnd() const {
    const std::int64_t size = file.Size();
    if (size < 0) {
        return 0;
    }
    return embedded ? std::max<std::int64_t>(0, size - 4) : size;
}

bool LatchServ::State::ReadOnly() const {
    return (savedAttributes & platform::FileAttributes::ReadOnly) != 0 || !file.Writable();
}

// A new LEArchive replaces Files, so holders of the old pointer keep the old list. A closed file
// returns 2 without a FatalError. A cut-short end still counts as complete; its entry is recorded
// in damage with a 1-based start.
std::int32_t LatchServ::State::LoadDirectory(bool events) {
    if (events) {
        RaiseAllowCancel(false);
        RaiseError(latch::EvArchive, "Refreshing Archive...");
    }
    files = std::make_shared<LEArchive>();
    damage.reset();
    bool complete = false;
    if (file.IsOpen()) {
        DirectoryLoader loader(file, cipher, codec);
        const DirectoryLoader::Outcome outcome = loader.Load(FirstEntry(), EntriesEnd(), *files);
        complete = outcome != DirectoryLoader::Outcome::Corrupt;
        if (outcome == DirectoryLoader::Outcome::CutShort) {
            const DirectoryLoader::CutEntry& cut = loader.Cut();
            ArchiveDamage found;
            found.strPath = codec.Decode(cut.path);
            found.strName = codec.Decode(cut.name);
            found.blnNameComplete = cut.nameComplete;
            found.blnListed = cut.listed;
            found.lngEntryStart = cut.entryStart + 1;
            damage = found;
        }
    }
    if (events) {
        RaiseError(latch::EvArchive, "");
        if (!complete && file.IsOpen()) {
            RaiseFatal(latch::EvArchive, "Fatal Error: Archive was corrupted, data lost possible.");
        }
        RaiseAllowCancel(true);
    }
    return complete ? 1 : 2;
}

void LatchServ::State::WarnOfDamage() {
    if (damage) {
        RaiseFatal(latch::EvArchive, LatchServ::DamageText(*damage));
    }
}

// The work folder is made when set, and the system temp folder is used when it is unset or
// missing. Trailing slashes are stripped but a lone "/" stays. InvalidPath(1024) is raised only
// when creating.
std::string LatchServ::State::TempName(bool create) {
    wbxIOHandler& h = Io();
    std::string folder = workFolder.empty() ? std::string() : h.Diriz(workFolder);
    if (!folder.empty()) {
        h.MkCascadeDir(folder);
    }
    if (folder.empty() || !h.DirExist(folder)) {
        folder = h.Diriz(h.GetTempDir());
    }
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') {
        bare.pop_back();
    }
    std::string name = platform::TempNames::Unique(bare, "~work", ".bin", create, 0, 0600);
    if (name.empty() && create) {
        RaiseInvalidPath(folder, "temp", 1024);
    }
    return name;
}

std::string LatchServ::State::RebuildFile() {
    std::string folder;
    std::string name = WorkFiles::CreateRebuildFile(RealArchive(), folder);
    if (name.empty()) {
        RaiseInvalidPath(Io().Diriz(folder), "temp", 1024);
    }
    return name;
}

// On any failure the copy is removed and the held archive stays open. The copy gets the held
// file's permission bits. It is renamed over the real archive only while that name still leads to
// the held file.
bool LatchServ::State::ReplaceArchive(const std::string& rebuilt) {
    // The copy is opened and locked before it takes the archive's name, so no other
    // engine can open the new archive in between.
    ArchiveFile next;
    if (!next.Open(rebuilt, ArchiveFile::Mode::ReadWriteOrRead) || !next.TryLock()) {
        std::remove(rebuilt.c_str());
        return false;
    }
    struct stat st {};
    if (file.IsOpen() && ::fstat(file.Fd(), &st) == 0) {
        ::fchmod(next.Fd(), st.st_mode & 07777);
    }
    // The copy takes the place of the file we hold, wherever a link puts it; a name that
    // meanwhile leads elsewhere is not ours to replace.
    const std::string target = RealArchive();
    if (!file.IsOpen() || !Names(target, file) ||
        std::rename(rebuilt.c_str(), target.c_str()) != 0) {
        next.Close();
        std::remove(rebuilt.c_str());
        return false;
    }
    return AdoptFile(std::move(next));
}

LEArchive::Record LatchServ::State::FindEntry(const LEAFile& entry) const {
    // The entry the host holds, even among several of one name and size; a record the
    // host made itself is found by name, path and size.
    return files ? files->FindSame(entry) : nullptr;
}

// Stored starts are 1-based. Example: entry start 101, segment start 151 and length 1000 give
// start 100 and length 1050. For a host-made record the header is 22 plus the encoded name and
// path sizes, falling back to the text sizes when encoding fails: with 8 and 4 that is 34, so
// segment start 201 gives start 166.
LatchServ::State::Range LatchServ::State::EntryRange(const LEAFile& entry) const {
    Range r;
    if (entry.lngEntryStart > 0) {
        r.start = entry.lngEntryStart - 1;
        r.length = entry.lngSegmentStart - entry.lngEntryStart + entry.lngSegmentLength;
        return r;
    }
    // A record the host made itself: its stored lengths come from the encoded texts.
    const auto name = codec.Encode(entry.strName);
    const auto path = codec.Encode(entry.strPath);
    const std::int64_t header =
        22 + static_cast<std::int64_t>(name ? name->size() : entry.strName.size()) +
        static_cast<std::int64_t>(path ? path->size() : entry.strPath.size());
    r.start = entry.lngSegmentStart - 1 - header;
    r.length = header + entry.lngSegmentLength;
    return r;
}

std::string LatchServ::State::ShortHost(const std::string& path) {
    return Io().TextSmaller(path, 30, "/");
}

// Path and name are joined with a backslash unless the path is empty or already ends in one; the
// result goes to TextSmaller with limit 30.
std::string LatchServ::State::DisplayName(const LEAFile& entry) {
    std::string full = entry.strPath;
    if (!full.empty() && full.back() != '\\') {
        full += '\\';
    }
    full += entry.strName;
    return Io().TextSmaller(full, 30, "\\");
}
