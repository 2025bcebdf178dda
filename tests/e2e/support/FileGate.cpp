#include "FileGate.h"

#include <fcntl.h>
#include <unistd.h>

namespace kvtest {
namespace {
// The kernel tells the lease holder by SIGIO that someone waits; the gate asks itself.
void Ignore(int) {}
} // namespace

FileGate::FileGate(const std::string& path) {
    struct sigaction quiet {};
    quiet.sa_handler = Ignore; // a handler, not SIG_IGN: programs started later must not inherit it
    sigemptyset(&quiet.sa_mask);
    sigaction(SIGIO, &quiet, &savedAction_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileGate::~FileGate() {
    Open();
    sigaction(SIGIO, &savedAction_, nullptr);
}

bool FileGate::WaitForVisitor(std::chrono::milliseconds deadline) const {
    if (fd_ < 0)
        return false;
    // While a program waits, the lease reads as the kind it is being broken down to.
    return WaitUntil([this] { return ::fcntl(fd_, F_GETLEASE) != F_WRLCK; }, deadline);
}

void FileGate::Open() {
    if (fd_ < 0)
        return;
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::close(fd_);
    fd_ = -1;
}

} // namespace kvtest
