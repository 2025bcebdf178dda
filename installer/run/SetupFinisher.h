#pragma once
// Completes an installation once the files are in place: shortcuts of the icon group (and
// on the desktop), run or read-me after installation, the uninstall registration, file
// types and the script's registry keys and values, each logged for uninstall.
#include "installer/log/ActionContext.h"

#include <functional>
#include <string>

namespace installer {

class SetupFinisher {
public:
    explicit SetupFinisher(ActionContext& context);

    // One shortcut; errors inside are ignored and it still logs and returns true.
    bool add_icon(const std::string& group, const std::string& title, const std::string& command,
                  const std::string& workFolder, const std::string& location,
                  bool alsoUninstallCopy);
    // Every step in order; true on success.
    bool finish_setup();

    // Opens the program or read-me chosen on the finish page: the desktop's opener
    // (platform::ShellOpen) unless set otherwise, as tests do to record instead of launch.
    std::function<bool(const std::string&)> Opener;

private:
    ActionContext& context_;
};

} // namespace installer
