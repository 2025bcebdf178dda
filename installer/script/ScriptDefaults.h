#pragma once
// The value the installer takes for a script key the script leaves out. List keys hold
// one default per entry ("yes,yes"), so every entry of a missing key has its default.
#include <string>

namespace installer {

class ScriptDefaults {
public:
    // Empty for keys without a default (and for unknown keys). Section and key names
    // compare without regard to case. Step3's "set" depends on which fields are shown
    // and is left to its reader.
    static std::string Of(const std::string& section, const std::string& key);
};

} // namespace installer
