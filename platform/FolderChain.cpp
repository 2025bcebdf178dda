/*
 * Creates each missing prefix of a path from the top down, telling the caller about every folder
 * this call made. It can also remove a list of folders in reverse, so the list collected through
 * onMade can be taken back.
 */
#include "FolderChain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool MakeFolderChain(const std::string& folder,
                     const std::function<void(const std::string&)>& onMade, mode_t mode) {
    if (folder.empty() || folder.find('\0') != std::string::npos)
        return false;
    const std::string whole = folder.back() == '/' ? folder : folder + "/";
    // The search starts at index 1, so a leading "/" does not produce an empty prefix. For
    // example, "/a/b/" tries "/a" and then "/a/b". A doubled "//" yields a prefix ending in "/",
    // which is skipped.
    for (std::size_t slash = whole.find('/', 1); slash != std::string::npos;
         slash = whole.find('/', slash + 1)) {
        const std::string prefix = whole.substr(0, slash);
        if (prefix.back() == '/' || IsFolder(prefix))
            continue;
        if (::mkdir(prefix.c_str(), mode) != 0) {
            if (errno == EEXIST && IsFolder(prefix))
                continue; // made by someone else meanwhile: not this call's
            return false;
        }
        if (onMade)
            onMade(prefix);
    }
    // The final check also catches a last component that already existed as a file; that case
    // gives false.
    return IsFolder(whole);
}

void RemoveEmptyFolders(const std::vector<std::string>& folders) {
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (!it->empty())
            ::rmdir(it->c_str());
}

} // namespace platform
