/*
 * Creates a file record, copies every field into it, and appends it under key; the returned
 * pointer stays valid while the record is in the list, and nullptr means the key was already used.
 */
#include "installer/script/Files.h"

#include <memory>

namespace installer {

FileClass* Files::Add(const std::string& name, const std::string& path, const std::string& source,
                      std::int16_t level, const std::string& version, const std::string& props,
                      const std::string& destName, const std::string& key) {
    auto record = std::make_unique<FileClass>();
    record->strName(name);
    record->strPath(path);
    record->strSource(source);
    record->intLevel(level);
    record->strVersion(version);
    record->strProps(props);
    record->strDestName(destName);
    return Append(std::move(record), key);
}

} // namespace installer
