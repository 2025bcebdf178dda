#pragma once
// The run itself: an installation (log, files, shortcuts and registry, rollback when it
// fails), an uninstall (the log undone from its last line to its first) or a repair (the
// same walk, re-creating shortcuts only), each ending with a summary.
#include "installer/log/ActionContext.h"
#include "installer/run/CabinetSource.h"
#include "installer/run/FileInstaller.h"
#include "installer/run/SetupFinisher.h"

#include <string>
#include <unordered_set>

namespace installer {

class InstallRun {
public:
    explicit InstallRun(ActionContext& context);

    void start_process();
    void undo_log();
    // One line of the walk, undone (or on a repair re-done) by the action of its kind
    // (LogActions): an uninstall file is a program that deletes what it names, so each
    // action acts only on full paths, and a library is unregistered (loaded, its code
    // run) only when the file being walked also records copying it.
    void ProcessLogLine(const std::string& line);
    static void KillFile(const std::string& path);

    // Folders the Directory page created, last first; only empty ones go.
    void RemoveCreatedFolders();

    // What closing the wizard's window does after a run, and so the unattended mode and
    // the bench: the uninstall file of an uninstall that was not cancelled goes, then the
    // temporary files, the folders made for a run that did not succeed, and the selection.
    void CloseRun();

    CabinetSource& Sources() { return sources_; }
    FileInstaller& Installer() { return installer_; }
    SetupFinisher& Finisher() { return finisher_; }

private:
    void SuccessEnding();
    void FailureEnding();

    ActionContext& context_;
    // The "COPY: " paths of the file undo_log walks.
    std::unordered_set<std::string> copiedFiles_;
    CabinetSource sources_;
    FileInstaller installer_;
    SetupFinisher finisher_;
};

} // namespace installer
