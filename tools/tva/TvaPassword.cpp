#include "TvaPassword.h"

#include "TvaConsole.h"

#include "UniqueFd.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// A password has at most 256 characters, each at most 4 bytes of UTF-8; a line may end
// in CR LF.
constexpr std::size_t kMaxPasswordBytes = 256 * 4;
constexpr std::size_t kMaxLineBytes = kMaxPasswordBytes + 2;

// Up to the first line end, and never more than kMaxLineBytes + 1 bytes; a writer that
// keeps its end of a pipe open after the line is not waited for.
bool ReadFirstLine(const std::string& path, std::string& line) {
    const platform::UniqueFd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid()) {
        return false;
    }
    line.clear();
    char buffer[256];
    while (line.size() <= kMaxLineBytes && line.find('\n') == std::string::npos) {
        const std::size_t want = std::min(sizeof buffer, kMaxLineBytes + 1 - line.size());
        const ssize_t n = read(in.Get(), buffer, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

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
        // A pipe (a shell's process substitution) is fine; but only the first line is read,
        // and no more of it than a password can be, so /dev/zero or an endless stream
        // ends in a message instead of filling the memory.
        std::string head;
        if (!ReadFirstLine(*passwordFile, head)) {
            error = "cannot read the password file '" + *passwordFile + "'";
            return Outcome::Unreadable;
        }
        const std::size_t end = head.find('\n');
        password = head.substr(0, end);
        if (!password.empty() && password.back() == '\r') {
            password.pop_back();
        }
        if (password.size() > kMaxPasswordBytes) {
            error = "the first line of the password file '" + *passwordFile +
                    "' is longer than a password can be (256 characters)";
            password.clear();
            return Outcome::Unreadable;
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
