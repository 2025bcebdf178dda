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
    // Stops and continues it (SIGSTOP, SIGCONT): a test freezes a program while it
    // queues what a user does, so that the program meets it at a known point of its work.
    void Pause();
    void Resume();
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
