#pragma once
// The shortcuts, 1-based, with the default icon-group name.
#include "installer/script/IconClass.h"
#include "installer/script/KeyedCollection.h"

#include <string>

namespace installer {

class IconCollect : public KeyedCollection<IconClass> {
public:
    const std::string& strName() const { return name_; }
    void strName(const std::string& value) { name_ = value; }

    // nullptr (nothing added) when key is already in use.
    IconClass* Add(const std::string& title, const std::string& file, const std::string& path,
                   const std::string& key = std::string());

private:
    std::string name_;
};

} // namespace installer
