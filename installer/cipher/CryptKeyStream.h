#pragma once
// The body cipher: the key restarts every 32 769 bytes. One chunk of whole blocks of the
// repeating key is laid out once, so ciphering a chunk is a plain XOR a word at a time.
#include <cstddef>
#include <string>
#include <vector>

namespace installer {

class CryptKeyStream {
public:
    static constexpr std::size_t kBlock = 32769;
    // Four blocks (128 KiB) per read and write: the chunk being ciphered and its key
    // stream stay in the processor's cache, which larger chunks measurably lose.
    static constexpr std::size_t kChunk = 4 * kBlock;

    // keyBytes: one byte per key character, not empty.
    explicit CryptKeyStream(const std::string& keyBytes);

    // XORs data[0..size) in place; data must start at a block boundary of the body and
    // size be at most kChunk.
    void Apply(unsigned char* data, std::size_t size) const;

private:
    std::vector<unsigned char> stream_;
};

} // namespace installer
