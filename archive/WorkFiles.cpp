/*
 * Names, creates and removes the rebuild copies of an archive. A copy is named '.' plus up to 200
 * characters of the archive's name, then '.~rebuild', a decimal number and '.part', so an archive
 * named notes first gets .notes.~rebuild0.part. IsRebuildName accepts exactly that shape, and
 * RemoveLeftovers uses it to choose which files in the folder to delete.
 */
#include "WorkFiles.h"

#include "UniqueDir.h"
#include "UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr const char* kMarker = ".~rebuild";
constexpr const char* kExtension = ".part";
// Long archive names are cut in the copy's name, which must stay within NAME_MAX.
constexpr std::size_t kNameKept = 200;

// A bare name lies in the current folder and /name lies in the root, so the result is never empty.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string WorkFiles::Prefix(const std::string& archiveName) {
    return "." + archiveName.substr(0, kNameKept) + kMarker;
}

bool WorkFiles::IsRebuildName(const std::string& archiveName, const std::string& name) {
    const std::string prefix = Prefix(archiveName);
    const std::string extension = kExtension;
    // The strict comparison requires at least one digit between the prefix and the extension.
    if (name.size() <= prefix.size() + extension.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < name.size() - extension.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

std::string WorkFiles::CreateRebuildFile(const std::string& realPath, std::string& folder) {
    folder = FolderOf(realPath);
    // For the root folder no second slash is added.
    const std::string base = (folder == "/" ? folder : folder + "/") + Prefix(NameOf(realPath));
    constexpr unsigned kAttempts = 100000;
    for (unsigned i = 0; i < kAttempts; ++i) {
        const std::string name = base + std::to_string(i) + kExtension;
        // O_EXCL: a name another process took, or a link planted there, is never used.
        platform::UniqueFd fd(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.Valid()) {
            return name;
        }
        // Only a name that is already taken moves on to the next number. Any other failure, such
        // as a folder without write permission, ends the search.
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

int WorkFiles::RemoveLeftovers(const std::string& realPath) {
    const std::string folder = FolderOf(realPath);
    const std::string archiveName = NameOf(realPath);
    platform::UniqueDir dir(folder);
    if (!dir.Get()) {
        return 0;
    }
    const int folderFd = ::dirfd(dir.Get());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.Get())) {
        const std::string name = entry->d_name;
        if (!IsRebuildName(archiveName, name)) {
            continue;
        }
        // The lookup does not follow links, so a link named like a copy is examined, and skipped,
        // as the link itself. Removal goes through the open folder's descriptor.
        struct stat st {};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue; // not a copy this user's engine made
        }
        if (::unlinkat(folderFd, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}
