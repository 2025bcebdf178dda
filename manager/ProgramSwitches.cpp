/*
 * Handles the two switches that print and exit before any window is made, and guards the toolkit's
 * start against a missing display. While a DisplayGuard lives, its handler holds messages back in
 * heldBack and turns a fatal one into a single stderr line and NoDisplayStatus. When the guard
 * ends, the previous handler comes back and the held lines are printed. guardedPrevious and
 * heldBack are file globals because a message handler is a plain function.
 */
#include "ProgramSwitches.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#ifndef KV_VERSION
#define KV_VERSION "0"
#endif

namespace manager {

namespace {

const char* const kUsage =
    "Usage: keepvault [ARCHIVE]\n"
    "Tessellar, the manager of Tessellar Encrypted Archives (.tva files).\n"
    "Opens ARCHIVE, asking for its password, or starts with no archive open. The whole\n"
    "command line is one path; double quotes in it are removed.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "keepvault needs a display (DISPLAY or WAYLAND_DISPLAY). On a terminal, tva does the\n"
    "same work: tva --help.\n";

QtMessageHandler guardedPrevious = nullptr;
std::optional<QStringList> heldBack; // warnings while the guard stands

std::string DisplayName() {
    // DISPLAY is named before WAYLAND_DISPLAY, and a variable set to an empty text counts as
    // unset.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (display && *display)
        return std::string("the display '") + display + "' cannot be reached";
    if (wayland && *wayland)
        return std::string("the display '") + wayland + "' cannot be reached";
    return "DISPLAY is not set";
}

void GuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // The toolkit aborts right after this call; end the way a command line expects.
        std::fprintf(stderr, "%s (%s)\n", ProgramSwitches::NoDisplayLine(), DisplayName().c_str());
        std::fflush(stderr);
        // _Exit skips destructors, so the guard's held messages are never printed on this path.
        std::_Exit(ProgramSwitches::NoDisplayStatus);
    }
    // While messages are held, they are not passed to the previous handler.
    if (heldBack) {
        heldBack->append(qFormatLogMessage(type, context, message));
        return;
    }
    if (guardedPrevious)
        guardedPrevious(type, context, message);
}

} // namespace

std::optional<int> ProgramSwitches::HandleInfoSwitch(int argc, char** argv) {
    // Only a single argument can be a switch; keepvault --help x returns nullopt.
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("keepvault %s (Tessellar 2.0)\n", KV_VERSION);
        return 0;
    }
    return std::nullopt;
}

const char* ProgramSwitches::NoDisplayLine() {
    return "keepvault: no display to open its window on";
}

ProgramSwitches::DisplayGuard::DisplayGuard() {
    // The list exists before the handler is installed, so even the first message is held.
    heldBack.emplace();
    previous_ = qInstallMessageHandler(GuardHandler);
    guardedPrevious = previous_;
}

ProgramSwitches::DisplayGuard::~DisplayGuard() {
    // The old handler is restored first, so nothing can be added to the list while it is printed.
    qInstallMessageHandler(previous_);
    const QStringList held = std::move(*heldBack);
    heldBack.reset();
    guardedPrevious = nullptr;
    for (const QString& line : std::as_const(held))
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

} // namespace manager
