#pragma once
// One line of an uninstall file as the undo walk sees it: its kind, its operand and the
// fields of the kinds that have them. Which kind a line is, and how its operand is read,
// is the business of the action of that kind (LogActions); this is what they hand back.
#include "installer/log/InstallLogKind.h"

#include <optional>
#include <string>
#include <vector>

namespace installer {

struct LogLine {
    enum class RegForm { None, Key, Value, Type };

    std::optional<LogKind> Kind; // empty: blank, header key, section line, junk
    std::string Operand;         // trimmed; without double quotes for path kinds
    // ICON: always five fields. REGENTRY: KEY=/VALUE= three "^" fields, TYPE= the
    // extension and the type name.
    std::vector<std::string> Fields;
    RegForm Reg = RegForm::None;

    // The kind of the first marker found anywhere in the line, in the fixed test order.
    static std::optional<LogKind> Classify(const std::string& line);
    static LogLine Parse(const std::string& line);

    // How the actions read their operand. A path runs to the end of the line (host file
    // names may hold ": ", and cutting a path there would name another file for deletion)
    // and loses its double quotes; a word stops at the next ": ".
    static LogLine PathOperand(LogKind kind, const std::string& line);
    static LogLine WordOperand(LogKind kind, const std::string& line);
    // The parts of an operand between the "^" marks.
    static std::vector<std::string> SplitFields(const std::string& operand);
};

} // namespace installer
