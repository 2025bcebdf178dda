/*
 * Records and undoes raised shared-use counts through SharedFiles; Perform writes the report entry
 * first and the SHARE line only after the count is raised.
 */
#include "installer/run/ShareAction.h"

#include "installer/log/InstallLog.h"
#include "installer/run/SharedFiles.h"

namespace installer {

bool ShareAction::Perform(ActionContext& context, const std::string& target) {
    context.Ui.SetStatus(target, "Sharing...");
    context.Log.add_report(target, LogKind::Share);
    // A missing target is logged without a count; only a failed count write stops before the line.
    if (IsFileThere(target) && !SharedFiles::AddShare(target, false))
        return false;
    context.Log.WriteLog(target, LogKind::Share);
    return true;
}

LogLine ShareAction::Read(const std::string& line) const {
    return LogLine::PathOperand(Kind(), line);
}

void ShareAction::Undo(const LogLine& line, UndoWalk&) const {
    // Only full paths are released, so a malformed operand touches no count.
    if (IsFullPath(line.Operand))
        SharedFiles::ReleaseShare(line.Operand);
}

} // namespace installer
