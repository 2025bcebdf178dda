#pragma once
// Paths in setup scripts and uninstall files are written for Windows. They become host
// paths in one place, after macro expansion: "\" is a separator like "/", doubled
// separators collapse, and a drive ("C:") stands for the root, the one drive here.
#include <string>

namespace installer {

class TextMacros;

class ScriptPaths {
public:
    // An expanded script path as a host path. Relative paths stay relative; the text
    // is otherwise kept as it is.
    static std::string ToHostPath(const std::string& windowsPath);
    // Expands the macros of a script path (backslash-n stays a separator) and converts it.
    static std::string HostPath(const TextMacros& macros, const std::string& scriptPath);
};

} // namespace installer
