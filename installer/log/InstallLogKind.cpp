/*
 * Maps a log-line kind number to the prefix written before a line of that kind and to the heading
 * the report shows for it, through one table indexed by the number.
 */
#include "installer/log/InstallLogKind.h"

#include <array>

namespace installer {

namespace {

// One row of the table: prefix is what Prefix returns, heading is what Heading returns.
struct KindText {
    const char* prefix;
    const char* heading;
};

// Indexed by kind. The headings are shown to the user exactly as they stand.
constexpr std::array<KindText, 17> kKinds{{
    {"", "// Report:"},
    {"", "// Report:"},
    {"COPY: ", "Creating icon:"},
    {"ICON: ", "// Report:"},
    {"COPY: ", "Copying file:"},
    {"MAKEDIR: ", "Creating directory:"},
    {"SHARE: ", "Sharing file:"},
    {"REGISTER: ", "Registring file:"},
    {"REGENTRY: ", "Registry entry:"},
    {"RENAME: ", "Renaming:"},
    {"DELETE: ", "Deleting file:"},
    {"REMOVE: ", "Removing file:"},
    {"REMOVEDIR: ", "Removing directory:"},
    {"ERROR: ", "An error occur:"},
    {"PROCESS: ", "Process:"},
    {"// ", "// Comment:"},
    {"FONT: ", "Installing font:"},
}};

} // namespace

// Numbers outside 0 to 16, negative ones included, give an empty prefix instead of reading past
// the table.
std::string InstallLogKind::Prefix(std::int16_t kind) {
    if (kind < 0 || static_cast<std::size_t>(kind) >= kKinds.size())
        return {};
    return kKinds[static_cast<std::size_t>(kind)].prefix;
}

// Out-of-range numbers share the generic heading.
std::string InstallLogKind::Heading(std::int16_t kind) {
    if (kind < 0 || static_cast<std::size_t>(kind) >= kKinds.size())
        return "// Report:";
    return kKinds[static_cast<std::size_t>(kind)].heading;
}

} // namespace installer
