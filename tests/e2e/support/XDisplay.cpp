/*
 * Starts Xvfb, reads from its stdout the display number it chose, and points DISPLAY at it; then
 * starts openbox and waits until the root window advertises a window manager. The destructor stops
 * the window manager before the server, then restores DISPLAY as it was or removes it.
 */
#include "XDisplay.h"

#include "Sandbox.h"
#include "Waiting.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kvtest {

XDisplay::XDisplay(const std::string& workFolder) {
    std::filesystem::create_directories(workFolder);
    // Remembered so the destructor can put back the caller's DISPLAY.
    if (const char* d = std::getenv("DISPLAY"))
        savedDisplay_ = d;
    // -displayfd 1: the server picks a free display and prints its number on stdout.
    server_ = std::make_unique<ChildProcess>(
        "Xvfb",
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                 "tcp", "-noreset"},
        workFolder + "/xvfb");
    std::string number;
    // Done once a full line arrives; e.g. "99\n" gives the name ":99". A server that exits first
    // ends the wait with number still empty, which the check below turns into an exception.
    const bool started = WaitUntil([&] {
        const std::string out = server_->Out();
        if (out.find('\n') == std::string::npos)
            return !server_->Running(); // stop waiting if it died
        number = out.substr(0, out.find('\n'));
        return true;
    });
    if (!started || number.empty())
        throw std::runtime_error("Xvfb did not start: " + server_->Err());
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);

    // A window manager gives new windows the focus, as a user's desktop does.
    windowManager_ = std::make_unique<ChildProcess>(
        "openbox", std::vector<std::string>{"--sm-disable"}, workFolder + "/openbox");
    // Once openbox manages the screen, it sets _NET_SUPPORTING_WM_CHECK on the root window, and
    // xprop then prints a line containing "window id".
    const bool managed = WaitUntil([&] {
        return RunCommand("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                   .out.find("window id") != std::string::npos ||
               !windowManager_->Running();
    });
    // Running is checked again because the wait also ends when openbox exits.
    if (!managed || !windowManager_->Running())
        throw std::runtime_error("the window manager did not start: " + windowManager_->Err());
}

XDisplay::~XDisplay() {
    windowManager_.reset();
    server_.reset();
    if (savedDisplay_)
        setenv("DISPLAY", savedDisplay_->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

bool XDisplay::Screenshot(const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string display = "DISPLAY=" + ShellQuote(name_) + " ";
    // scrot is tried first; if it fails, xwd writes the screen in its own format to path plus
    // ".xwd", and a true result then means the picture is there.
    if (RunCommand(display + "scrot -o " + ShellQuote(path) + " 2>/dev/null").status == 0)
        return true;
    return RunCommand(display + "xwd -root -silent -out " + ShellQuote(path + ".xwd")).status ==
           0;
}

} // namespace kvtest
