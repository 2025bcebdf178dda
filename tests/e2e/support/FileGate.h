#pragma once
// Holds a file the way another program can (a write lease), so that the next program
// that opens it waits inside the open until the test lets go. A test uses it to meet a
// running program at a known point of its work: it sees the program waiting, does what
// a user would do meanwhile, and opens the gate.
#include "Waiting.h"

#include <chrono>
#include <csignal>
#include <string>

namespace kvtest {

class FileGate {
public:
    // The file must exist, belong to the test's user and be open nowhere else.
    explicit FileGate(const std::string& path);
    ~FileGate(); // opens the gate
    FileGate(const FileGate&) = delete;
    FileGate& operator=(const FileGate&) = delete;

    bool Holding() const { return fd_ >= 0; }
    // Waits until a program is held at the gate (it tried to open the file).
    bool WaitForVisitor(std::chrono::milliseconds deadline = Patience()) const;
    // Lets it through.
    void Open();

private:
    int fd_ = -1;
    struct sigaction savedAction_ {};
};

} // namespace kvtest
