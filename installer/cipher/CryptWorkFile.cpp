#include "installer/cipher/CryptWorkFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace installer {

CryptWorkFile::CryptWorkFile(const std::string& target) : target_(target) {
    const auto slash = target.rfind('/');
    // "" for a file in the root folder, so the name below starts with "/".
    const std::string folder =
        slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    // Made exclusively and kept open, so no other process can slip in between. No O_TRUNC:
    // on ext4 a truncated file is flushed to disk at close, which would cost the whole
    // write-back time on every run.
    for (unsigned n = 1; n <= 1000; ++n) {
        const std::string name = folder + "/.crypt_" + std::to_string(n) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = platform::UniqueFd(fd);
            path_ = name;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

CryptWorkFile::~CryptWorkFile() {
    fd_.Reset();
    if (!path_.empty())
        ::unlink(path_.c_str());
}

bool CryptWorkFile::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_.Get(), bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CryptWorkFile::Commit(mode_t mode) {
    if (!fd_.Valid() || ::fchmod(fd_.Get(), mode) != 0 || !fd_.Close())
        return false;
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        return false;
    path_.clear();
    return true;
}

} // namespace installer
