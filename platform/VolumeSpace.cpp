/*
 * Asks statvfs for the space available to unprivileged users. When the path does not exist, it
 * walks up one component at a time until some path does; it gives -1 on other errors or when even
 * "/" or "." fails.
 */
#include "VolumeSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace platform {

std::int64_t VolumeSpace::FreeBytes(const std::string& path) {
    if (path.empty())
        return -1;
    std::string probe = path;
    for (;;) {
        struct statvfs vfs {};
        if (::statvfs(probe.c_str(), &vfs) == 0) {
            // f_bavail counts in units of f_frsize, and f_bsize is used where f_frsize is 0; a
            // product beyond the int64 range is clamped to its maximum.
            const auto block =
                static_cast<unsigned long long>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
            const auto blocks = static_cast<unsigned long long>(vfs.f_bavail);
            const auto limit =
                static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
            if (block != 0 && blocks > limit / block)
                return std::numeric_limits<std::int64_t>::max();
            return static_cast<std::int64_t>(blocks * block);
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return -1;
        // Up to the nearest existing parent.
        while (probe.size() > 1 && probe.back() == '/')
            probe.pop_back();
        // "a/b/c" becomes "a/b", then "a", then "."; "/x" becomes "/".
        std::size_t slash = probe.rfind('/');
        if (slash == std::string::npos) {
            if (probe == ".")
                return -1;
            probe = ".";
        } else if (slash == 0) {
            if (probe == "/")
                return -1;
            probe = "/";
        } else {
            probe.resize(slash);
        }
    }
}

} // namespace platform
