#include "installer/cabinet/CabinetSystem.h"
#include "platform/FdRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace installer {
namespace {

// Cabinets are read through a buffer of this size: the library asks for block headers,
// file entries and names a few bytes at a time.
constexpr std::size_t kReadBuffer = 1u << 20;

// Handed to libmspack as its opaque file type. A cabinet opened for reading has a
// buffer: start is the offset of its first byte in the file, used how much it holds,
// at the next byte to hand out; the descriptor stands at start + used.
struct SysFile {
    int fd;
    char* buffer; // null: unbuffered (the files written)
    off_t start;
    std::size_t used;
    std::size_t at;
};

SysFile* Of(mspack_file* file) {
    return reinterpret_cast<SysFile*>(file);
}

// Every system handed out is one of these; the plain one lends nothing.
struct Lending : mspack_system {
    int lentFd = -1;
    std::string lentName;
};

// A duplicate of the descriptor lent for name, or -1 when none is.
int TakeLent(mspack_system* self, const char* filename) {
    const Lending& lending = *static_cast<Lending*>(self);
    if (lending.lentFd < 0 || lending.lentName != filename)
        return -1;
    return ::fcntl(lending.lentFd, F_DUPFD_CLOEXEC, 0);
}

mspack_file* Open(mspack_system* self, const char* filename, int mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case MSPACK_SYS_OPEN_READ:
        flags |= O_RDONLY;
        break;
    case MSPACK_SYS_OPEN_WRITE:
        // Targets are fresh names of the caller's own; a link there is never followed.
        // No O_TRUNC: the name was just made empty, and truncating it anyway makes ext4
        // push the whole file to disk when it is closed (one write-out per file).
        flags |= O_WRONLY | O_CREAT | O_NOFOLLOW;
        break;
    case MSPACK_SYS_OPEN_UPDATE:
        flags |= O_RDWR | O_NOFOLLOW;
        break;
    case MSPACK_SYS_OPEN_APPEND:
        flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
        break;
    default:
        return nullptr;
    }
    if (filename == nullptr)
        return nullptr;
    auto* file = static_cast<SysFile*>(std::malloc(sizeof(SysFile)));
    if (file == nullptr)
        return nullptr;
    *file = SysFile{-1, nullptr, 0, 0, 0};
    if (mode == MSPACK_SYS_OPEN_READ) {
        file->buffer = static_cast<char*>(std::malloc(kReadBuffer));
        if (file->buffer == nullptr) {
            std::free(file);
            return nullptr;
        }
    }
    if (mode == MSPACK_SYS_OPEN_WRITE && static_cast<Lending*>(self)->lentFd >= 0) {
        // Only the lent file is written: a name that is not lent is not opened at all.
        file->fd = TakeLent(self, filename);
    } else {
        do {
            file->fd = ::open(filename, flags, 0666);
        } while (file->fd < 0 && errno == EINTR);
    }
    struct stat st {};
    if (file->fd >= 0 && mode == MSPACK_SYS_OPEN_WRITE &&
        (::fstat(file->fd, &st) != 0 || (st.st_size != 0 && ::ftruncate(file->fd, 0) != 0))) {
        ::close(file->fd);
        file->fd = -1;
    }
    if (file->fd < 0) {
        std::free(file->buffer);
        std::free(file);
        return nullptr;
    }
    return reinterpret_cast<mspack_file*>(file);
}

void Close(mspack_file* file) {
    if (file == nullptr)
        return;
    ::close(Of(file)->fd);
    std::free(Of(file)->buffer);
    std::free(file);
}

