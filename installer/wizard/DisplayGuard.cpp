/*
 * Intercepts Qt's messages through one process-wide state. The constructor installs Hold as Qt's
 * handler and keeps the earlier one. Hold stores each message with copies of its context strings,
 * except a fatal one, which prints the no-display line and ends the process at once. Release
 * restores the earlier handler and replays the stored messages to it in order, or to stderr when
 * there was none.
 */
#include "installer/wizard/DisplayGuard.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace installer::wizard {

namespace {

struct HeldMessage {
    QtMsgType type;
    QString text;
    std::string file;
    int line;
    std::string function;
    std::string category;
};

// One guard at a time, before and while QApplication is made on the main thread.
struct GuardState {
    bool active = false;
    QtMessageHandler previous = nullptr;
    std::string program;
    std::string hint;
    std::vector<HeldMessage> held;
};

GuardState& State() {
    static GuardState state;
    return state;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    GuardState& state = State();
    if (type == QtFatalMsg) {
        const std::string line = DisplayGuard::NoDisplayLine(state.program, state.hint);
        std::fputs((line + "\n").c_str(), stderr);
        std::fflush(stderr);
        // _Exit skips atexit handlers and static destructors, so nothing of the half-started Qt
        // runs again, and the status is 2 instead of abort's.
        std::_Exit(DisplayGuard::kNoDisplayStatus);
    }
    // Null context pointers become empty strings, so the context rebuilt in Release always gets
    // valid C strings.
    state.held.push_back({type, text, context.file ? context.file : "", context.line,
                          context.function ? context.function : "",
                          context.category ? context.category : ""});
}

} // namespace

DisplayGuard::DisplayGuard(std::string program, std::string hint) {
    GuardState& state = State();
    state.program = std::move(program);
    state.hint = std::move(hint);
    state.held.clear();
    state.previous = qInstallMessageHandler(Hold);
    state.active = true;
}

DisplayGuard::~DisplayGuard() {
    Release();
}

void DisplayGuard::Release() {
    GuardState& state = State();
    // A second Release, such as the destructor's after an explicit call, does nothing.
    if (!state.active)
        return;
    state.active = false;
    qInstallMessageHandler(state.previous);
    std::vector<HeldMessage> held = std::move(state.held);
    state.held.clear();
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        if (state.previous)
            state.previous(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message.text));
    }
}

std::string DisplayGuard::NoDisplayLine(const std::string& program, const std::string& hint) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string line = program + ": ";
    // Example: with DISPLAY unset and WAYLAND_DISPLAY empty the line says "not set"; with
    // DISPLAY=":0" it says "cannot open the display :0", because X is named before Wayland.
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0'))
        line += "no display to open windows on (DISPLAY is not set)";
    else
        line += "cannot open the display " +
                std::string(x11 != nullptr && *x11 != '\0' ? x11 : wayland) + " to open windows on";
    return line + "; " + hint + ".";
}

} // namespace installer::wizard
