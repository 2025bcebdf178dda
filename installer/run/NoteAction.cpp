/*
 * Reads the lines of the record-only kinds, choosing the operand rule by kind. None of them
 * overrides Undo, so each keeps the empty default.
 */
#include "installer/run/NoteAction.h"

#include "platform/PlainText.h"

namespace installer {

std::string NoteAction::Marker() const {
    return kind_ == LogKind::Key ? "REPORT: " : LogAction::Marker();
}

LogLine NoteAction::Read(const std::string& line) const {
    switch (kind_) {
    case LogKind::Comment: {
        LogLine out;
        out.Kind = kind_;
        // The operand is whatever follows the first "// ", trimmed: "// EXISTED: KEY=a^b^c" gives
        // "EXISTED: KEY=a^b^c".
        out.Operand = platform::PlainText::Trim(line.substr(line.find("// ") + 3), " \t\r\n");
        return out;
    }
    case LogKind::Delete:
    case LogKind::Remove:
    case LogKind::RemoveDir:
        return LogLine::PathOperand(kind_, line);
    default:
        return LogLine::WordOperand(kind_, line);
    }
}

} // namespace installer
