/*
 * Builds a replacement for a target file in a uniquely named temporary file in the same folder.
 * Commit sets its mode, closes it and renames it over the target. Until Commit succeeds, the
 * destructor closes and deletes the temporary file.
 */
#include "CryptWorkFile.h"

#include "TempNames.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

CryptWorkFile::CryptWorkFile(const std::string& target) : target_(target) {
    const auto slash = target.rfind('/');
    // A bare name uses "." and "/x" uses "/", keeping the temporary file beside the target so the
    // rename stays within one file system.
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    path_ = platform::TempNames::Unique(folder, ".crypt_", ".tmp", true, 1);
    if (path_.empty())
        return;
    // Without O_CREAT, this open succeeds only if the named file already exists. A failed open
    // leaves fd_ invalid, and Commit then returns false.
    fd_ = CryptFd(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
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
    // Clearing the path stops the destructor from unlinking the file just renamed into place.
    path_.clear();
    return true;
}
