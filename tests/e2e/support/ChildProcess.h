#pragma once
// A program started by an end-to-end test as its own process: its output goes to files,
// its end is awaited with a deadline, and it is killed if the test leaves it running.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvtest {

class ChildProcess {
public:
    // Starts program (searched on PATH when it has no slash) with args; stdout and
    // stderr go to outputStem + ".out" / ".err".
    // extraEnv holds "NAME=value" entries that replace or add to the current environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& outputStem, const std::vector<std::string>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit status (a signal shows as 128 + its number), or nothing when the deadline
    // passed first.
    std::optional<int> WaitExit(std::chrono::milliseconds deadline);
    void Kill();
    // Holds the program still (SIGSTOP) and lets it go on (SIGCONT). Input sent meanwhile
    // waits in its queue, as keys typed ahead of a busy program do.
    void Pause();
    void Resume();
    // Waits until the program waits for input: its main thread has been blocked in the
    // event loop's wait (poll and its kin) without a break for a short settling time, so
    // that its own short timers (a button's press animation) have run.
    bool WaitInputIdle(std::chrono::milliseconds deadline);
    std::string Out() const; // what it printed so far
    std::string Err() const;

private:
    bool Reap(bool block);

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_;
    std::string errPath_;
};

} // namespace kvtest
