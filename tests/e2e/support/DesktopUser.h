#pragma once
// What a user does at the screen, through xdotool on the current DISPLAY: find windows by
// their title, press keys and mnemonics, type, click. Windows are named by xdotool's ids.
#include "Waiting.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace kvtest {

struct WindowInfo {
    std::string id;
    std::string title;
};

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class DesktopUser {
public:
    // The visible windows (of one process when pid > 0), in stacking order.
    std::vector<WindowInfo> VisibleWindows(pid_t pid = 0) const;
    std::vector<std::string> VisibleTitles(pid_t pid = 0) const;
    // The id of a visible window with exactly this title, or "" when there is none.
    std::string FindWindow(const std::string& title, pid_t pid = 0) const;
    // The ids of every visible window with exactly this title.
    std::vector<std::string> FindWindows(const std::string& title, pid_t pid = 0) const;
    std::string WaitWindow(const std::string& title, pid_t pid = 0,
                           std::chrono::milliseconds deadline = Patience()) const;
    // A window with this title that is not one of known (a message box titled like its
    // main window), or "" when none came before the deadline.
    std::string WaitAnotherWindow(const std::string& title, pid_t pid,
                                  const std::vector<std::string>& known,
                                  std::chrono::milliseconds deadline = Patience()) const;
    bool WaitGoneWindow(const std::string& id,
                        std::chrono::milliseconds deadline = Patience()) const;
    bool WaitGone(const std::string& title, pid_t pid = 0,
                  std::chrono::milliseconds deadline = Patience()) const;

    std::string Title(const std::string& id) const;
    std::string FocusedTitle() const;
    std::string FocusedWindow() const; // its id
    bool WaitFocusedWindow(const std::string& id,
                           std::chrono::milliseconds deadline = Patience()) const;
    // Waits until the window with this title has the keyboard focus (a user sees it
    // active and types into it).
    bool WaitFocused(const std::string& title,
                     std::chrono::milliseconds deadline = Patience()) const;
    void Activate(const std::string& id) const;

    // Keys to the focused window, in xdotool's names: "Return", "alt+c", "ctrl+shift+n".
    void Key(const std::string& keys) const;
    void Type(const std::string& text) const;
    // Pointer actions at a point relative to the window's top left corner.
    void Click(const std::string& id, int x, int y, int button = 1) const;
    void DoubleClick(const std::string& id, int x, int y) const;
    // Where the window's inside is on the screen (without the frame), and its size.
    WindowGeometry Geometry(const std::string& id) const;
    // Moves a window (its top left corner on the screen), as a user drags its title bar.
    void MoveWindow(const std::string& id, int x, int y) const;
    // A drag by hand: press the left button at a point, move, release where it is.
    void MouseMove(const std::string& id, int x, int y) const;
    void MouseDown(const std::string& id, int x, int y) const;
    void MouseUp() const;
    // The close box of a window, through the window manager (its Alt+F4 on the window
    // made active first).
    void CloseBox(const std::string& id) const;
};

} // namespace kvtest
