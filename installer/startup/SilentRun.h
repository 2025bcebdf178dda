#pragma once
// The unattended mode ("/silent"): the same start, pages and run as the wizard, with no
// window. Every page takes its preset values ("/dir:" gives the installation folder),
// the report goes to the output stream, messages to the error stream.
#include "installer/startup/StartupSwitches.h"

#include <iosfwd>
#include <string>

namespace installer {

class SilentRun {
public:
    // Exit statuses.
    static constexpr int kSucceeded = 0;
    static constexpr int kRunFailed = 1;
    static constexpr int kNoScript = 2;
    static constexpr int kPageRefused = 3;

    SilentRun(std::ostream& out, std::ostream& messages) : out_(out), messages_(messages) {}

    int Run(const installer::StartupSwitches& switches, const std::string& programPath);

private:
    std::ostream& out_;
    std::ostream& messages_;
};

} // namespace installer
