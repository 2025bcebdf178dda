#include "ArchivePaths.h"

#include <cctype>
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

std::string ToStored(const std::string& hostPart) {
    std::string out;
    for (char c : hostPart) {
        if (c == '/') {
            if (!out.empty() && out.back() != '\\') {
                out += '\\';
            }
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == '\\') {
        out.pop_back();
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
    const std::string path = CollapseSlashes(file);
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

    std::string chosen = CollapseSlashes(base);
    if (!chosen.empty() && chosen.back() != '/') {
        chosen += '/';
    }
    if (chosen.empty() || folder.size() <= chosen.size()) {
        return ToStored(OwnName(folder));
    }
    if (folder.compare(0, chosen.size(), chosen) == 0) {
        const std::string prefix = OwnName(chosen);
        const std::string rest = folder.substr(chosen.size());
        return ToStored(prefix.empty() ? rest : prefix + "/" + rest);
    }
    // A file outside the chosen folder keeps only its folder's name: storing the whole
    // host path would put a rooted path into the archive.
    return ToStored(OwnName(folder));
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
    if (!storedPath.empty() && IsSeparator(storedPath.front())) {
        return Refuse("path starts with a separator");
    }
    const std::vector<std::string> parts = SplitComponents(storedPath);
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
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    for (const std::string& part : parts) {
        if (folder.back() != '/') {
            folder += '/';
        }
        folder += part;
    }
    ExtractTarget t;
    t.ok = true;
    t.folder = folder;
    t.file = folder + (folder.back() == '/' ? "" : "/") + name;
    return t;
}

EntryName ArchivePaths::ParseEntryName(const std::string& entry) {
    EntryName e;
    const std::vector<std::string> parts = SplitComponents(entry);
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
        if (h == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out += h;
    }
    return out;
}
