// Listing the files of a folder tree.
#include "UniqueDir.h"
#include "wbxIOHandler.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Only ASCII letters are folded, and every other byte, including each byte of a UTF-8 character,
// passes unchanged. Case is therefore ignored just for A to Z.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Empty, "*" and "*.*" keep everything; otherwise the pattern without its asterisks must
// end the name, and the name must be longer than it.
bool Matches(const std::string& name, const std::string& suffix, bool all) {
    if (all)
        return true;
    // The name must be strictly longer than the suffix. With pattern "*.txt" the suffix is ".txt",
    // so "a.txt" is kept but a file named exactly ".txt" is not.
    if (name.size() <= suffix.size())
        return false;
    // For example, name "a.TXT" (5) and suffix ".txt" (4) give offset 1, and the last four
    // characters compare equal once lowered.
    const std::size_t offset = name.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (Lower(name[offset + i]) != Lower(suffix[i]))
            return false;
    }
    return true;
}

// This is the state shared by every recursive List call. Prepare fills the filter, GetAllFiles
// sets root, and List appends to the three result vectors.
struct Walk {
    std::string suffix;
    bool all = false;
    bool recurse = false;
    std::string root; // the chosen folder, links resolved; nothing outside it is listed
    // This holds the device and inode of each folder List has entered, so a folder reached again,
    // through a link or a cycle, is listed once.
    std::set<std::pair<dev_t, ino_t>> visited; // folders reached through links only once
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> linksLeaving;
};

// An unresolvable path yields an empty string, and LeadsInside treats that as outside.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Whether a link stays inside the chosen folder (its target resolved all the way).
bool LeadsInside(const std::string& link, const std::string& root) {
    const std::string target = RealPath(link);
    if (target.empty() || root.empty()) {
        return false;
    }
    // The '/' check stops root "/data/a" from accepting "/data/ab/x". Root "/" accepts any
    // resolved target.
    return target == root || root == "/" ||
           (target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
            target[root.size()] == '/');
}

// False when the folder itself cannot be read.
bool List(const std::string& folder, Walk& walk) {
    struct stat self {};
    if (::stat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    // A folder seen before counts as success, not as unreadable, and is not read again.
    if (!walk.visited.insert({self.st_dev, self.st_ino}).second)
        return true;
    platform::UniqueDir dir(folder);
    if (!dir.Get())
        return false;
    // This avoids a doubled slash when the caller passes "/x/".
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir.Get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = base + name;
        struct stat st {};
        // lstat reports a link as a link instead of following it, so links can be judged before
        // they are entered.
        if (::lstat(path.c_str(), &st) != 0)
            continue; // a name gone meanwhile
        if (S_ISLNK(st.st_mode)) {
            // Links leading outside root are never followed. Only those whose target exists are
            // reported in linksLeaving.
            if (!LeadsInside(path, walk.root)) {
                if (::stat(path.c_str(), &st) == 0) // a dangling link names nothing at all
                    walk.linksLeaving.push_back(path);
                continue;
            }
            // For a link inside root, stat follows it, so st now describes the target. A linked
            // folder is then listed under the link's path.
            if (::stat(path.c_str(), &st) != 0)
                continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Folders are recorded whatever the pattern. They are entered only after this folder's
            // entries have all been read.
            walk.folders.push_back(path);
            subfolders.push_back(path);
        } else if (S_ISREG(st.st_mode)) {
            // Pipes, sockets and devices are no files to copy or archive.
            if (Matches(name, walk.suffix, walk.all))
                walk.files.push_back(path);
        }
    }
    if (walk.recurse) {
        for (const std::string& sub : subfolders)
            List(sub, walk); // an unreadable subfolder is skipped, the rest still listed
    }
    return true;
}

// Every '*' is dropped wherever it stands: "*.log" becomes ".log" and "a*b" becomes "ab".
Walk Prepare(const std::string& pattern, bool includeSubfolders) {
    Walk walk;
    walk.all = pattern.empty() || pattern == "*" || pattern == "*.*";
    for (char c : pattern) {
        if (c != '*')
            walk.suffix += c;
    }
    walk.recurse = includeSubfolders;
    return walk;
}

} // namespace

std::vector<std::string> wbxIOHandler::GetAllFiles(const std::string& folder,
                                                   bool includeSubfolders,
                                                   const std::string& pattern,
                                                   std::vector<std::string>& folders,
                                                   std::int32_t& result) const {
    std::vector<std::string> linksLeaving;
    return GetAllFiles(folder, includeSubfolders, pattern, folders, result, linksLeaving);
}

std::vector<std::string>
wbxIOHandler::GetAllFiles(const std::string& folder, bool includeSubfolders,
                          const std::string& pattern, std::vector<std::string>& folders,
                          std::int32_t& result, std::vector<std::string>& linksLeaving) const {
    folders.clear();
    linksLeaving.clear();
    // result stays -1 on every early return and is set to the count only after a full listing.
    result = -1;
    try {
        const std::string start = CleanString(folder);
        if (start.empty())
            return {};
        Walk walk = Prepare(pattern, includeSubfolders);
        // If the start cannot be resolved, root is empty and every link counts as leaving.
        walk.root = RealPath(start);
        if (!List(start, walk))
            return {};
        // Byte-wise sorting makes the output independent of the order readdir returns.
        std::sort(walk.files.begin(), walk.files.end());
        std::sort(walk.folders.begin(), walk.folders.end());
        std::sort(walk.linksLeaving.begin(), walk.linksLeaving.end());
        folders = std::move(walk.folders);
        linksLeaving = std::move(walk.linksLeaving);
        // The count is clamped to the largest 32-bit signed value.
        result = static_cast<std::int32_t>(std::min<std::size_t>(walk.files.size(), 0x7FFFFFFF));
        return walk.files;
    } catch (...) {
        folders.clear();
        result = -1;
        return {};
    }
}

// This convenience form discards the folders and the count.
std::vector<std::string> wbxIOHandler::GetAllFiles(const std::string& folder,
                                                   bool includeSubfolders,
                                                   const std::string& pattern) const {
    std::vector<std::string> folders;
    std::int32_t result = 0;
    return GetAllFiles(folder, includeSubfolders, pattern, folders, result);
}
