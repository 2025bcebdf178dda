#pragma once
// Completes an installation once the files are in place: shortcuts of the icon group (and
// on the desktop), run or read-me after installation, the uninstall registration, file
// types and the script's registry keys and values, each logged for uninstall.
#include "installer/log/ActionContext.h"

#include <functional>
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

    // Opens the program or read-me chosen on the finish page: the desktop's opener
    // (platform::ShellOpen) unless set otherwise, as tests do to record instead of launch.
    std::function<bool(const std::string&)> Opener;

private:
    // A registry entry of the script: "REGENTRY: " when the run made it, a comment
    // ("// EXISTED: ") when it was there before.
    void LogEntry(const std::string& entry, bool existed);

    ActionContext& context_;
    FileInstaller& files_;
};

} // namespace installer
