#pragma once
// Where an entry's data comes from when it is added and where it goes when it is
// extracted: sequential streams, so that a file, a pipe or another archive's entry can
// feed or take them. The descriptor versions read and write at explicit positions.
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

class StrongSource {
public:
    virtual ~StrongSource() = default;
    // Reads up to size bytes, fewer only at the end of the data; -1 on an error (errno
    // says which).
    virtual std::int64_t Read(unsigned char* data, std::size_t size) = 0;
    // The same into several places in turn (one batch of chunks); a source that can
    // read them in one go does so.
    virtual std::int64_t ReadParts(const iovec* parts, int count);
};

class StrongSink {
public:
    virtual ~StrongSink() = default;
    // Writes all the parts in order, or returns false (errno says why).
    virtual bool Write(const iovec* parts, int count) = 0;
};

class FdSource final : public StrongSource {
public:
    explicit FdSource(int fd, std::int64_t offset = 0) : fd_(fd), offset_(offset) {}
    std::int64_t Read(unsigned char* data, std::size_t size) override;
    std::int64_t ReadParts(const iovec* parts, int count) override;

private:
    int fd_;
    std::int64_t offset_;
};

class FdSink final : public StrongSink {
public:
    explicit FdSink(int fd, std::int64_t offset = 0) : fd_(fd), offset_(offset) {}
    bool Write(const iovec* parts, int count) override;
    std::int64_t Written() const { return offset_; }

private:
    int fd_;
    std::int64_t offset_;
};
