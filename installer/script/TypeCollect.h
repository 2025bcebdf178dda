#pragma once
// The setup types, 1-based.
#include "installer/script/KeyedCollection.h"
#include "installer/script/TypeClass.h"

#include <string>

namespace installer {

class TypeCollect : public KeyedCollection<TypeClass> {
public:
    // nullptr (nothing added) when key is already in use.
    TypeClass* Add(const std::string& description, const std::string& contain,
                   const std::string& key = std::string());
};

} // namespace installer
