#include "ChildProcess.h"

#include "Sandbox.h"
#include "Waiting.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kvtest {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const std::string& entry : extra) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos)
            vars.erase(entry); // a bare name removes the variable
        else
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars)
        out.push_back(name + "=" + value);
    return out;
}

// The main thread sleeps in one of the calls an event loop waits in. Its number is the
// first field of /proc/PID/syscall ("running" while it runs).
bool WaitsForEvents(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(in >> number))
        return false;
    static const long waits[] = {
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
#ifdef SYS_epoll_wait
        SYS_epoll_wait,
#endif
        SYS_ppoll,      SYS_pselect6, SYS_epoll_pwait};
    for (long wait : waits)
        if (number == wait)
            return true;
    return false;
}

// How often the main thread has given up the processor on its own: every wake-up from
// an event loop's wait (a timer, input) counts one.
long long VoluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atoll(line.c_str() + line.find(':') + 1);
    return -1;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outputStem, const std::vector<std::string>& extraEnv)
    : outPath_(outputStem + ".out"), errPath_(outputStem + ".err") {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = MergedEnvironment(extraEnv);
    std::vector<char*> argp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const int rc =
        posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

ChildProcess::~ChildProcess() {
    Kill();
}

bool ChildProcess::Reap(bool block) {
    if (status_ || pid_ <= 0)
        return true;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    if (r != pid_)
        return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return true;
}

bool ChildProcess::Running() {
    return !Reap(false);
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

void ChildProcess::Kill() {
    if (pid_ <= 0 || Reap(false))
        return;
    ::kill(pid_, SIGKILL);
    Reap(true);
}

void ChildProcess::Pause() {
    if (pid_ > 0 && Running())
        ::kill(pid_, SIGSTOP);
}

void ChildProcess::Resume() {
    if (pid_ > 0 && Running())
        ::kill(pid_, SIGCONT);
}

bool ChildProcess::WaitInputIdle(std::chrono::milliseconds deadline) {
    // Long enough for the short timers of widgets (a mnemonic presses its button for
    // 100 ms, a countdown ticks), short enough not to slow the tests down. A program that
    // wakes up within it (a timer, work in steps) is not waiting for the user yet.
    constexpr auto kSettle = std::chrono::milliseconds(300);
    std::optional<std::chrono::steady_clock::time_point> idleSince;
    long long switches = -1;
    return WaitUntil(
        [&] {
            const long long seen = VoluntarySwitches(pid_);
            const bool waiting = Running() && WaitsForEvents(pid_);
            const auto now = std::chrono::steady_clock::now();
            if (!waiting || seen != switches || !idleSince) {
                switches = seen;
                idleSince.reset();
                if (waiting)
                    idleSince = now;
                return false;
            }
            return now - *idleSince >= kSettle;
        },
        deadline);
}

std::string ChildProcess::Out() const {
    return Sandbox::ReadFile(outPath_);
}
std::string ChildProcess::Err() const {
    return Sandbox::ReadFile(errPath_);
}

} // namespace kvtest
