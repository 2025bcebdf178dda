// tva delete and tva test.
#include "ArchivePaths.h"
#include "TvaCommands.h"
#include "TvaFormat.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// True when any bit of the mask is set in the result.
bool Has(std::int32_t result, std::int32_t bit) {
    return (result & bit) != 0;
}

// A private folder for test extractions, removed with everything in it.
class ScratchFolder {
public:
    // mkdtemp replaces XXXXXX and creates a folder that only its owner can access. If it fails,
    // path_ stays empty, which the caller must check.
    explicit ScratchFolder(const std::string& workFolder) {
        std::string pattern = workFolder + "/tva-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) {
            path_ = buffer.data();
        }
    }
    ~ScratchFolder() {
        if (!path_.empty()) {
            std::error_code ec;
            // Errors during removal are ignored so that the destructor never throws.
            fs::remove_all(path_, ec);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Compares the last four characters without regard to case; a path shorter than four characters is
// never an .exe.
bool EndsWithExe(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail == ".exe";
}

} // namespace

int TvaCommands::Delete() {
    const int status = OpenArchive();
    if (status != tva::ExitOk) {
        return status;
    }
    // Clears any earlier cancel request before the removal begins. RemoveFileFromSign with true
    // runs before the marking and again after the removal, whatever the removal's result.
    engine_.SetRequestCancel(false);
    engine_.RemoveFileFromSign(1, true);
    const auto files = engine_.Files();
    std::vector<LEArchive::Record> chosen;
    bool missing = false;
    // Operand 0 is the archive itself. Every name is looked up before anything is marked, so all
    // unknown names are reported together.
    for (std::size_t i = 1; i < args_.operands.size(); ++i) {
        const EntryName e = ArchivePaths::ParseEntryName(args_.operands[i]);
        const LEArchive::Record r = e.ok ? files->Find(e.name, e.path) : nullptr;
        if (!r) {
            console_.Fail("no entry '" + args_.operands[i] + "' in the archive");
            missing = true;
        } else {
            chosen.push_back(r);
        }
    }
    if (missing) {
        // A mistyped name leaves the archive as it was, rather than half of a deletion.
        console_.Fail("nothing deleted");
        return tva::ExitFailure;
    }
    for (const LEArchive::Record& r : chosen) {
        r->lngSign = 1;
    }
    // Resets the count so that later checks see only FatalError events from this removal.
    console_.TakeFatalCount();
    console_.SetInterruptIsUrgent(true);
    const std::int32_t result = engine_.RemoveFileFromSign(1, false);
    console_.SetInterruptIsUrgent(false);
    engine_.RemoveFileFromSign(1, true);
    // Checked after the closing RemoveFileFromSign call, so a cancel still reports Cancelled with
    // ExitFailure.
    if (TvaConsole::Interrupted()) {
        return Cancelled();
    }
    if (Has(result, latch::Failure)) {
        // When the engine has already reported a FatalError, no generic message is added.
        if (console_.TakeFatalCount() == 0) {
            console_.Fail("cannot delete from '" + archive_ + "'");
        }
        return tva::ExitFailure;
    }
    return tva::ExitOk;
}

int TvaCommands::Test() {
    // Resets the count so that a FatalError raised while opening shows up as a damaged directory.
    console_.TakeFatalCount();
    const int status = OpenArchive();
    if (status != tva::ExitOk) {
        if (status == tva::ExitFailure && console_.TakeFatalCount() > 0) {
            std::printf("damaged: the archive's directory cannot be read completely\n");
        }
        return status;
    }
    ScratchFolder scratch(engine_.WorkFolder());
    if (scratch.Path().empty()) {
        console_.Fail("cannot make a temporary folder in the work folder");
        return tva::ExitFailure;
    }
    std::error_code ec;
    std::uintmax_t end = fs::file_size(archive_, ec);
    if (ec) {
        console_.Fail("cannot read the size of '" + archive_ + "'");
        return tva::ExitFailure;
    }
    // For .exe archives, the 4-byte trailer is excluded from the space that entries may use.
    if (EndsWithExe(archive_) && end >= 4) {
        end -= 4; // the trailer
    }
    const std::string target = scratch.Path() + "/entry";
    const auto files = engine_.Files();
    std::size_t damaged = 0;
    for (const auto& entry : *files) {
        if (TvaConsole::Interrupted()) {
            return Cancelled();
        }
        const std::string shown =
            TvaFormat::Printable(ArchivePaths::JoinEntry(entry->strPath, entry->strName));
        std::string problem;
        // A cut-off file still lists its last entry; its data must lie inside the file.
        const std::int64_t dataEnd = entry->lngSegmentStart - 1 + entry->lngSegmentLength;
        // Example: an entry with start 1001 and length 50 ends at byte 1050, so a file whose
        // usable size is 1049 bytes reports "data missing" without trying to extract it.
        if (entry->lngSegmentLength < 0 || entry->lngSize != entry->lngSegmentLength ||
            dataEnd < 0 || static_cast<std::uintmax_t>(dataEnd) > end) {
            problem = "data missing";
        } else {
            // Each entry is extracted to the same path, so any file left from the previous entry
            // is removed first.
            fs::remove(target, ec);
            const std::int32_t result = engine_.ExtractFile(*entry, target);
            if (TvaConsole::Interrupted()) {
                return Cancelled();
            }
            // NoFreeSpace is tested before Failure, so a full disk is not counted as damage to the
            // archive.
            if (Has(result, latch::NoFreeSpace)) {
                // A full work folder says nothing about the archive: stop, and say why.
                console_.Fail("cannot test '" + shown + "': the work folder '" +
                              engine_.WorkFolder() + "' is full");
                return tva::ExitFailure;
            }
            const std::uintmax_t size = fs::file_size(target, ec);
            if (Has(result, latch::Failure)) {
                problem = "cannot be deciphered";
            } else if (ec || size != static_cast<std::uintmax_t>(entry->lngSize)) {
                problem = "wrong size";
            }
            // Owner write permission is added before the file is removed; errors from both calls
            // are only stored in ec.
            fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
            fs::remove(target, ec);
        }
        if (!problem.empty()) {
            ++damaged;
            console_.ClearProgress();
            std::printf("damaged: %s (%s)\n", shown.c_str(), problem.c_str());
        }
    }
    // An entry cut short inside its header is in no listing: the engine names it.
    const std::optional<ArchiveDamage> cut = engine_.Damage();
    // An entry that is not in the listing adds one more damaged count. When its name is
    // incomplete, its byte offset identifies it.
    if (cut && !cut->blnListed) {
        ++damaged;
        std::string shown =
            TvaFormat::Printable(ArchivePaths::JoinEntry(cut->strPath, cut->strName));
        if (!cut->blnNameComplete) {
            shown += "... (the entry at byte " + std::to_string(cut->lngEntryStart) + ")";
        }
        console_.ClearProgress();
        std::printf("damaged: %s (the archive ends inside its entry header)\n", shown.c_str());
    }
    // Skipped for .exe archives and when a cut header was just reported. used starts at 404 and
    // grows to the furthest end of any entry.
    if (!EndsWithExe(archive_) && !(cut && !cut->blnListed)) {
        // Bytes past the last entry belong to no entry: an interrupted addition leaves
        // them, and so does a cut through an entry header. Worth a note, not a failure.
        std::int64_t used = 404;
        for (const auto& entry : *files) {
            used = std::max(used, entry->lngSegmentStart - 1 + entry->lngSegmentLength);
        }
        // Example: with end at 2000 and the furthest entry ending at 1800, the note reports 200
        // bytes.
        if (static_cast<std::uintmax_t>(used) < end) {
            std::printf("note: %ju bytes after the last entry belong to no entry\n",
                        end - static_cast<std::uintmax_t>(used));
        }
    }
    std::printf("%zu entries tested, %zu damaged\n", files->Count(), damaged);
    // A single damaged entry is enough to make the exit status ExitFailure.
    return damaged == 0 ? tva::ExitOk : tva::ExitFailure;
}
