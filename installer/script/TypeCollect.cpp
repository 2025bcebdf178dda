/*
 * Builds a setup type from its description and component list and hands it to the keyed collection
 * under the given key.
 */
#include "installer/script/TypeCollect.h"

#include <memory>

namespace installer {

TypeClass* TypeCollect::Add(const std::string& description, const std::string& contain,
                            const std::string& key) {
    auto record = std::make_unique<TypeClass>();
    record->strDescription(description);
    record->strContain(contain);
    return Append(std::move(record), key);
}

} // namespace installer
