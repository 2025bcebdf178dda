/*
 * Walks from base down through each name with openat, relative to the folder opened in the step
 * before. No path is resolved again from the top, so a link placed in the tree cannot redirect a
 * later step.
 */
#include "FolderBelow.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool PlainName(const std::string& part) {
    // Rejects any name that would leave the folder or take more than one step.
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

FolderBelow::Outcome FolderBelow::Open(const std::string& base,
                                       const std::vector<std::string>& parts, bool make,
                                       platform::UniqueFd& folder, std::string& where) {
    where = base;
    // Opened without O_NOFOLLOW, so links in base are taken as the caller gave them.
    platform::UniqueFd current(::open(base.empty() ? "." : base.c_str(), kFolderFlags));
    if (!current.Valid()) {
        return errno == ENOENT    ? Outcome::Missing
               : errno == ENOTDIR ? Outcome::NotFolder
                                  : Outcome::Failed;
    }
    for (const std::string& part : parts) {
        where = Join(where, part);
        // where was extended before this check, so on failure it names the part that stopped the
        // walk.
        if (!PlainName(part)) {
            return Outcome::Failed;
        }
        platform::UniqueFd next(::openat(current.Get(), part.c_str(), kFolderFlags | O_NOFOLLOW));
        if (!next.Valid() && errno == ENOENT && make) {
            // EEXIST means the folder appeared between the open and the mkdir. The second open
            // then takes whatever is there, still without following a link.
            if (::mkdirat(current.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
                return Outcome::Failed;
            }
            next = platform::UniqueFd(
                ::openat(current.Get(), part.c_str(), kFolderFlags | O_NOFOLLOW));
        }
        if (!next.Valid()) {
            if (errno == ENOENT) {
                return Outcome::Missing;
            }
            // The failed open does not say why, so the part is examined without following it, to
            // tell a link from a non-folder. Anything else is Failed.
            struct stat st {};
            if (::fstatat(current.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode)) {
                    return Outcome::Link;
                }
                if (!S_ISDIR(st.st_mode)) {
                    return Outcome::NotFolder;
                }
            }
            return Outcome::Failed;
        }
        current = std::move(next);
    }
    folder = std::move(current);
    return Outcome::Opened;
}
