#pragma once
// The one dialog the start-up needs besides message boxes: choosing an uninstall file by
// hand when no script was found. The wizard shows a file dialog, the unattended mode
// chooses nothing, tests answer from a script.
#include <cstdint>
#include <string>

namespace installer {

class StartupUi {
public:
    virtual ~StartupUi() = default;

    // filter: "description|pattern" pairs joined by "|"; flags: the open-dialog flags of
    // the call. Returns the chosen path, or "" when the user cancelled.
    virtual std::string AskOpenFile(const std::string& filter, std::uint32_t flags) = 0;
};

} // namespace installer
