#pragma once
// "REGENTRY: ": a registry entry the run made, in one of three forms:
//   KEY=root^key^name    a key (the uninstall registration, the script's keys)
//   VALUE=root^key^name  a string value of the script
//   TYPE=extension,type  a file type
// A key or value that was there before the run is written as the comment
// "// EXISTED: KEY=..." instead, which the walk passes over, so the uninstall never takes
// away what the installation did not make.
#include "installer/run/LogAction.h"

#include <string>

namespace installer {

class RegEntryAction : public LogAction {
public:
    // The uninstall registration of the application (UninstallString, DisplayName),
    // logged as made even when an earlier installation left it: both values now name
    // this run's uninstall file, and an entry kept after the uninstall would point at a
    // file that is gone.
    static void AddUninstallEntry(ActionContext& context, const std::string& appName,
                                  const std::string& uninstallCommand);
    // The script's entries; logged: not a level-3 entry (those stay after an uninstall).
    static void AddFileType(ActionContext& context, const std::string& extension,
                            const std::string& typeName, const std::string& description,
                            const std::string& icon, const std::string& command, bool logged);
    static void AddKey(ActionContext& context, const std::string& root, const std::string& parent,
                       const std::string& name, bool logged);
    static void SetValue(ActionContext& context, const std::string& root, const std::string& key,
                         const std::string& name, const std::string& data, bool logged);

    LogKind Kind() const override { return LogKind::RegEntry; }
    LogLine Read(const std::string& line) const override;
    void Undo(const LogLine& line, UndoWalk& walk) const override;
};

} // namespace installer
