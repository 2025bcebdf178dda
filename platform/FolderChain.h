#pragma once
// Making a folder together with every missing folder above it, the one way the suite does
// it: parents first, and a folder that another process makes at the same moment counts as
// there (not as made by this call), so two programs filling one tree never fail each other.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Makes folder (a "/"-separated path; doubled separators are passed over) and each missing
// folder above it, with mode under the umask. onMade hears each folder this call made,
// without a trailing "/", in order, as soon as it is made. Stops at the first folder that
// cannot be made. True when folder is a folder afterwards.
bool MakeFolderChain(const std::string& folder,
                     const std::function<void(const std::string&)>& onMade = {},
                     mode_t mode = 0777);

// Takes back the folders a chain made: last first, and only the empty ones go (whatever
// someone put in one keeps it, and its parents with it).
void RemoveEmptyFolders(const std::vector<std::string>& folders);

} // namespace platform
