/*
 * Gives libmspack an mspack_system table backed by POSIX file descriptors, and owns the
 * decompressors and cabinets it makes. Every mspack_file handed to the library is a malloc'd
 * SysFile holding one descriptor: Open creates it, Close frees it, and Read, Write, Seek and Tell
 * act on that descriptor, retrying calls cut short by EINTR. MakeDecompressor runs the library's
 * self-test before creating a decompressor over this table. CabinetHandle keeps a cabinet together
 * with the decompressor that opened it, so Reset can close it through that decompressor; moves
 * carry both pointers and leave the source empty.
 */
#include "CabinetSystem.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace cabinet {
namespace {

// Handed to libmspack as its opaque file type.
struct SysFile {
    int fd;
};

// Valid only for pointers made by Open below, which are SysFile objects cast to the library's
// opaque type.
int FdOf(mspack_file* file) {
    return reinterpret_cast<SysFile*>(file)->fd;
}

mspack_file* Open(mspack_system*, const char* filename, int mode) {
    // O_CLOEXEC on every mode keeps the descriptor out of any process started later.
    int flags = O_CLOEXEC;
    switch (mode) {
    case MSPACK_SYS_OPEN_READ:
        flags |= O_RDONLY;
        break;
    case MSPACK_SYS_OPEN_WRITE:
        // Targets are fresh names of the caller's own; a link there is never followed.
        flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    // Update opens only a file that already exists, with no O_CREAT and no truncation.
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
    int fd = -1;
    do {
        // The 0644 mode matters only when O_CREAT creates the file. An interrupted open is
        // retried.
        fd = ::open(filename, flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    auto* file = static_cast<SysFile*>(std::malloc(sizeof(SysFile)));
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    file->fd = fd;
    return reinterpret_cast<mspack_file*>(file);
}

void Close(mspack_file* file) {
    if (file == nullptr)
        return;
    ::close(FdOf(file));
    std::free(file);
}

// Loops until all bytes arrive or end of file. It returns the count read so far, so 100 bytes
// asked with 40 left gives 40. An error or a negative count gives -1.
int Read(mspack_file* file, void* buffer, int bytes) {
    if (file == nullptr || bytes < 0)
        return -1;
    auto* out = static_cast<char*>(buffer);
    int done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(FdOf(file), out + done, static_cast<std::size_t>(bytes - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

// Returns bytes only after writing all of them, and -1 on any error other than EINTR.
int Write(mspack_file* file, void* buffer, int bytes) {
    if (file == nullptr || bytes < 0)
        return -1;
    const auto* in = static_cast<const char*>(buffer);
    int done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(FdOf(file), in + done, static_cast<std::size_t>(bytes - done));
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
    // An unknown mode returns -1 before lseek is called.
    int whence = SEEK_SET;
    if (mode == MSPACK_SYS_SEEK_CUR)
        whence = SEEK_CUR;
    else if (mode == MSPACK_SYS_SEEK_END)
        whence = SEEK_END;
    else if (mode != MSPACK_SYS_SEEK_START)
        return -1;
    // Returns 0 on success rather than the new offset; Tell reports the position.
    return ::lseek(FdOf(file), offset, whence) < 0 ? -1 : 0;
}

off_t Tell(mspack_file* file) {
    return file == nullptr ? -1 : ::lseek(FdOf(file), 0, SEEK_CUR);
}

// The library's complaints about damaged cabinets become results, never output.
void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}
void Free(void* pointer) {
    std::free(pointer);
}
// The arguments come source first, the reverse of memmove's order. memmove also allows the ranges
// to overlap.
void Copy(void* source, void* destination, size_t bytes) {
    std::memmove(destination, source, bytes);
}

mspack_system g_system = {Open,    Close, Read, Write, Seek,   Tell,
                          Message, Alloc, Free, Copy,  nullptr};

} // namespace

mspack_system* System() {
    return &g_system;
}

Decompressor MakeDecompressor() {
    int selftest = MSPACK_ERR_OK;
    // If the self-test fails, an empty Decompressor is returned and no decompressor is created.
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK)
        return Decompressor();
    return Decompressor(mspack_create_cab_decompressor(System()));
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

// Hands the cabinet back unclosed and clears both pointers, so a later Reset does nothing.
mscabd_cabinet* CabinetHandle::Release() {
    decompressor_ = nullptr;
    return std::exchange(cabinet_, nullptr);
}

// Closes only when both pointers are set. Either way both end null, so a second Reset does
// nothing.
void CabinetHandle::Reset() {
    if (cabinet_ != nullptr && decompressor_ != nullptr)
        decompressor_->close(decompressor_, cabinet_);
    cabinet_ = nullptr;
    decompressor_ = nullptr;
}

} // namespace cabinet
