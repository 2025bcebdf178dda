#pragma once
// Kinds of install-log lines: the prefix the writer puts in front of a line and the
// heading the report uses for the same kind.
#include <cstdint>
#include <string>

namespace installer {

enum class LogKind : std::int16_t {
    Section = 0,
    Key = 1,
    IconFile = 2,
    Icon = 3,
    Copy = 4,
    MakeDir = 5,
    Share = 6,
    Register = 7,
    RegEntry = 8,
    Rename = 9,
    Delete = 10,
    Remove = 11,
    RemoveDir = 12,
    Error = 13,
    Process = 14,
    Comment = 15,
    Font = 16,
};

class InstallLogKind {
public:
    // "" for kinds 0 and 1 and for unknown numbers (kind 0 is bracketed by the writer).
    static std::string Prefix(std::int16_t kind);
    // "// Report:" for kinds without a heading of their own.
    static std::string Heading(std::int16_t kind);
};

} // namespace installer
