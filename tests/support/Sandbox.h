#pragma once
// A fresh temporary HOME/XDG/TMPDIR tree for one test, removed afterwards. Nothing a
// test does may reach the real home folder, registry store or desktop.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace kvtest {

class Sandbox {
public:
    Sandbox();   // makes the tree and points the environment at it
    ~Sandbox();  // restores the environment and removes the tree
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const; // Root() + "/" + relative
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);

private:
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Base fixture: every test gets its own sandbox.
class SandboxTest : public ::testing::Test {
protected:
    Sandbox& Box() { return *box_; }
    std::string Path(const std::string& relative) const { return box_->Path(relative); }
    std::string WriteFile(const std::string& relative, const std::string& bytes) const {
        return box_->WriteFile(relative, bytes);
    }
    static std::string ReadFile(const std::string& path) { return Sandbox::ReadFile(path); }
    void SetUp() override;
    void TearDown() override;

private:
    std::optional<Sandbox> box_;
};

// Runs a shell command line; returns its exit status and what it printed on stdout.
struct CommandResult {
    int status = -1;
    std::string out;
};
CommandResult RunCommand(const std::string& commandLine);
std::string ShellQuote(const std::string& text);

// A local wall-clock time as seconds since the epoch (month 1 to 12).
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second);

} // namespace kvtest