int Read(mspack_file* file, void* buffer, int bytes) {
    if (file == nullptr || bytes < 0)
        return -1;
    SysFile& f = *Of(file);
    auto* out = static_cast<char*>(buffer);
    const auto want = static_cast<std::size_t>(bytes);
    if (f.buffer == nullptr) {
        const ssize_t n = platform::ReadFull(f.fd, out, want);
        return n < 0 ? -1 : static_cast<int>(n);
    }
    std::size_t done = 0;
    while (done < want) {
        if (f.at < f.used) {
            const std::size_t take = std::min(want - done, f.used - f.at);
            std::memcpy(out + done, f.buffer + f.at, take);
            f.at += take;
            done += take;
            continue;
        }
        f.start += static_cast<off_t>(f.used);
        f.used = 0;
        f.at = 0;
        if (want - done >= kReadBuffer) {
            // A large request goes straight to the caller's memory.
            const ssize_t n = platform::ReadFull(f.fd, out + done, want - done);
            if (n < 0)
                return -1;
            f.start += static_cast<off_t>(n);
            done += static_cast<std::size_t>(n);
            break;
        }
        const ssize_t n = platform::ReadFull(f.fd, f.buffer, kReadBuffer);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        f.used = static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

int Write(mspack_file* file, void* buffer, int bytes) {
    if (file == nullptr || bytes < 0 || Of(file)->buffer != nullptr)
        return -1;
    const auto* in = static_cast<const char*>(buffer);
    int done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(Of(file)->fd, in + done, static_cast<std::size_t>(bytes - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<int>(n);
    }
    return done;
}

int Seek(mspack_file* file, off_t offset, int mode) {
    if (file == nullptr)
        return -1;
    SysFile& f = *Of(file);
    int whence = SEEK_SET;
    if (mode == MSPACK_SYS_SEEK_CUR)
        whence = SEEK_CUR;
    else if (mode == MSPACK_SYS_SEEK_END)
        whence = SEEK_END;
    else if (mode != MSPACK_SYS_SEEK_START)
        return -1;
    if (f.buffer == nullptr)
        return ::lseek(f.fd, offset, whence) < 0 ? -1 : 0;

    off_t target = offset;
    if (whence == SEEK_CUR) {
        target = f.start + static_cast<off_t>(f.at) + offset;
    } else if (whence == SEEK_END) {
        struct stat st {};
        if (::fstat(f.fd, &st) != 0)
            return -1;
        target = st.st_size + offset;
    }
    if (target < 0)
        return -1;
    // A place inside what the buffer holds needs no system call.
    if (target >= f.start && target <= f.start + static_cast<off_t>(f.used)) {
        f.at = static_cast<std::size_t>(target - f.start);
        return 0;
    }
    if (::lseek(f.fd, target, SEEK_SET) < 0)
        return -1;
    f.start = target;
    f.used = 0;
    f.at = 0;
    return 0;
}

off_t Tell(mspack_file* file) {
    if (file == nullptr)
        return -1;
    const SysFile& f = *Of(file);
    if (f.buffer == nullptr)
        return ::lseek(f.fd, 0, SEEK_CUR);
    return f.start + static_cast<off_t>(f.at);
}

// The library's complaints about damaged cabinets become results, never output.
void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}
void Free(void* pointer) {
    std::free(pointer);
}
void Copy(void* source, void* destination, size_t bytes) {
    std::memmove(destination, source, bytes);
}

Lending MakeLending() {
    Lending lending;
    static_cast<mspack_system&>(lending) = {Open,    Close, Read, Write, Seek,   Tell,
                                            Message, Alloc, Free, Copy,  nullptr};
    return lending;
}

Lending g_system = MakeLending();

} // namespace

mspack_system* System() {
    return &g_system;
}

struct LendingSystem::Parts {
    Lending system = MakeLending();
};

LendingSystem::LendingSystem() : parts_(std::make_unique<Parts>()) {}

LendingSystem::~LendingSystem() = default;

mspack_system* LendingSystem::Get() {
    return &parts_->system;
}

void LendingSystem::Lend(int fd, const std::string& name) {
    parts_->system.lentFd = fd;
    parts_->system.lentName = fd >= 0 ? name : std::string();
}

Decompressor MakeDecompressor(mspack_system* system) {
    int selftest = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK || system == nullptr)
        return Decompressor();
    return Decompressor(mspack_create_cab_decompressor(system));
}

CabinetHandle::CabinetHandle(CabinetHandle&& other) noexcept
    : decompressor_(std::exchange(other.decompressor_, nullptr)),
      cabinet_(std::exchange(other.cabinet_, nullptr)) {}

CabinetHandle& CabinetHandle::operator=(CabinetHandle&& other) noexcept {
    if (this != &other) {
        Reset();
        decompressor_ = std::exchange(other.decompressor_, nullptr);
        cabinet_ = std::exchange(other.cabinet_, nullptr);
    }
    return *this;
}

mscabd_cabinet* CabinetHandle::Release() {
    decompressor_ = nullptr;
    return std::exchange(cabinet_, nullptr);
}

void CabinetHandle::Reset() {
    if (cabinet_ != nullptr && decompressor_ != nullptr)
        decompressor_->close(decompressor_, cabinet_);
    cabinet_ = nullptr;
    decompressor_ = nullptr;
}

} // namespace installer
