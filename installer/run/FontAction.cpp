/*
 * Installs a font file into the font table, reporting it first and logging it only once the add
 * succeeded; undo removes the font resource again for full paths.
 */
#include "installer/run/FontAction.h"

#include "installer/log/InstallLog.h"
#include "platform/FontTable.h"

namespace installer {

bool FontAction::Perform(ActionContext& context, const std::string& target) {
    context.Ui.SetStatus(target, "Installing Font...");
    context.Log.add_report(target, LogKind::Font);
    // A missing file is not a failure; it is still logged.
    if (IsFileThere(target) && platform::FontTable::AddFontResourceA(target) == 0)
        return false;
    context.Log.WriteLog(target, LogKind::Font);
    return true;
}

LogLine FontAction::Read(const std::string& line) const {
    return LogLine::PathOperand(Kind(), line);
}

void FontAction::Undo(const LogLine& line, UndoWalk&) const {
    if (IsFullPath(line.Operand))
        platform::FontTable::RemoveFontResourceA(line.Operand);
}

} // namespace installer
