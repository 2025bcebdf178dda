#pragma once
// Base fixture of the end-to-end tests: a sandbox, a private X server with a window
// manager, a user at its keyboard and mouse, and the programs the test started. When a
// test fails, a screenshot of the screen and the programs' output are kept beside the
// test's output.
#include "ChildProcess.h"
#include "DesktopUser.h"
#include "Sandbox.h"
#include "XDisplay.h"

#include <memory>
#include <string>
#include <vector>

namespace kvtest {

class EndToEndTest : public SandboxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    const DesktopUser& User() const { return user_; }
    // Starts a program on the test's display; it is killed when the test ends.
    ChildProcess& Start(const std::string& program, const std::vector<std::string>& args = {});
    // Runs a program to its end without a display (reg, tva, xdg-mime...).
    CommandResult Run(const std::string& commandLine) const { return RunCommand(commandLine); }

    // The data of a registry value as `reg query` prints it, or "<none>".
    std::string RegistryValue(const std::string& key, const std::string& name) const;

    // Waits for the window, for it to have the focus, then presses keys in it.
    void PressIn(const std::string& title, const std::string& keys) const;
    // The same, typing text.
    void TypeIn(const std::string& title, const std::string& text) const;

    // Where screenshots of failed tests go.
    static std::string FailureFolder();

private:
    std::unique_ptr<XDisplay> display_;
    DesktopUser user_;
    std::vector<std::unique_ptr<ChildProcess>> programs_;
    int started_ = 0;
};

// Paths of the built programs.
std::string KeepvaultProgram();
std::string Hoist1Program();
std::string RegProgram();
std::string TvaProgram();

} // namespace kvtest
