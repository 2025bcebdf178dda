#pragma once
// Opens a folder below a destination one name at a time, never following a symbolic
// link, and makes the folders that are missing. Whoever can write in the destination
// (often a shared folder beside the archive) could plant "sub -> /elsewhere" there; an
// entry stored under "sub" must then fail, not land in /elsewhere.
#include "UniqueFd.h"

#include <string>
#include <vector>

class FolderBelow {
public:
    enum class Outcome { Opened, Link, NotFolder, Missing, Failed };

    // Opens base as given (the caller chose it, links and all), then each of parts below
    // it; with make, missing parts are created. parts must be plain names (no "/", ".",
    // ".." or empty name). On anything but Opened, where holds the host path that
    // stopped the walk.
    static Outcome Open(const std::string& base, const std::vector<std::string>& parts, bool make,
                        platform::UniqueFd& folder, std::string& where);
};
