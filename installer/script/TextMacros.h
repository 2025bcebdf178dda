#pragma once
// The "$name$" macros of the installer's texts: application name, the run's wording,
// the user's entries and the Windows folders. Expansion reads the run state at each
// call, so results follow the run (repair checked, run finished, script loaded).
#include <string>
#include <string_view>

namespace installer {

class RunState;

class TextMacros {
public:
    explicit TextMacros(const RunState& state) : state_(state) {}

    // Every step once, in its fixed order; a value a step inserts is seen by the later
    // steps only. Never fails: whatever goes wrong inside leaves that macro as it is.
    std::string ExpandText(const std::string& text) const;
    // As ExpandText, but a backslash followed by "n" stays: in a Windows path it is a
    // separator before a name starting with "n" ("$appdir$\notes"), not a line break.
    std::string ExpandPath(const std::string& text) const;

    // Every pair of backslashes becomes one, left to right ("\\\" gives "\\").
    static std::string CollapseBackslashes(const std::string& text);
    // Up to and including the last separator ("\" in script paths, "/" in host paths);
    // the path itself when it has none.
    static std::string ParentFolder(const std::string& path);

private:
    std::string Expand(const std::string& text, bool lineBreaks) const;
    std::string FileReferences(const std::string& text) const;
    std::string InstallDir() const;

    const RunState& state_;
};

} // namespace installer
