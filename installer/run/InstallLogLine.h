#pragma once
// One line of an uninstall file as the undo walk sees it: its kind and its operand.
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
};

} // namespace installer
