#pragma once
// Small text rules for host paths ("/" separated) used across the installer.
#include <string>

namespace platform {

// The folder with one trailing "/" (an empty text stays empty).
inline std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Up to and including the last "/"; empty when there is none.
inline std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// After the last "/"; the whole text when there is none.
inline std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace platform
