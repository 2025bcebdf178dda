#include "FolderBeneath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int OpenPart(int parent, const std::string& part) {
    int fd;
    do {
        fd = ::openat(parent, part.c_str(), kFolderFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

UniqueFd FolderBeneath::Open(const std::string& root, const std::string& relative, bool create,
                             std::vector<std::string>* made) {
    if (root.empty()) {
        errno = ENOENT;
        return UniqueFd();
    }
    UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string walked;
    std::size_t start = 0;
    while (folder.Valid() && start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            errno = EINVAL;
            return UniqueFd();
        }
        walked += walked.empty() ? part : "/" + part;
        int next = OpenPart(folder.Get(), part);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(folder.Get(), part.c_str(), 0777) == 0) {
                if (made != nullptr)
                    made->push_back(walked);
            } else if (errno != EEXIST) {
                return UniqueFd();
            }
            // Whatever stands there now is opened under the same rule: a link put in
            // place of the new folder is refused like any other.
            next = OpenPart(folder.Get(), part);
        }
        if (next < 0)
            return UniqueFd();
        folder = UniqueFd(next);
        start = end + 1;
    }
    return folder;
}

bool FolderBeneath::Split(const std::string& root, const std::string& target, std::string& folder,
                          std::string& name) {
    std::string base = root;
    if (!base.empty() && base.back() != '/')
        base += '/';
    if (base.empty() || target.size() <= base.size() || target.compare(0, base.size(), base) != 0)
        return false;
    const std::string relative = target.substr(base.size());
    const std::size_t slash = relative.rfind('/');
    folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return !name.empty() && name != "." && name != "..";
}

} // namespace platform
