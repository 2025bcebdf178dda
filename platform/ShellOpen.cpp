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

} // namespace

// Double fork: the opener is adopted by init, so it never becomes our zombie and we never
// wait for it. A close-on-exec pipe tells whether exec itself succeeded.
bool ShellOpen::Open(const std::string& documentOrUrl) {
    if (documentOrUrl.empty() || documentOrUrl.find('\0') != std::string::npos)
        return false;
    // A document name starting with "-" must not read as an option of the opener.
    const std::string argument =
        documentOrUrl.front() == '-' ? "./" + documentOrUrl : documentOrUrl;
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

} // namespace platform
