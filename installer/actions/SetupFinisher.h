#pragma once
// Completes an installation once the files are in place: shortcuts of the icon group (and
// on the desktop), run or read-me after installation, the uninstall registration, file
// types and the script's registry keys and values, each logged for uninstall.
#include "ActionContext.h"

#include <string>

namespace installer {

class FileInstaller;

class SetupFinisher {
public:
    SetupFinisher(ActionContext& context, FileInstaller& files);

    // One shortcut; errors inside are ignored and it still logs and returns true.
    bool add_icon(const std::string& group, const std::string& title, const std::string& command,
                  const std::string& workFolder, const std::string& location,
                  bool alsoUninstallCopy);
    // Every step in order; true on success.
    bool finish_setup();

private:
    ActionContext& context_;
    FileInstaller& files_;
};

} // namespace installer
