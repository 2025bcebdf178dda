/*
 * Splits the program's arguments into its own switches and the installer's command line.
 */
#include "installer/startup/StartupSwitches.h"

#include <algorithm>

namespace installer {

namespace {

std::string WithoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

} // namespace

StartupSwitches StartupSwitches::Read(const std::vector<std::string>& args) {
    StartupSwitches result;
    static const std::string kDir = "/dir:";
    for (const std::string& arg : args) {
        // The same letter case rule as "/u:" and "/repair": exact.
        if (arg == "/silent") {
            result.Silent = true;
            continue;
        }
        // A later "/dir:" replaces an earlier one, and a bare "/dir:" sets HasDir with an empty
        // Dir.
        if (arg.compare(0, kDir.size(), kDir) == 0) {
            result.HasDir = true;
            result.Dir = WithoutQuotes(arg.substr(kDir.size()));
            continue;
        }
        // Joining with one blank hides argument boundaries: "a b" followed by "c" becomes "a b c".
        if (!result.CommandLine.empty())
            result.CommandLine += ' ';
        result.CommandLine += arg;
    }
    return result;
}

} // namespace installer
