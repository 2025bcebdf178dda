// tva add and tva extract.
#include "ArchivePaths.h"
#include "TvaCommands.h"

#include "wbxIOHandler.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Tests one flag bit in the bit mask the engine returns, so a result can carry several flags at
// once.
bool Has(std::int32_t result, std::int32_t bit) {
    return (result & bit) != 0;
}

// Folders the walk found but could not list: their files are missing from the addition.
std::vector<std::string> UnreadableFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> unreadable;
    for (const std::string& folder : folders) {
        // The handle is closed as soon as each iteration ends. Only whether opendir succeeded
        // matters here.
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
        if (!dir) {
            unreadable.push_back(folder);
        }
    }
    return unreadable;
}

// If fs::absolute fails, the path is kept as given. lexically_normal then folds "." and ".."
// without touching the disk, so "/home/a/./b/../c" becomes "/home/a/c".
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) {
        p = path;
    }
    return p.lexically_normal().string();
}

} // namespace

// Returns true only when the engine reports Success. present is set only for AlreadyPresent, so
// the caller can tell a skipped duplicate from a real failure. base is empty when a single file is
// added.
bool TvaCommands::AddOne(const std::string& file, const std::string& base, bool& present) {
    present = false;
    const AddTarget target = ArchivePaths::SafeAddTarget(file, base);
    if (!target.ok) {
        console_.Fail("cannot add '" + file + "': " + target.reason);
        return false;
    }
    const std::string& storedPath = target.path;
    const std::string& name = target.name;
    // Clears the count, so the check after AddFile sees only fatal messages raised by this one
    // file. When the engine already printed its own message, the generic one is not added.
    console_.TakeFatalCount();
    const std::int32_t result = engine_.AddFile(file, storedPath, args_.replace);
    if (Has(result, latch::AlreadyPresent)) {
        present = true;
        console_.Fail("'" + ArchivePaths::JoinEntry(storedPath, name) +
                      "' is already in the archive; skipped (use --replace)");
        return false;
    }
    if (Has(result, latch::Success)) {
        return true;
    }
    if (console_.TakeFatalCount() == 0) {
        console_.Fail("cannot add '" + file + "'");
    }
    return false;
}

// The loop starts at index 1, so the first operand is never added. A bad operand marks the run as
// failed but does not stop the remaining operands.
int TvaCommands::Add() {
    const int status = OpenArchive();
    if (status != tva::ExitOk) {
        return status;
    }
    struct stat self {};
    // The archive is identified by device and inode, so it is caught even when reached through
    // another path or a hard link. If this stat fails, the self-check is turned off.
    const bool selfKnown = stat(archive_.c_str(), &self) == 0;
    bool failed = false;
    for (std::size_t i = 1; i < args_.operands.size(); ++i) {
        const std::string operand = Absolute(args_.operands[i]);
        std::vector<std::string> work; // host files
        std::string base;              // the chosen folder, empty for a single file
        std::error_code ec;
        if (fs::is_directory(operand, ec)) {
            base = operand;
            // The trailing slash makes base a prefix of every found path, for example "/tmp/docs"
            // becomes "/tmp/docs/".
            if (base.back() != '/') {
                base += '/';
            }
            // The window's Add Folder walk, so both add the same files in the same order.
            std::vector<std::string> folders;
            std::vector<std::string> linksLeaving;
            std::int32_t found = 0;
            work = wbxIOHandler().GetAllFiles(base, args_.recursive, "*", folders, found,
                                              linksLeaving);
            // A negative count means the walk itself failed. Nothing from this operand is added,
            // and the next operand is tried.
            if (found < 0) {
                console_.Fail("cannot read the folder '" + args_.operands[i] + "'");
                failed = true;
                continue;
            }
            for (const std::string& link : linksLeaving) {
                console_.Fail("note: skipped '" + link + "': it links to something outside '" +
                              args_.operands[i] + "'");
            }
            if (args_.recursive) {
                for (const std::string& folder : UnreadableFolders(folders)) {
                    console_.Fail("cannot read the folder '" + folder + "'");
                    failed = true;
                }
            }
            // An empty folder prints a note but is not counted as a failure.
            if (work.empty()) {
                std::printf("Folder(s) was empty.\n");
            }
        } else if (fs::is_regular_file(operand, ec)) {
            work.push_back(operand);
        } else {
            console_.Fail("cannot find the file or folder '" + args_.operands[i] + "'");
            failed = true;
            continue;
        }
        for (const std::string& file : work) {
            // Interruption is checked before each file. Files added before it stay in the archive.
            if (TvaConsole::Interrupted()) {
                return Cancelled();
            }
            struct stat st {};
            if (selfKnown && stat(file.c_str(), &st) == 0 && st.st_dev == self.st_dev &&
                st.st_ino == self.st_ino) {
                // The archive would grow while it is being copied into itself.
                console_.Fail("skipped '" + file + "': it is the archive itself");
                continue;
            }
            bool present = false;
            if (!AddOne(file, base, present)) {
                failed = true;
            }
        }
    }
    if (TvaConsole::Interrupted()) {
        return Cancelled();
    }
    return failed ? tva::ExitFailure : tva::ExitOk;
}

