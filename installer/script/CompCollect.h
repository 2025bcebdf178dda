#pragma once
// The components, 1-based.
#include "installer/script/CompClass.h"
#include "installer/script/KeyedCollection.h"

#include <string>

namespace installer {

class CompCollect : public KeyedCollection<CompClass> {
public:
    // nullptr (nothing added) when key is already in use.
    CompClass* Add(const std::string& description, const std::string& level,
                   const std::string& contain, const std::string& key = std::string());
};

} // namespace installer
