#pragma once
// The run itself: an installation (log, files, shortcuts and registry, rollback when it
// fails), an uninstall (the log undone from its last line to its first) or a repair (the
// same walk, re-creating shortcuts only), each ending with a summary.
#include "ActionContext.h"
#include "CabinetSource.h"
#include "FileInstaller.h"
#include "SetupFinisher.h"

#include <string>

namespace installer {

class InstallRun {
public:
    explicit InstallRun(ActionContext& context);

    void start_process();
    void undo_log();
    void ProcessLogLine(const std::string& line);
    static void KillFile(const std::string& path);

    // Folders the Directory page created, last first; only empty ones go.
    void RemoveCreatedFolders();

    CabinetSource& Sources() { return sources_; }
    FileInstaller& Installer() { return installer_; }
    SetupFinisher& Finisher() { return finisher_; }

private:
    void SuccessEnding();
    void FailureEnding();

    ActionContext& context_;
    CabinetSource sources_;
    FileInstaller installer_;
    SetupFinisher finisher_;
};

} // namespace installer
