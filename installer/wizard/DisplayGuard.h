#pragma once
// Qt ends the process (abort, status 134) when its platform cannot open a display. While
// a guard is active, that fatal message is turned into one line that says so, and the
// process ends with status 2; other messages of Qt's start are held back and passed on
// when the guard is released, so a successful start prints what it always printed.
#include <string>

namespace installer::wizard {

class DisplayGuard {
public:
    // hint: what the user can do instead, appended to the line ("/silent installs
    // without one").
    DisplayGuard(std::string program, std::string hint);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // Qt has started: the earlier handler comes back and receives the held messages.
    void Release();

    // The line printed without a display, from the environment's display variables.
    static std::string NoDisplayLine(const std::string& program, const std::string& hint);

    static constexpr int kNoDisplayStatus = 2;
};

} // namespace installer::wizard
