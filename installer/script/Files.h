#pragma once
// Files to install, 1-based: every file of the script, or the current selection.
#include "installer/script/FileClass.h"
#include "installer/script/KeyedCollection.h"

#include <cstdint>
#include <string>

namespace installer {

class Files : public KeyedCollection<FileClass> {
public:
    // nullptr (nothing added) when key is already in use.
    FileClass* Add(const std::string& name, const std::string& path, const std::string& source,
                   std::int16_t level, const std::string& version, const std::string& props,
                   const std::string& destName, const std::string& key = std::string());
};

} // namespace installer
