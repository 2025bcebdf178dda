/*
 * Registers a library through ServerRegistration and logs it. The line is undone by unregistering,
 * but only for a library the walked file also copied.
 */
#include "installer/run/RegisterAction.h"

#include "installer/log/InstallLog.h"
#include "platform/ServerRegistration.h"

namespace installer {

using platform::ServerRegistration;

bool RegisterAction::Perform(ActionContext& context, const std::string& target,
                             int waitMilliseconds) {
    context.Ui.SetStatus(target, "Registring...");
    context.Log.add_report(target, LogKind::Register);
    // Only a failure to load a file that exists stops the line. A missing target, or any other
    // registration result, is still logged and counts as success.
    if (IsFileThere(target) &&
        ServerRegistration::RegisterServer(target, false, waitMilliseconds) ==
            ServerRegistration::NotLoaded)
        return false;
    context.Log.WriteLog(target, LogKind::Register);
    return true;
}

LogLine RegisterAction::Read(const std::string& line) const {
    return LogLine::PathOperand(Kind(), line);
}

void RegisterAction::Undo(const LogLine& line, UndoWalk& walk) const {
    // A library that cannot be loaded any more stays as it is.
    if (IsFullPath(line.Operand) && walk.CopiedFiles.count(line.Operand) != 0)
        ServerRegistration::RegisterServer(line.Operand, true);
}

} // namespace installer
