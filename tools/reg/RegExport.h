#pragma once
// The .reg text of a key and all its subkeys, and writing it to a file.
#include "RegistryStore.h"

#include <string>

namespace regtool {

// "Windows Registry Editor Version 5.00", then one [HIVE\key] section per key, the key
// first and its subkeys depth-first in name order. storedPath is below the hive.
std::string ExportText(platform::RegistryStore& store, platform::Hive hive,
                       const std::string& storedPath);

// Writes through a temporary file in the same folder and renames it over the target,
// so an existing file is either kept or wholly replaced.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

} // namespace regtool
