#pragma once
// The values a new registry store starts with: the folder locations that Windows
// programs read from the registry, pointing at this system's known folders.
#include "RegistryStore.h"

#include <string>
#include <vector>

namespace platform {

struct RegistrySeedValue {
    Hive hive;
    std::string key;
    std::string name;
    std::string text; // REG_SZ
};

// Computed from KnownFolders at the moment of the call; folders without a location
// here are left out.
std::vector<RegistrySeedValue> RegistrySeedValues();

} // namespace platform
