#pragma once
// The program's own switches, taken off the arguments before the rest is read as the
// installer's command line: "/silent" (no windows) and "/dir:folder" (installation
// folder). Each is one argument; the shell has already removed the quotes around a
// folder with blanks, any left are dropped here.
#include <string>
#include <vector>

namespace installer {

struct StartupSwitches {
    bool Silent = false;
    bool HasDir = false;
    std::string Dir;         // the folder of "/dir:", quotes removed
    std::string CommandLine; // the other arguments joined by one blank

    // args without the program name (argv[1] onwards).
    static StartupSwitches Read(const std::vector<std::string>& args);
};

} // namespace installer
