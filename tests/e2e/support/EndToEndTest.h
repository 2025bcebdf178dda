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
    // The same with "NAME=value" entries added to its environment (a bare NAME removes one).
    ChildProcess& Start(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnv);
    // Runs a program to its end without a display (reg, tva, xdg-mime...).
    CommandResult Run(const std::string& commandLine) const { return RunCommand(commandLine); }

    // The data of a registry value as `reg query` prints it, or "<none>".
    std::string RegistryValue(const std::string& key, const std::string& name) const;

    // Waits for the window, for it to have the focus, then presses keys in it.
    void PressIn(const std::string& title, const std::string& keys) const;
    // The same, typing text.
    void TypeIn(const std::string& title, const std::string& text) const;
    // The same for a window known by its id (titles can repeat or change).
    void PressInWindow(const std::string& id, const std::string& keys) const;
    void TypeInWindow(const std::string& id, const std::string& text) const;

    // The text a message box shows, as a user copies it (Ctrl+C in the box): its title,
    // text and buttons between dashed lines; "" when nothing came to the clipboard.
    std::string MessageText(const std::string& id) const;
    // Reads the clipboard of the test's display.
    std::string Clipboard() const;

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
// The test's own desktop helper (drag source, clipboard), see tools/DesktopHelper.cpp.
std::string DesktopHelperProgram();

} // namespace kvtest
