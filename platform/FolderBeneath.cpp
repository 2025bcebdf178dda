/*
 * Walks a relative path one folder at a time from an opened root. Each step calls openat on the
 * previous step's descriptor with O_NOFOLLOW, so no symbolic link on the way is followed. The
 * vector overload does the walk and reports what stopped it. The string overload splits its text
 * on "/" and calls the vector overload. Split cuts a target path lying below a root into a folder
 * part and a name.
 */
#include "FolderBeneath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int OpenPart(int parent, const std::string& part) {
    int fd;
    do {
        // O_NOFOLLOW makes openat fail when part is a symbolic link, and O_DIRECTORY makes it fail
        // when part is a file. An interrupted call is retried.
        fd = ::openat(parent, part.c_str(), kFolderFlags | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool PlainName(const std::string& part) {
    // A part containing "/" would let a single openat descend several levels, and ".." would climb
    // above the folder, so only single plain names pass.
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// What stands at part, for a part that could not be opened as a folder.
FolderBeneath::Outcome Blocked(int parent, const std::string& part) {
    // The open's errno is saved because fstatat may overwrite it. It is restored before returning,
    // so the caller sees the error of the failed open and not of the probe.
    const int error = errno;
    FolderBeneath::Outcome outcome = FolderBeneath::Outcome::Failed;
    struct stat st {};
    // When something does stand there, it is examined without following it, to tell a link from a
    // non-folder. A real folder that still could not be opened (for example for lack of
    // permission) stays Failed.
    if (error == ENOENT)
        outcome = FolderBeneath::Outcome::Missing;
    else if (::fstatat(parent, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        outcome = S_ISLNK(st.st_mode)    ? FolderBeneath::Outcome::Link
                  : !S_ISDIR(st.st_mode) ? FolderBeneath::Outcome::NotFolder
                                         : FolderBeneath::Outcome::Failed;
    errno = error;
    return outcome;
}

} // namespace

FolderBeneath::Outcome FolderBeneath::Open(const std::string& root,
                                           const std::vector<std::string>& parts, bool create,
                                           UniqueFd& folder, std::string& where,
                                           std::vector<std::string>* made) {
    where = root;
    // Only the root is opened following links; an empty root opens the current folder.
    UniqueFd current(::open(root.empty() ? "." : root.c_str(), kFolderFlags));
    if (!current.Valid()) {
        return errno == ENOENT    ? Outcome::Missing
               : errno == ENOTDIR ? Outcome::NotFolder
                                  : Outcome::Failed;
    }
    std::string walked;
    for (const std::string& part : parts) {
        where = Join(where, part);
        if (!PlainName(part)) {
            errno = EINVAL;
            return Outcome::Failed;
        }
        // walked is the path relative to the root, e.g. "a/b", which is what made receives.
        walked += walked.empty() ? part : "/" + part;
        int next = OpenPart(current.Get(), part);
        if (next < 0 && errno == ENOENT && create) {
            // When mkdirat fails with EEXIST, another process made the folder in between, so it is
            // not recorded in made.
            if (::mkdirat(current.Get(), part.c_str(), 0777) == 0) {
                if (made != nullptr)
                    made->push_back(walked);
            } else if (errno != EEXIST) {
                return Outcome::Failed;
            }
            // Whatever stands there now is opened under the same rule: a link put in
            // place of the new folder is refused like any other.
            next = OpenPart(current.Get(), part);
        }
        if (next < 0)
            return Blocked(current.Get(), part);
        current = UniqueFd(next);
    }
    folder = std::move(current);
    return Outcome::Opened;
}

UniqueFd FolderBeneath::Open(const std::string& root, const std::string& relative, bool create,
                             std::vector<std::string>* made) {
    if (root.empty()) {
        errno = ENOENT;
        return UniqueFd();
    }
    std::vector<std::string> parts;
    // "a//b" gives the parts "a", "", "b", and the empty part is refused during the walk. "a/"
    // gives only "a". An empty text gives no parts, so the root itself is opened.
    for (std::size_t start = 0; start < relative.size();) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    UniqueFd folder;
    std::string where;
    // The outcome and where are dropped; the caller learns of a failure from the invalid
    // descriptor and errno.
    Open(root, parts, create, folder, where, made);
    return folder;
}

bool FolderBeneath::Split(const std::string& root, const std::string& target, std::string& folder,
                          std::string& name) {
    // Example: root "/r" makes base "/r/". Then "/r/a/b/f" gives folder "a/b" and name "f", "/r/f"
    // gives folder "" and name "f", and "/r" alone is too short.
    std::string base = root;
    if (!base.empty() && base.back() != '/')
        base += '/';
    if (base.empty() || target.size() <= base.size() || target.compare(0, base.size(), base) != 0)
        return false;
    const std::string relative = target.substr(base.size());
    const std::size_t slash = relative.rfind('/');
    folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    // A target ending in "/" or ".." leaves no usable name and yields false.
    return !name.empty() && name != "." && name != "..";
}

} // namespace platform
