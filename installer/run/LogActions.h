#pragma once
// The actions of the uninstall file's kinds, in the order their markers are tested: a line
// belongs to the first whose marker it holds anywhere ("COPY: " wins wherever it stands,
// "REMOVEDIR: " is tested before "REMOVE: ", and a comment ("// ") before "REGENTRY: ", so
// a "// EXISTED: KEY=..." line is passed over). Files written by every earlier version
// are read by this order; it never changes.
#include "installer/run/LogAction.h"

#include <string>
#include <vector>

namespace installer {

class LogActions {
public:
    static const std::vector<const LogAction*>& InTestOrder();
    // The action of the line; null for a blank line, a header key, a section line or junk.
    static const LogAction* Find(const std::string& line);
};

} // namespace installer
