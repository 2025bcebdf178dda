// FileInstaller::CopyFileBlocks: the data goes into a temporary file beside the target,
// which replaces the target by one rename only when everything was copied, so a copy
// that fails midway never leaves an existing file cut short.
#include "installer/run/FileInstaller.h"
#include "platform/HostPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace installer {

namespace {

using platform::FolderOf;
using platform::NameOf;

constexpr std::int64_t kDefaultBlock = 1048576;
constexpr std::size_t kBufferLimit = 4u << 20;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Ok() const { return fd_ >= 0; }
    bool Close() {
        if (fd_ < 0)
            return true;
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

// Copies up to length bytes from in at from to out at to; stops early at the end of
// the source (eof set). Kernel-side copying first, plain reads and writes where the
// file systems do not allow it.
class DataMover {
public:
    DataMover(int in, int out, std::int64_t block = kDefaultBlock)
        : in_(in), out_(out), block_(static_cast<std::size_t>(std::clamp<std::int64_t>(
                                  block, 1, static_cast<std::int64_t>(kBufferLimit)))) {}

    bool Move(std::int64_t& from, std::int64_t& to, std::int64_t length, bool& eof) {
        while (length > 0 && !eof) {
            if (kernel_) {
                off_t inAt = static_cast<off_t>(from);
                off_t outAt = static_cast<off_t>(to);
                const ssize_t moved = ::copy_file_range(in_, &inAt, out_, &outAt,
                                                        static_cast<std::size_t>(length), 0);
                if (moved < 0) {
                    if (errno == EINTR)
                        continue;
                    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EPERM || errno == ETXTBSY) {
                        kernel_ = false;
                        continue;
                    }
                    return false;
                }
                if (moved == 0) {
                    eof = true;
                    break;
                }
                from += moved;
                to += moved;
                length -= moved;
                continue;
            }
            if (buffer_.empty())
                buffer_.resize(block_);
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer_.size())));
            const ssize_t got = ::pread(in_, buffer_.data(), want, static_cast<off_t>(from));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (got == 0) {
                eof = true;
                break;
            }
            if (!WriteAll(buffer_.data(), static_cast<std::size_t>(got), to))
                return false;
            from += got;
            to += got;
            length -= got;
        }
        return true;
    }

private:
    bool WriteAll(const char* data, std::size_t size, std::int64_t at) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t put = ::pwrite(out_, data + done, size - done,
                                         static_cast<off_t>(at) + static_cast<off_t>(done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += static_cast<std::size_t>(put);
        }
        return true;
    }

    int in_;
    int out_;
    std::size_t block_;
    bool kernel_ = true;
    std::vector<char> buffer_;
};

// A new, empty file beside target; its name is returned through name.
int MakeWorkFile(const std::string& target, mode_t mode, std::string& name) {
    const std::string stem = FolderOf(target) + "." + NameOf(target) + ".part";
    for (unsigned n = 0; n < 1000; ++n) {
        name = stem + std::to_string(n);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool FileInstaller::CopyFileBlocks(const std::string& source, const std::string& target,
                                   std::int64_t sourceStart, std::int64_t length,
                                   std::int64_t targetStart, std::int64_t blockSize) {
    if (sourceStart < 0)
        sourceStart = 0;
    if (targetStart < 0)
        targetStart = 0;
    if (blockSize < 1)
        blockSize = kDefaultBlock;

    // Regular files only: a pipe would block (O_NONBLOCK keeps the open itself from
    // waiting), a device would never end or fill the disk.
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat sourceInfo {};
    if (!in.Ok() || ::fstat(in.Get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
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
    Fd out(MakeWorkFile(target, newMode, workName));
    if (!out.Ok())
        return false;
    bool ok = true;
    if (targetExists)
        ok = ::fchmod(out.Get(), targetInfo.st_mode & 07777) == 0;

    std::int64_t to = 0;
    if (ok && targetStart > 0) {
        // What the target holds before targetStart stays; a shorter target is padded.
        if (targetExists) {
            Fd old(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
            bool oldEnd = false;
            std::int64_t from = 0;
            ok = old.Ok() && DataMover(old.Get(), out.Get()).Move(from, to, targetStart, oldEnd);
        }
        to = targetStart;
        ok = ok && ::ftruncate(out.Get(), static_cast<off_t>(targetStart)) == 0;
    }

    if (ok && length >= 1) {
        // One request for the whole range: the kernel copies it in pieces of its own
        // choosing far faster than in a call per block. Plain reads and writes, where
        // it has to be those, go a block at a time.
        ::posix_fadvise(in.Get(), static_cast<off_t>(sourceStart), static_cast<off_t>(length),
                        POSIX_FADV_SEQUENTIAL);
        DataMover mover(in.Get(), out.Get(), blockSize);
        std::int64_t from = sourceStart;
        bool eof = false;
        ok = mover.Move(from, to, length, eof);
    }

    ok = out.Close() && ok;
    if (ok)
        ok = ::rename(workName.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(workName.c_str());
    return ok;
}

} // namespace installer
