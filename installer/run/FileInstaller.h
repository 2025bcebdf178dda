#pragma once
// Installs the files of the current selection: final source and target of each record,
// missing folders, the replace question, then the copy, sharing, self-registration and
// fonts as the file's properties ask, each performed and logged by its action.
#include "installer/log/ActionContext.h"
#include "platform/ServerRegistration.h"

#include <string>

namespace installer {

class CabinetSource;

class FileInstaller {
public:
    FileInstaller(ActionContext& context, CabinetSource& sources);

    // Every file of State.SelectedFiles; false when the run must stop.
    bool copy_files();
    // Creates each missing folder of the chain, logging each (MakeDirAction). Script-form
    // or host path; false when a folder cannot be made.
    bool make_dirs(const std::string& folder);

    // How long self-registration waits for a library's entry point (10 000 ms).
    void SetRegisterWait(int milliseconds) { registerWait_ = milliseconds; }

private:
    ActionContext& context_;
    CabinetSource& sources_;
    int registerWait_ = platform::ServerRegistration::kDefaultWaitMilliseconds;
};

} // namespace installer
