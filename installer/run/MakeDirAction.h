#pragma once
// "MAKEDIR: folder": a folder the run made. Undone by removing it when it is empty; what
// the user put there keeps it. A folder that was already there, or that another process
// made at the same moment, is not the run's and is never logged.
#include "installer/run/LogAction.h"

#include <string>

namespace installer {

class InstallLog;

class MakeDirAction : public LogAction {
public:
    // Makes each missing folder of the chain (a host path), with its status, line and
    // report entry as each is made. False when a folder cannot be made.
    static bool Perform(ActionContext& context, const std::string& hostFolder);
    // The line and report entry of a folder made before the log was open.
    static void Record(InstallLog& log, const std::string& folder);

    LogKind Kind() const override { return LogKind::MakeDir; }
    LogLine Read(const std::string& line) const override;
    void Undo(const LogLine& line, UndoWalk& walk) const override;
};

} // namespace installer
