/*
 * XORs data with a precomputed kChunk-byte key stream, which repeats the key bytes from the start
 * of every kBlock.
 */
#include "CryptKeyStream.h"

#include <cstdint>
#include <cstring>

CryptKeyStream::CryptKeyStream(const std::string& keyBytes) : stream_(kChunk) {
    const std::size_t length = keyBytes.size();
    // Byte i takes key[(i % kBlock) % length], so positions i and i+kBlock always hold the same
    // byte.
    for (std::size_t i = 0; i < kChunk; ++i)
        stream_[i] = static_cast<unsigned char>(keyBytes[(i % kBlock) % length]);
}

// Every call starts at stream byte 0, so data[i] pairs with stream byte i; size stays within
// kChunk.
void CryptKeyStream::Apply(unsigned char* data, std::size_t size) const {
    const unsigned char* key = stream_.data();
    std::size_t i = 0;
    // memcpy keeps the word loads legal at any alignment; compilers make them plain loads.
    for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, data + i, sizeof a);
        std::memcpy(&b, key + i, sizeof b);
        a ^= b;
        std::memcpy(data + i, &a, sizeof a);
    }
    for (; i < size; ++i)
        data[i] = static_cast<unsigned char>(data[i] ^ key[i]);
}
