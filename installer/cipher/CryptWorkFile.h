#pragma once
// The file a cipher run writes: made next to the target, so that finishing is one atomic
// rename over the target on the same file system. Until Commit succeeds nothing else is
// changed, and the half-written file is removed when the object goes away.
#include "platform/UniqueFd.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace installer {

class CryptWorkFile {
public:
    explicit CryptWorkFile(const std::string& target);
    ~CryptWorkFile();
    CryptWorkFile(const CryptWorkFile&) = delete;
    CryptWorkFile& operator=(const CryptWorkFile&) = delete;

    bool Ok() const { return fd_.Valid(); }
    bool Write(const void* data, std::size_t size);
    // Gives the file the mode bits, closes it and renames it over the target.
    bool Commit(mode_t mode);

private:
    std::string target_;
    std::string path_;
    platform::UniqueFd fd_;
};

} // namespace installer
