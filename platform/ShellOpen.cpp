#include "ShellOpen.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

namespace {

void WriteErrno(int fd) {
    int code = errno;
    ssize_t ignored = ::write(fd, &code, sizeof code);
    (void)ignored;
}

void WriteInt(int fd, int value) {
    ssize_t ignored = ::write(fd, &value, sizeof value);
    (void)ignored;
}

// Closes every descriptor from 3 up except keep; only system calls, as after a fork.
void CloseAllBut(int keep) {
    const auto first = 3u;
    const auto kept = static_cast<unsigned>(keep);
    if (kept > first && ::close_range(first, kept - 1, 0) != 0) {
        for (unsigned fd = first; fd < kept; ++fd)
            ::close(static_cast<int>(fd));
    }
    if (::close_range(kept + 1, ~0u, 0) != 0) {
        for (unsigned fd = kept + 1; fd < 65536; ++fd)
            ::close(static_cast<int>(fd));
    }
}

// A document name starting with "-" must not read as an option of the opener.
std::string OpenerArgument(const std::string& documentOrUrl) {
    return documentOrUrl.front() == '-' ? "./" + documentOrUrl : documentOrUrl;
}

// In a child: standard input and output to /dev/null, then the opener.
[[noreturn]] void ExecOpener(const std::string& argument) {
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        if (devnull > STDERR_FILENO)
            ::close(devnull);
    }
    const char* program = "xdg-open";
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument.c_str()), nullptr};
    ::execvp(program, argv);
    ::_exit(127);
}

} // namespace

// Double fork: the opener is adopted by init, so it never becomes our zombie and we never
// wait for it. A close-on-exec pipe tells whether exec itself succeeded.
bool ShellOpen::Open(const std::string& documentOrUrl) {
    if (documentOrUrl.empty() || documentOrUrl.find('\0') != std::string::npos)
        return false;
    const std::string argument = OpenerArgument(documentOrUrl);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            WriteErrno(report[1]);
            ::_exit(127);
        }
        if (grandchild > 0)
            ::_exit(0);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            if (devnull > STDERR_FILENO)
                ::close(devnull);
        }
        const char* program = "xdg-open";
        char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument.c_str()),
                              nullptr};
        ::execvp(program, argv);
        WriteErrno(report[1]);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &code, sizeof code);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Three generations: the child only forks and ends at once (we reap it right away); the
// grandchild, adopted by init, waits for the opener and writes its status into the pipe.
// So the caller learns how the opener ended without ever waiting for it, and an opener
// that stays up (a browser started in the foreground) is never a child of the caller.
UniqueFd ShellOpen::OpenWatched(const std::string& documentOrUrl) {
    if (documentOrUrl.empty() || documentOrUrl.find('\0') != std::string::npos)
        return {};
    const std::string argument = OpenerArgument(documentOrUrl);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {};
    UniqueFd reader(report[0]);
    UniqueFd writer(report[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::setsid();
        // The watcher may live as long as a browser does: it keeps nothing of ours but
        // the pipe (a copy of an archive's descriptor would keep the archive locked).
        // Closed before it is forked, so none is left once the caller has reaped us.
        CloseAllBut(report[1]);
        const pid_t watcher = ::fork();
        if (watcher != 0)
            ::_exit(watcher < 0 ? 1 : 0);
        const pid_t opener = ::fork();
        if (opener < 0) {
            WriteInt(report[1], 127);
            ::_exit(1);
        }
        if (opener == 0)
            ExecOpener(argument); // the pipe is close-on-exec: only the watcher holds it
        int status = 0;
        while (::waitpid(opener, &status, 0) < 0 && errno == EINTR) {
        }
        ::signal(SIGPIPE, SIG_IGN); // a caller that has gone does not matter
        WriteInt(report[1], WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        ::_exit(0);
    }
    writer.Reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return reader;
}

} // namespace platform
