/*
 * Converts between host paths and the backslash-separated paths stored in the archive. On adding,
 * StoredFolders picks which host folder names to keep, and SafeAddTarget refuses names that a '\'
 * would split when read back. On extracting, SafeExtractTarget rejects rooted, drive-prefixed and
 * dot components before joining the rest under the destination. SplitComponents treats '/' and '\'
 * alike and drops empty parts, so doubled separators never yield empty names.
 */
#include "ArchivePaths.h"

#include <cctype>
#include <utility>
#include <vector>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Collapses runs of "/" into one.
std::string CollapseSlashes(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out += c;
    }
    return out;
}

// The folder's own name: "/home/me/docs/" -> "docs", "/" -> "".
std::string OwnName(std::string folder) {
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

std::vector<std::string> SplitHost(const std::string& hostPart) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets a final part with no trailing '/' be taken, and empty parts between slashes are
    // skipped, so SplitHost of an OwnName result gives zero or one name.
    while (start <= hostPart.size()) {
        std::size_t slash = hostPart.find('/', start);
        if (slash == std::string::npos) {
            slash = hostPart.size();
        }
        if (slash > start) {
            parts.push_back(hostPart.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return parts;
}

// The host folder names that make up the stored path of an added file, in order.
std::vector<std::string> StoredFolders(const std::string& file, const std::string& base) {
    // A file name with no '/' gives an empty folder, and so an empty stored path whatever the
    // base.
    const std::string path = CollapseSlashes(file);
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

    std::string chosen = CollapseSlashes(base);
    if (!chosen.empty() && chosen.back() != '/') {
        chosen += '/';
    }
    // A file directly inside the chosen folder also takes this branch, since its folder is no
    // longer than chosen: base "/home/me/docs" with file "/home/me/docs/a.txt" keeps just docs.
    if (chosen.empty() || folder.size() <= chosen.size() ||
        folder.compare(0, chosen.size(), chosen) != 0) {
        // A file outside the chosen folder keeps only its folder's name too: storing the
        // whole host path would put a rooted path into the archive.
        return SplitHost(OwnName(folder));
    }
    // Example: file "/home/me/docs/sub/a.txt" with base "/home/me/docs" gives chosen
    // "/home/me/docs/" and folder "/home/me/docs/sub/", so the parts are docs then sub, stored as
    // "docs\sub".
    std::vector<std::string> parts = SplitHost(OwnName(chosen));
    for (std::string& part : SplitHost(folder.substr(chosen.size()))) {
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string JoinStored(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& folder : folders) {
        if (!out.empty()) {
            out += '\\';
        }
        out += folder;
    }
    return out;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!current.empty()) {
                parts.push_back(current);
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

bool LooksLikeDrive(const std::string& component) {
    return component.size() >= 2 && std::isalpha(static_cast<unsigned char>(component[0])) &&
           component[1] == ':';
}

ExtractTarget Refuse(const std::string& reason) {
    ExtractTarget t;
    t.reason = reason;
    return t;
}

} // namespace

std::string ArchivePaths::ArchivePathOf(const std::string& file, const std::string& base) {
    return JoinStored(StoredFolders(file, base));
}

AddTarget ArchivePaths::SafeAddTarget(const std::string& file, const std::string& base) {
    AddTarget t;
    const std::string path = CollapseSlashes(file);
    const auto slash = path.rfind('/');
    t.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in '/' leaves nothing after the last slash.
    if (t.name.empty()) {
        t.reason = "no file name";
        return t;
    }
    if (t.name.find('\\') != std::string::npos) {
        t.reason = "its name contains '\\'";
        return t;
    }
    // Only folders that actually enter the stored path are checked; a '\' higher up in the host
    // path is never stored.
    const std::vector<std::string> folders = StoredFolders(file, base);
    for (const std::string& folder : folders) {
        if (folder.find('\\') != std::string::npos) {
            t.reason = "its folder '" + folder + "' contains '\\'";
            return t;
        }
    }
    t.path = JoinStored(folders);
    t.ok = true;
    return t;
}

ExtractTarget ArchivePaths::SafeExtractTarget(const std::string& destination,
                                              const std::string& storedPath,
                                              const std::string& name) {
    if (name.empty()) {
        return Refuse("empty name");
    }
    if (name.find('\0') != std::string::npos || storedPath.find('\0') != std::string::npos) {
        return Refuse("NUL character in the name or path");
    }
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        return Refuse("separator in the name");
    }
    if (name == "." || name == "..") {
        return Refuse("name '" + name + "'");
    }
    // The leading separator is tested on the raw string because SplitComponents drops empty parts
    // and would hide it.
    if (!storedPath.empty() && IsSeparator(storedPath.front())) {
        return Refuse("path starts with a separator");
    }
    const std::vector<std::string> parts = SplitComponents(storedPath);
    // Catches a first component such as "C:" or "c:x".
    if (!parts.empty() && LooksLikeDrive(parts.front())) {
        return Refuse("path starts with a drive");
    }
    for (const std::string& part : parts) {
        if (part == "." || part == "..") {
            return Refuse("path component '" + part + "'");
        }
    }
    std::string folder = CollapseSlashes(destination);
    if (folder.empty()) {
        return Refuse("no destination folder");
    }
    // Trailing slashes are removed, but a lone "/" stays, so a root destination is kept.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // Example: destination "/tmp/out/", stored path "docs\sub" and name "a.txt" give folder
    // "/tmp/out/docs/sub", file "/tmp/out/docs/sub/a.txt" and relative "docs/sub/a.txt".
    for (const std::string& part : parts) {
        if (folder.back() != '/') {
            folder += '/';
        }
        folder += part;
    }
    ExtractTarget t;
    t.ok = true;
    t.folder = folder;
    // The back() test covers a root destination with an empty stored path: folder is "/" and the
    // file becomes "/a.txt".
    t.file = folder + (folder.back() == '/' ? "" : "/") + name;
    for (const std::string& part : parts) {
        t.relative += part + "/";
    }
    t.relative += name;
    return t;
}

EntryName ArchivePaths::ParseEntryName(const std::string& entry) {
    EntryName e;
    const std::vector<std::string> parts = SplitComponents(entry);
    // An entry ending in a separator names a folder rather than a file, so it is refused; leading
    // and doubled separators are simply dropped.
    if (parts.empty() || IsSeparator(entry.back())) {
        return e;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!e.path.empty()) {
            e.path += '\\';
        }
        e.path += parts[i];
    }
    e.name = parts.back();
    e.ok = true;
    return e;
}

std::string ArchivePaths::JoinEntry(const std::string& storedPath, const std::string& name) {
    return storedPath.empty() ? name : storedPath + "\\" + name;
}

std::string ArchivePaths::StoredToHost(const std::string& stored) {
    std::string out;
    for (char c : stored) {
        const char h = c == '\\' ? '/' : c;
        // Runs collapse here too: "a\\b" becomes "a/b".
        if (h == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out += h;
    }
    return out;
}
