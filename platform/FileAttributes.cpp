/*
 * Maps the result of stat onto the attribute bits declared in the header, and maps those bits back
 * onto a permission mode. Get derives each bit from the owner's write permission, from a leading
 * dot on the last path component and from the file type. Set and SetOn both build the new mode
 * through ModeFor, which changes only the write permission bits. Both skip chmod when the mode
 * would not change.
 */
#include "FileAttributes.h"

#include <sys/stat.h>

namespace platform {

namespace {

// Trailing slashes come off first, so "dir/.cache/" yields ".cache". Neither "." (size 1) nor ".."
// counts as hidden, so "a/.." is not hidden.
bool HiddenName(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return name.size() > 1 && name.front() == '.' && name != "..";
}

} // namespace

std::int32_t FileAttributes::Get(const std::string& path) {
    struct stat st {};
    // A dangling symbolic link is still something that exists in the folder.
    if (path.empty() || (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0))
        return -1;
    std::int32_t attributes = 0;
    // Only the owner's write bit is checked. A file writable by its group but not by its owner
    // still reads as ReadOnly.
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= ReadOnly;
    if (HiddenName(path))
        attributes |= Hidden;
    if (S_ISDIR(st.st_mode))
        attributes |= Directory;
    else if (S_ISREG(st.st_mode))
        attributes |= Archive;
    // Normal is returned only when no other bit was set, e.g. for a writable, unhidden FIFO, which
    // is neither a directory nor a regular file.
    return attributes == 0 ? Normal : attributes;
}

namespace {

mode_t ModeFor(mode_t current, std::int32_t attributes) {
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits, which chmod does not take.
    mode_t mode = current & 07777;
    if (attributes & FileAttributes::ReadOnly)
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR; // writable again for the owner only; others keep what they had
    return mode;
}

} // namespace

bool FileAttributes::Set(const std::string& path, std::int32_t attributes) {
    struct stat st {};
    if (path.empty() || attributes < 0 || ::stat(path.c_str(), &st) != 0)
        return false;
    const mode_t mode = ModeFor(st.st_mode, attributes);
    // Comparing against the masked current mode lets an unchanged file succeed without calling
    // chmod at all.
    if (mode == (st.st_mode & 07777))
        return true;
    return ::chmod(path.c_str(), mode) == 0;
}

bool FileAttributes::SetOn(int fd, std::int32_t attributes) {
    struct stat st {};
    if (fd < 0 || attributes < 0 || ::fstat(fd, &st) != 0)
        return false;
    const mode_t mode = ModeFor(st.st_mode, attributes);
    if (mode == (st.st_mode & 07777))
        return true;
    return ::fchmod(fd, mode) == 0;
}

} // namespace platform
