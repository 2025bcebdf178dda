/*
 * Runs a test's program as a separate process through posix_spawnp, with stdin from /dev/null and
 * stdout and stderr in files, then follows its end by polling waitpid. Reap is the one place that
 * collects the child, and it caches the result in status_. Running, WaitExit and Kill all go
 * through Reap, so once status_ holds a value the pid is never waited on again. The destructor
 * kills and reaps a child that is still running, so the process does not outlive its object.
 */
#include "ChildProcess.h"

#include "Sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kvtest {
namespace {

// Copies environ into a map and then applies extra, so later entries win and the result is sorted
// by name. For example, environ {PATH=/bin, LANG=C} with extra {"HOME=/tmp", "LANG"} gives
// {HOME=/tmp, PATH=/bin}. Entries in environ that have no '=' are dropped.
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

// The pointers point into the strings of texts, so texts must stay alive and unchanged until the
// spawn has used them. The trailing nullptr ends the argv or envp array as exec requires.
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
    // Stdin is /dev/null, so a child that reads input gets end of file instead of waiting on the
    // test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // posix_spawnp returns its error number rather than setting errno, which is why rc is given to
    // strerror.
    const int rc =
        posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Reap(bool block) {
    if (status_ || pid_ <= 0)
        return true;
    int st = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs and -1 on an error, and both keep
    // status_ empty.
    const pid_t r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    if (r != pid_)
        return false;
    // A child killed by SIGKILL (9) is recorded as 128 + 9 = 137, the same number a shell would
    // report.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return true;
}

bool ChildProcess::Running() { return !Reap(false); }

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        // Polls every 20 ms, so a call can end up to about 20 ms past the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

void ChildProcess::Kill() {
    if (pid_ <= 0 || Reap(false))
        return;
    ::kill(pid_, SIGKILL);
    // SIGKILL also ends a stopped child, and the blocking reap then leaves no zombie and sets
    // status_.
    Reap(true);
}

void ChildProcess::Pause() {
    if (pid_ > 0 && !status_)
        ::kill(pid_, SIGSTOP);
}

void ChildProcess::Resume() {
    if (pid_ > 0 && !status_)
        ::kill(pid_, SIGCONT);
}

// The child writes straight into the file, so this returns only what it has flushed so far.
std::string ChildProcess::Out() const { return Sandbox::ReadFile(outPath_); }
std::string ChildProcess::Err() const { return Sandbox::ReadFile(errPath_); }

} // namespace kvtest
