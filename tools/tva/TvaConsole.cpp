#include "TvaConsole.h"

#include "TvaFormat.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) {
    gInterrupted.store(true);
}

// Characters (not bytes) of a UTF-8 text, for cutting the progress line to the width.
std::string CutToColumns(const std::string& text, std::size_t columns) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            if (count == columns) {
                return text.substr(0, i);
            }
            ++count;
        }
    }
    return text;
}

std::size_t TerminalColumns() {
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) {
        return static_cast<std::size_t>(ws.ws_col) - 1;
    }
    return 79;
}

} // namespace

TvaConsole::TvaConsole(LatchServ& engine) : engine_(engine), terminal_(isatty(STDERR_FILENO) == 1) {
    engine_.SetListener(this);
}

TvaConsole::~TvaConsole() {
    ClearProgress();
    engine_.SetListener(nullptr);
}

void TvaConsole::InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so that a password prompt wakes up; the second Ctrl+C is the default.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

bool TvaConsole::Interrupted() {
    return gInterrupted.load();
}

void TvaConsole::Fail(const std::string& text) {
    ClearProgress();
    // Messages quote names from archives and folders: keep each on its one line.
    std::fprintf(stderr, "tva: %s\n", TvaFormat::Printable(text).c_str());
}

void TvaConsole::ClearProgress() {
    if (lineShown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        lineShown_ = false;
        lastLine_.clear();
    }
}

int TvaConsole::TakeFatalCount() {
    const int n = fatalCount_;
    fatalCount_ = 0;
    return n;
}

void TvaConsole::InvalidPath(std::string& path, std::string& kind, std::int32_t& code) {
    Fail("Invalid working path: '" + path + "', path is not accessible.");
    // Nothing sensible can go on without temporary files: stop the operation.
    engine_.SetUrgentCancel(true);
}

void TvaConsole::Progress(std::int16_t& percent, std::int32_t& operation, std::string& text) {
    PassInterrupt();
    if (!terminal_) {
        return;
    }
    std::string line = std::to_string(percent) + "% " + TvaFormat::Printable(text);
    line = CutToColumns(line, TerminalColumns());
    if (line == lastLine_) {
        return;
    }
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    lastLine_ = line;
    lineShown_ = true;
}

void TvaConsole::Complete(std::int32_t& operation) {}

void TvaConsole::Error(std::int32_t& operation, std::string& message) {
    // Status texts; the ones that matter to a user come again as FatalError or as a
    // result tva reports itself.
}

void TvaConsole::FatalError(std::int32_t& operation, std::string& message) {
    ++fatalCount_;
    Fail(message);
}

void TvaConsole::AllowCancel(bool& allowed) {
    engine_.SetCancelAllowed(allowed);
    PassInterrupt();
}

void TvaConsole::PassInterrupt() {
    // Only ever set here: writing false would also clear an urgent cancel.
    if (gInterrupted.load() && interruptIsUrgent_ && !engine_.UrgentCancel()) {
        engine_.SetUrgentCancel(true);
    } else if (gInterrupted.load() && !engine_.RequestCancel()) {
        engine_.SetRequestCancel(true);
    }
}
