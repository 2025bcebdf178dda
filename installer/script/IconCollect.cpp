/*
 * Builds a shortcut record from title, target file and working path and appends it under key,
 * returning the stored record.
 */
#include "installer/script/IconCollect.h"

#include <memory>

namespace installer {

IconClass* IconCollect::Add(const std::string& title, const std::string& file,
                            const std::string& path, const std::string& key) {
    auto record = std::make_unique<IconClass>();
    record->strTitle(title);
    record->strFile(file);
    record->strPath(path);
    return Append(std::move(record), key);
}

} // namespace installer
