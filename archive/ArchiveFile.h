#pragma once
// An owned file descriptor with positional reads and writes that never fail halfway
// silently: ReadAt returns what it could read, WriteAt all or nothing reported.
#include <cstddef>
#include <cstdint>
#include <string>

class ArchiveFile {
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteOrRead, CreateTruncate, CreateExclusive };

    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ArchiveFile(ArchiveFile&& other) noexcept;
    ArchiveFile& operator=(ArchiveFile&& other) noexcept;

    bool Open(const std::string& path, Mode mode);
    // The same for a name inside an open folder (a path relative to it).
    bool OpenAt(int folderFd, const std::string& name, Mode mode);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool Writable() const { return writable_; }
    int Fd() const { return fd_; }

    // Bytes read (fewer at end of file); -1 on error.
    std::int64_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) const;
    bool ReadExact(void* buffer, std::size_t size, std::int64_t offset) const;
    bool WriteAt(const void* buffer, std::size_t size, std::int64_t offset);
    std::int64_t Size() const; // -1 on error
    bool Truncate(std::int64_t length);
    // The errno value of the last failed read or write (0 when none failed).
    int LastError() const { return lastError_; }
    // An exclusive advisory lock (flock) for as long as this descriptor is open, so that
    // two engines, in one process or two, never write one archive at once. False when
    // another holder has it.
    bool TryLock();

private:
    int fd_ = -1;
    bool writable_ = false;
    mutable int lastError_ = 0;
};