int TvaCommands::Extract() {
    const int status = OpenArchive();
    if (status != tva::ExitOk) {
        return status;
    }
    bool failed = false;
    const auto files = engine_.Files();
    // Every entry, or the named ones. Records are taken one at a time: holding all of a
    // large directory's at once would take many times the directory's memory.
    const bool all = args_.operands.size() == 1;
    std::vector<LEArchive::Record> chosen;
    if (!all) {
        // Entries are deduplicated by record pointer, so naming the same entry twice extracts it
        // once, at its first position.
        std::set<const LEAFile*> seen;
        for (std::size_t i = 1; i < args_.operands.size(); ++i) {
            const EntryName e = ArchivePaths::ParseEntryName(args_.operands[i]);
            // A name that fails to parse is reported the same way as one that is not found.
            const LEArchive::Record r = e.ok ? files->Find(e.name, e.path) : nullptr;
            if (!r) {
                console_.Fail("no entry '" + args_.operands[i] + "' in the archive");
                failed = true;
            } else if (seen.insert(r.get()).second) {
                chosen.push_back(r);
            }
        }
    }
    const std::string destination = Absolute(*args_.output);
    std::error_code ec;
    // The error from create_directories is ignored. Whether the destination is a usable folder is
    // decided only by the is_directory test.
    fs::create_directories(destination, ec);
    if (!fs::is_directory(destination, ec)) {
        console_.Fail("cannot make the folder '" + *args_.output + "'");
        return tva::ExitFailure;
    }
    const std::size_t count = all ? files->Count() : chosen.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (TvaConsole::Interrupted()) {
            return Cancelled();
        }
        // Item is indexed from 1, so loop index 0 maps to the first record.
        const LEArchive::Record entry = all ? files->Item(k + 1) : chosen[k];
        const std::string shown = ArchivePaths::JoinEntry(entry->strPath, entry->strName);
        // Listings shorten very long names; the file gets the name it was stored under.
        const std::string& name =
            entry->strStoredName.empty() ? entry->strName : entry->strStoredName;
        const ExtractTarget target =
            ArchivePaths::SafeExtractTarget(destination, entry->strPath, name);
        if (!target.ok) {
            console_.Fail("refused to extract '" + shown + "': " + target.reason);
            failed = true;
            continue;
        }
        struct stat st {};
        // lstat does not follow a link at the target. An existing entry is skipped unless
        // --overwrite is given, and a folder is refused even with it.
        if (lstat(target.file.c_str(), &st) == 0) {
            if (!args_.overwrite) {
                console_.Fail("'" + target.file + "' exists; skipped (use --overwrite)");
                failed = true;
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                console_.Fail("cannot extract '" + shown + "': '" + target.file + "' is a folder");
                failed = true;
                continue;
            }
        }
        console_.TakeFatalCount();
        // The engine makes the folders below the destination and never follows a link
        // standing among them.
        const std::int32_t result = engine_.ExtractFileBelow(*entry, destination, target.relative);
        // Checked again after each extraction, so a long extraction that was interrupted ends the
        // run with Cancelled before its result is counted.
        if (TvaConsole::Interrupted()) {
            return Cancelled();
        }
        if (Has(result, latch::Failure)) {
            if (console_.TakeFatalCount() == 0) {
                console_.Fail("cannot extract '" + shown + "'");
            }
            failed = true;
        }
    }
    // Any refused, skipped or failed entry, or any missing name, gives ExitFailure, even though
    // the other entries were still extracted.
    return failed ? tva::ExitFailure : tva::ExitOk;
}
