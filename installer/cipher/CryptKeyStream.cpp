#include "installer/cipher/CryptKeyStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace installer {

CryptKeyStream::CryptKeyStream(const std::string& keyBytes) : stream_(kChunk) {
    // One block of the repeating key, then copies of it.
    const std::size_t length = keyBytes.size();
    for (std::size_t i = 0; i < kBlock; i += length)
        std::memcpy(stream_.data() + i, keyBytes.data(), std::min(length, kBlock - i));
    for (std::size_t i = kBlock; i < kChunk; i += kBlock)
        std::memcpy(stream_.data() + i, stream_.data(), kBlock);
}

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

} // namespace installer
