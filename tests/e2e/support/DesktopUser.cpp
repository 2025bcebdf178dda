/*
 * Drives the X desktop the way a user would, through xdotool and xwininfo commands run in a shell,
 * and reads back their text output. VisibleWindows is the base for lookups: it gives id and title
 * pairs, and the Find and Wait methods filter them by exact title or by id. Wait methods call the
 * lookup repeatedly inside WaitUntil until it succeeds or the deadline passes. Pointer methods
 * move the pointer relative to a window with --sync before pressing anything, so the press lands
 * on that window. The class keeps no state, so every call asks the display afresh.
 */
#include "DesktopUser.h"

#include "Sandbox.h"

#include <algorithm>
#include <sstream>

namespace kvtest {
namespace {

// The arguments are pasted into the shell line unquoted. Callers quote free text themselves, and
// xdotool's error output is discarded.
std::string Xdo(const std::string& arguments) {
    return RunCommand("xdotool " + arguments + " 2>/dev/null").out;
}

// xdotool ends its output with a newline, which would otherwise stop exact comparisons with ids or
// titles.
std::string Chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace

std::vector<WindowInfo> DesktopUser::VisibleWindows(pid_t pid) const {
    // The regex "." matches any window whose name has at least one character, so untitled windows
    // are left out when no pid is given.
    const std::string search = pid > 0 ? "--pid " + std::to_string(pid) : "--name .";
    // One shell for the whole list: an id, a tab and the title per line.
    const std::string out =
        RunCommand("for w in $(xdotool search --onlyvisible " + search +
                   " 2>/dev/null); do printf '%s\\t' \"$w\"; xdotool getwindowname \"$w\" "
                   "2>/dev/null || echo; done")
            .out;
    std::vector<WindowInfo> windows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        // When getwindowname fails, the echo still ends the line, so the window is kept with an
        // empty title. Lines with no tab are skipped.
        windows.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return windows;
}

std::vector<std::string> DesktopUser::VisibleTitles(pid_t pid) const {
    std::vector<std::string> titles;
    for (const WindowInfo& w : VisibleWindows(pid))
        titles.push_back(w.title);
    return titles;
}

std::string DesktopUser::FindWindow(const std::string& title, pid_t pid) const {
    for (const WindowInfo& w : VisibleWindows(pid))
        if (w.title == title)
            return w.id;
    return {};
}

std::vector<std::string> DesktopUser::FindWindows(const std::string& title, pid_t pid) const {
    std::vector<std::string> ids;
    for (const WindowInfo& w : VisibleWindows(pid))
        if (w.title == title)
            ids.push_back(w.id);
    return ids;
}

std::string DesktopUser::WaitAnotherWindow(const std::string& title, pid_t pid,
                                           const std::vector<std::string>& known,
                                           std::chrono::milliseconds deadline) const {
    std::string found;
    WaitUntil(
        [&] {
            // The first window of this title missing from known is taken, and found stays "" if
            // the deadline passes.
            for (const std::string& id : FindWindows(title, pid)) {
                if (std::find(known.begin(), known.end(), id) == known.end()) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        deadline);
    return found;
}

bool DesktopUser::WaitGoneWindow(const std::string& id, std::chrono::milliseconds deadline) const {
    return WaitUntil(
        [&] {
            // Searches the windows of every process, and counts a window that was hidden the same
            // as one that was destroyed.
            for (const WindowInfo& w : VisibleWindows())
                if (w.id == id)
                    return false;
            return true;
        },
        deadline);
}

std::string DesktopUser::WaitWindow(const std::string& title, pid_t pid,
                                    std::chrono::milliseconds deadline) const {
    std::string id;
    // The assignment keeps the last lookup, which is "" when the wait timed out.
    WaitUntil([&] { return !(id = FindWindow(title, pid)).empty(); }, deadline);
    return id;
}

bool DesktopUser::WaitGone(const std::string& title, pid_t pid,
                           std::chrono::milliseconds deadline) const {
    return WaitUntil([&] { return FindWindow(title, pid).empty(); }, deadline);
}

std::string DesktopUser::Title(const std::string& id) const {
    return Chomp(Xdo("getwindowname " + id));
}

std::string DesktopUser::FocusedWindow() const { return Chomp(Xdo("getwindowfocus")); }

bool DesktopUser::WaitFocusedWindow(const std::string& id,
                                    std::chrono::milliseconds deadline) const {
    return WaitUntil([&] { return FocusedWindow() == id; }, deadline);
}

std::string DesktopUser::FocusedTitle() const {
    // xdotool chains these commands, so getwindowname names the window that getwindowfocus found.
    return Chomp(Xdo("getwindowfocus getwindowname"));
}

bool DesktopUser::WaitFocused(const std::string& title, std::chrono::milliseconds deadline) const {
    return WaitUntil([&] { return FocusedTitle() == title; }, deadline);
}

void DesktopUser::Activate(const std::string& id) const {
    Xdo("windowactivate --sync " + id);
}

void DesktopUser::Key(const std::string& keys) const {
    Xdo("key --delay 40 " + keys);
}

void DesktopUser::Type(const std::string& text) const {
    // The "--" keeps text that begins with '-' from being read as an option. ShellQuote passes
    // spaces and shell characters through as one argument.
    Xdo("type --delay 12 -- " + ShellQuote(text));
}

void DesktopUser::Click(const std::string& id, int x, int y, int button) const {
    Xdo("mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
        " click " + std::to_string(button));
}

void DesktopUser::DoubleClick(const std::string& id, int x, int y) const {
    // Two presses of button 1, 80 ms apart, close enough to count as a double click.
    Xdo("mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
        " click --repeat 2 --delay 80 1");
}

void DesktopUser::MoveWindow(const std::string& id, int x, int y) const {
    Xdo("windowmove --sync " + id + " " + std::to_string(x) + " " + std::to_string(y));
}

void DesktopUser::MouseMove(const std::string& id, int x, int y) const {
    Xdo("mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y));
}

void DesktopUser::MouseDown(const std::string& id, int x, int y) const {
    // Moves first, so the press happens at the given point and not wherever the pointer was.
    MouseMove(id, x, y);
    Xdo("mousedown 1");
}

void DesktopUser::MouseUp() const { Xdo("mouseup 1"); }

void DesktopUser::CloseBox(const std::string& id) const {
    // Activate waits through --sync, so Alt+F4 reaches this window and not the one that had focus
    // before.
    Activate(id);
    Key("alt+F4");
}

WindowGeometry DesktopUser::Geometry(const std::string& id) const {
    // xwininfo, not xdotool: under a window manager's frame xdotool counts the frame's
    // offset twice.
    WindowGeometry g;
    std::istringstream lines(
        RunCommand("xwininfo -id " + ShellQuote(id) + " 2>/dev/null").out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // xwininfo indents its lines. For example, "  Width: 640" gives the name "Width" and,
        // because atoi skips the leading blank, the value 640. Fields that are not found, as when
        // xwininfo fails, stay 0.
        name.erase(0, name.find_first_not_of(' '));
        const int value = std::atoi(line.c_str() + colon + 1);
        if (name == "Absolute upper-left X")
            g.x = value;
        else if (name == "Absolute upper-left Y")
            g.y = value;
        else if (name == "Width")
            g.width = value;
        else if (name == "Height")
            g.height = value;
    }
    return g;
}

} // namespace kvtest
