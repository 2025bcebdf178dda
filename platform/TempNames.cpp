/*
 * Finds the first free name of the form folder/prefix + number + extension by trying numbers
 * upward. It either creates the file exclusively or only checks with lstat; without create,
 * nothing is reserved.
 */
#include "TempNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::string TempNames::Unique(const std::string& folder, const std::string& prefix,
                              const std::string& extension, bool create, unsigned first,
                              unsigned mode) {
    if (folder.empty() || prefix.find('/') != std::string::npos ||
        extension.find('/') != std::string::npos)
        return {};
    std::string base = folder;
    // "/tmp" and "/tmp/" both give "/tmp/a0.txt" for prefix "a", extension ".txt" and first 0.
    if (base.back() != '/')
        base += '/';
    // Bounded so that an unwritable or odd folder cannot keep us looping.
    constexpr unsigned kAttempts = 1000000;
    for (unsigned i = 0; i < kAttempts; ++i) {
        const std::string name = base + prefix + std::to_string(first + i) + extension;
        if (create) {
            // O_EXCL: of two processes asking at once, only one gets the name.
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            static_cast<mode_t>(mode));
            if (fd >= 0) {
                ::close(fd);
                return name;
            }
            if (errno != EEXIST)
                return {};
        } else {
            struct stat st {};
            // lstat does not follow links, so a dangling link also takes up a number. Any error
            // other than ENOENT gives empty text.
            if (::lstat(name.c_str(), &st) != 0) {
                if (errno == ENOENT)
                    return name;
                return {};
            }
        }
    }
    return {};
}

} // namespace platform
