#include "TvaPassword.h"

#include "TvaConsole.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

// Closes the terminal and puts its echo back on every path out, Ctrl+C included.
class TerminalGuard {
public:
    TerminalGuard() : fd_(open("/dev/tty", O_RDWR | O_CLOEXEC)) {
        if (fd_ >= 0 && tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            restore_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~TerminalGuard() {
        if (restore_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
    termios saved_{};
    bool restore_ = false;
};

} // namespace

TvaPassword::Outcome TvaPassword::Prompt(const char* question, std::string& answer) {
    TerminalGuard tty;
    if (tty.fd() < 0) {
        return Outcome::Missing;
    }
    const std::string q = question;
    if (write(tty.fd(), q.data(), q.size()) < 0) {
        return Outcome::Missing;
    }
    answer.clear();
    char c = 0;
    for (;;) {
        const ssize_t n = read(tty.fd(), &c, 1);
        if (n < 0 && errno == EINTR) {
            if (TvaConsole::Interrupted()) {
                return Outcome::Cancelled;
            }
            continue;
        }
        if (n <= 0 || c == '\n') {
            break;
        }
        answer += c;
    }
    if (!answer.empty() && answer.back() == '\r') {
        answer.pop_back();
    }
    return TvaConsole::Interrupted() ? Outcome::Cancelled : Outcome::Got;
}

TvaPassword::Outcome TvaPassword::Obtain(const std::optional<std::string>& passwordFile,
                                         bool confirm, std::string& password, std::string& error) {
    if (passwordFile) {
        std::ifstream in(*passwordFile, std::ios::binary);
        if (!in) {
            error = "cannot read the password file '" + *passwordFile + "'";
            return Outcome::Unreadable;
        }
        std::getline(in, password);
        if (!password.empty() && password.back() == '\r') {
            password.pop_back();
        }
        if (password.empty()) {
            error = "the password file '" + *passwordFile + "' starts with an empty line";
            return Outcome::Missing;
        }
        return Outcome::Got;
    }
    if (const char* env = std::getenv("TVA_PASSWORD")) {
        password = env;
        if (password.empty()) {
            error = "TVA_PASSWORD is empty";
            return Outcome::Missing;
        }
        return Outcome::Got;
    }
    Outcome got = Prompt("Password: ", password);
    if (got == Outcome::Got && confirm) {
        std::string again;
        got = Prompt("Password again: ", again);
        if (got == Outcome::Got && again != password) {
            error = "the two passwords differ";
            return Outcome::Mismatch;
        }
    }
    if (got == Outcome::Missing) {
        error = "no password: use --password-file FILE or TVA_PASSWORD, or run on a terminal";
    } else if (got == Outcome::Cancelled) {
        error = "Cancelled.";
    } else if (password.empty()) {
        error = "empty password";
        return Outcome::Missing;
    }
    return got;
}
