#include "installer/run/FileBlockCopy.h"

#include "platform/HostPath.h"
#include "platform/PlainCopy.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace installer {

namespace {

using platform::PlainCopy;
using platform::UniqueFd;

// A new, empty file beside target; its name is returned through name.
UniqueFd MakeWorkFile(const std::string& target, mode_t mode, std::string& name) {
    const std::string stem = platform::FolderOf(target) + "." + platform::NameOf(target) + ".part";
    for (unsigned n = 0; n < 1000; ++n) {
        name = stem + std::to_string(n);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return UniqueFd(fd);
    }
    return UniqueFd();
}

// Up to length bytes; a source that ends early is copied as far as it goes.
bool CopyUpTo(int in, std::int64_t from, int out, std::int64_t to, std::int64_t length,
              std::size_t block = PlainCopy::kDefaultBlock) {
    return PlainCopy::Copy(in, from, out, to, length, block) != PlainCopy::Outcome::Failed;
}

} // namespace

bool FileBlockCopy::Copy(const std::string& source, const std::string& target,
                         std::int64_t sourceStart, std::int64_t length, std::int64_t targetStart,
                         std::int64_t blockSize) {
    if (sourceStart < 0)
        sourceStart = 0;
    if (targetStart < 0)
        targetStart = 0;
    if (blockSize < 1)
        blockSize = static_cast<std::int64_t>(PlainCopy::kDefaultBlock);

    // O_NONBLOCK keeps the open itself from waiting on a pipe.
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat sourceInfo {};
    if (!in.Valid() || ::fstat(in.Get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return false;
    if (length < 0)
        length =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(sourceInfo.st_size) - sourceStart);

    // An existing target keeps its permissions and must be writable, as when it is
    // written in place; a new one is an ordinary file, executable when the source is.
    struct stat targetInfo {};
    const bool targetExists = ::stat(target.c_str(), &targetInfo) == 0;
    if (targetExists && (S_ISDIR(targetInfo.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return false;
    const mode_t newMode = (sourceInfo.st_mode & S_IXUSR) != 0 ? 0777 : 0666;

    std::string workName;
    UniqueFd out(MakeWorkFile(target, newMode, workName));
    if (!out.Valid())
        return false;
    bool ok = true;
    if (targetExists)
        ok = ::fchmod(out.Get(), targetInfo.st_mode & 07777) == 0;

    if (ok && targetStart > 0) {
        if (targetExists) {
            UniqueFd old(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
            ok = old.Valid() && CopyUpTo(old.Get(), 0, out.Get(), 0, targetStart);
        }
        ok = ok && ::ftruncate(out.Get(), static_cast<off_t>(targetStart)) == 0;
    }

    if (ok && length >= 1) {
        ::posix_fadvise(in.Get(), static_cast<off_t>(sourceStart), static_cast<off_t>(length),
                        POSIX_FADV_SEQUENTIAL);
        ok = CopyUpTo(in.Get(), sourceStart, out.Get(), targetStart, length,
                      static_cast<std::size_t>(std::min<std::int64_t>(
                          blockSize, static_cast<std::int64_t>(PlainCopy::kBlockLimit))));
    }

    ok = out.Close() && ok;
    if (ok)
        ok = ::rename(workName.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(workName.c_str());
    return ok;
}

} // namespace installer
