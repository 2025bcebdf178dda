/*
 * Builds a component record from its three texts and appends it under key, returning the stored
 * record.
 */
#include "installer/script/CompCollect.h"

#include <memory>

namespace installer {

CompClass* CompCollect::Add(const std::string& description, const std::string& level,
                            const std::string& contain, const std::string& key) {
    auto record = std::make_unique<CompClass>();
    record->strDescription(description);
    record->strLevel(level);
    record->strContain(contain);
    return Append(std::move(record), key);
}

} // namespace installer
