#pragma once
// What keepvault answers before it opens any window: "--help" and "--version" as the
// only argument print and end the program, and a missing display ends it with one line
// instead of the toolkit's abort.
#include <QtGlobal>

#include <optional>

namespace manager {

class ProgramSwitches {
public:
    // The exit status when the command line asked for usage or the version (both are
    // printed on standard output); nothing when the program should start its window.
    static std::optional<int> HandleInfoSwitch(int argc, char** argv);

    // The exit status when no display can be reached.
    static constexpr int NoDisplayStatus = 2;

    // Held around the making of the application object: while it lives, the toolkit's
    // fatal "no platform could be initialised" prints one line that names the display
    // and ends the program with NoDisplayStatus; its warnings are held back and passed
    // on only when the application starts after all.
    class DisplayGuard {
    public:
        DisplayGuard();
        ~DisplayGuard();
        DisplayGuard(const DisplayGuard&) = delete;
        DisplayGuard& operator=(const DisplayGuard&) = delete;

    private:
        QtMessageHandler previous_;
    };

    // The line printed when there is no display.
    static const char* NoDisplayLine();
};

} // namespace manager
