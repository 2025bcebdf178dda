#include "installer/script/ScriptPaths.h"

#include "installer/script/TextMacros.h"

#include <cstddef>

namespace installer {

namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string ScriptPaths::ToHostPath(const std::string& windowsPath) {
    std::size_t start = 0;
    std::string out;
    out.reserve(windowsPath.size() + 1);
    // "C:\Program Files" and "C:" alike: the drive is the root. Folder values of this
    // host already start with "/" and have no drive.
    if (windowsPath.size() >= 2 && IsDriveLetter(windowsPath[0]) && windowsPath[1] == ':') {
        out += '/';
        start = 2;
    }
    for (std::size_t at = start; at < windowsPath.size(); ++at) {
        const char c = windowsPath[at] == '\\' ? '/' : windowsPath[at];
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    return out;
}

std::string ScriptPaths::HostPath(const TextMacros& macros, const std::string& scriptPath) {
    return ToHostPath(macros.ExpandPath(scriptPath));
}

} // namespace installer
