#pragma once
// libmspack's view of the file system (plain descriptors, no messages on stderr) and the
// owners of its decompressor and of an opened cabinet set.
#include <mspack.h>

#include <memory>
#include <string>

namespace installer {

// One system for every decompressor: it holds no state of its own.
mspack_system* System();

// A system of its own for one decompressor, through which the file that extract() writes
// is a descriptor the caller opened itself (below a folder, without following links):
// libmspack then never resolves a path to write to. Everything else as System().
class LendingSystem {
public:
    LendingSystem();
    ~LendingSystem();
    LendingSystem(const LendingSystem&) = delete;
    LendingSystem& operator=(const LendingSystem&) = delete;

    mspack_system* Get();
    // The next open for writing of name gets a duplicate of fd; -1 lends nothing. The
    // caller keeps fd open for as long as it is lent.
    void Lend(int fd, const std::string& name);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

struct DecompressorFree {
    void operator()(mscab_decompressor* d) const { mspack_destroy_cab_decompressor(d); }
};
using Decompressor = std::unique_ptr<mscab_decompressor, DecompressorFree>;

// Null when the library refuses the system (wrong off_t size) or memory runs out.
Decompressor MakeDecompressor(mspack_system* system = System());

// Owns a cabinet or, once others have been appended to it, the whole set: libmspack frees
// every appended cabinet with the first, so only one handle of a set may own anything.
class CabinetHandle {
public:
    CabinetHandle() = default;
    CabinetHandle(mscab_decompressor* decompressor, mscabd_cabinet* cabinet)
        : decompressor_(decompressor), cabinet_(cabinet) {}
    ~CabinetHandle() { Reset(); }
    CabinetHandle(const CabinetHandle&) = delete;
    CabinetHandle& operator=(const CabinetHandle&) = delete;
    CabinetHandle(CabinetHandle&& other) noexcept;
    CabinetHandle& operator=(CabinetHandle&& other) noexcept;

    mscabd_cabinet* Get() const { return cabinet_; }
    explicit operator bool() const { return cabinet_ != nullptr; }
    // Gives up ownership (after the cabinet joined a set owned by another handle).
    mscabd_cabinet* Release();
    void Reset();

private:
    mscab_decompressor* decompressor_ = nullptr;
    mscabd_cabinet* cabinet_ = nullptr;
};

} // namespace installer
