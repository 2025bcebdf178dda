/*
 * Makes folders through the platform chain helper and logs each folder it reports as made. The
 * line is undone by removing that folder.
 */
#include "installer/run/MakeDirAction.h"

#include "installer/log/InstallLog.h"
#include "platform/FolderChain.h"

#include <unistd.h>

namespace installer {

bool MakeDirAction::Perform(ActionContext& context, const std::string& hostFolder) {
    return platform::MakeFolderChain(hostFolder, [&context](const std::string& made) {
        context.Ui.SetStatus("Folder " + made, "Creating...");
        Record(context.Log, made);
    });
}

void MakeDirAction::Record(InstallLog& log, const std::string& folder) {
    log.WriteLog(folder, LogKind::MakeDir);
    log.add_report(folder, LogKind::MakeDir);
}

LogLine MakeDirAction::Read(const std::string& line) const {
    return LogLine::PathOperand(Kind(), line);
}

void MakeDirAction::Undo(const LogLine& line, UndoWalk&) const {
    // rmdir fails on a folder that is not empty, and that failure is ignored, so anything added
    // inside keeps the folder in place.
    if (IsFullPath(line.Operand))
        ::rmdir(line.Operand.c_str());
}

} // namespace installer
