#pragma once
// Opens a folder below a root folder without following any symbolic link on the way:
// each part of the relative path is opened from the one before with O_NOFOLLOW, so a
// link that stands there, or is swapped in meanwhile, can never lead out of the root.
// The root itself is opened as named (links to it are the caller's choice). Whoever can
// write in the root (often a shared folder) could plant "sub -> /elsewhere" there; a file
// meant for "sub" must then fail, not land in /elsewhere.
#include "UniqueFd.h"

#include <string>
#include <vector>

namespace platform {

class FolderBeneath {
public:
    enum class Outcome { Opened, Link, NotFolder, Missing, Failed };

    // relative: parts separated by "/" ("" is the root itself); an empty part, "." or
    // ".." is refused. create: missing folders are made (0777 under the umask), and made
    // receives the relative path of each, in order. An invalid descriptor on failure,
    // with errno set (ELOOP or ENOTDIR for a link or a file in the way).
    static UniqueFd Open(const std::string& root, const std::string& relative, bool create,
                         std::vector<std::string>* made = nullptr);

    // The same walk over parts (plain names: no "/", ".", ".." or empty name), telling
    // what stopped it; an empty root is the current folder. On anything but Opened, where
    // holds the host path that stopped the walk (errno as above).
    static Outcome Open(const std::string& root, const std::vector<std::string>& parts, bool create,
                        UniqueFd& folder, std::string& where,
                        std::vector<std::string>* made = nullptr);

    // target below root ("root/a/b/name"): the folder part and the name, or false when
    // target does not lie below root.
    static bool Split(const std::string& root, const std::string& target, std::string& folder,
                      std::string& name);
};

} // namespace platform
