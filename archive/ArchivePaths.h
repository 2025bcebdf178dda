#pragma once
// Where added files are stored and where extracted entries go. Host paths are POSIX
// ("/"); stored paths use "\" whatever the host. Every conversion between the two
// forms happens here, so that the command line and the window store and extract alike.
#include <string>

// A host target for one entry, or the reason it was refused.
struct ExtractTarget {
    bool ok = false;
    std::string folder;   // host folder to create; no trailing "/"
    std::string file;     // folder + "/" + name
    std::string relative; // the target below the destination: "sub/folder/name"
    std::string reason;   // why the entry was refused (empty when ok)
};

// Where an added host file goes, or why it cannot be stored.
struct AddTarget {
    bool ok = false;
    std::string path;   // stored form, as ArchivePathOf gives it
    std::string name;   // the file's own name
    std::string reason; // why the file was refused (empty when ok)
};

// An entry named on the command line, split into stored path and name.
struct EntryName {
    bool ok = false;
    std::string path; // stored form, "\"-separated, no leading or trailing "\"
    std::string name;
};

class ArchivePaths {
public:
    // The stored folder path for an added host file. An empty base means a file
    // chosen on its own: it is stored under the name of its folder. A non-empty base
    // is the chosen folder (with or without its trailing "/"): the file keeps the
    // folder's name and its sub-path. A file in "/" gives the empty path.
    static std::string ArchivePathOf(const std::string& file, const std::string& base);

    // ArchivePathOf for a file about to be added, refusing what would not come back as
    // it went in: a "\" in the name or in any host folder name that becomes part of the
    // stored path would read back as a folder separator.
    static AddTarget SafeAddTarget(const std::string& file, const std::string& base);

    // Host folder and file for an entry extracted below destination. Refuses any
    // stored path or name that could leave the destination.
    static ExtractTarget SafeExtractTarget(const std::string& destination,
                                           const std::string& storedPath, const std::string& name);

    // "docs\a.txt" or "docs/a.txt" -> path "docs", name "a.txt".
    static EntryName ParseEntryName(const std::string& entry);

    // The stored path and name joined for people: "docs\a.txt", or "a.txt".
    static std::string JoinEntry(const std::string& storedPath, const std::string& name);

    // "\" and "/" both become "/", runs of separators collapse to one.
    static std::string StoredToHost(const std::string& stored);
};
