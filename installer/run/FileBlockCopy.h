#pragma once
// The installer's file copy: the data goes into a work file beside the target, which
// replaces the target by one rename only when everything was copied, so a copy that fails
// midway never leaves an existing file cut short.
#include <cstdint>
#include <string>

namespace installer {

class FileBlockCopy {
public:
    // Host paths. Negative starts mean 0; a negative length means to the end of the
    // source. What the target holds before targetStart stays (a shorter one is padded).
    // Regular files only: a pipe would block, a device would never end.
    static bool Copy(const std::string& source, const std::string& target, std::int64_t sourceStart,
                     std::int64_t length, std::int64_t targetStart, std::int64_t blockSize);
};

} // namespace installer
