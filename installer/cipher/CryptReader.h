#pragma once
// Reads a file and ciphers it on a thread of its own, a few chunks ahead of the caller,
// so reading and ciphering overlap with the caller's writing. Memory is a fixed few
// chunks, whatever the file's size. Without a thread it works the same, one chunk at a
// time on the caller's thread.
#include "installer/cipher/CryptKeyStream.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace installer {

class CryptReader {
public:
    // Reads fd from its current position; every chunk starts at a block boundary.
    CryptReader(int fd, const CryptKeyStream& stream);
    ~CryptReader();
    CryptReader(const CryptReader&) = delete;
    CryptReader& operator=(const CryptReader&) = delete;

    // The next ciphered chunk; size is below CryptKeyStream::kChunk only for the last one
    // (0 when the file ended on a chunk boundary). False on a read error. Every chunk
    // must be given back with Release before the next call.
    bool Next(const unsigned char*& data, std::size_t& size);
    void Release();

private:
    static constexpr std::size_t kSlots = 4;
    struct Slot {
        std::vector<unsigned char> bytes;
        std::size_t size = 0;
        bool failed = false;
    };
    void Fill(Slot& slot) const;
    void Run();
    void Produce();

    int fd_;
    const CryptKeyStream& stream_;
    std::array<Slot, kSlots> slots_;
    std::size_t head_ = 0;
    std::size_t filled_ = 0;
    bool stop_ = false;
    bool finished_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

} // namespace installer
