/*
 * Implements the table XOR cipher. Run walks a buffer once, XORing byte k with table[(k + 1) &
 * 0xFF]. The constructor precomputes that same keystream for one chunk, so ApplyChunks can restart
 * it at every chunk boundary.
 */
#include "ArchiveCipher.h"

#include <algorithm>
#include <cstring>

namespace {

void XorInto(std::uint8_t* data, const std::uint8_t* key, std::size_t size) {
    std::size_t i = 0;
    // Works eight bytes at a time by copying them into 64-bit words with memcpy, which avoids any
    // alignment requirement; the tail loop finishes the last 0 to 7 bytes.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, data + i, 8);
        std::memcpy(&b, key + i, 8);
        a ^= b;
        std::memcpy(data + i, &a, 8);
    }
    for (; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(data[i] ^ key[i]);
    }
}

} // namespace

ArchiveCipher::ArchiveCipher(const KeyTable::Bytes& table, std::int32_t chunkSize)
    : table_(table), stream_(static_cast<std::size_t>(std::max(chunkSize, 1))) {
    for (std::size_t k = 0; k < stream_.size(); ++k) {
        stream_[k] = table_[(k + 1) & 0xFFu];
    }
}

void ArchiveCipher::Run(const KeyTable::Bytes& table, std::uint8_t* data, std::size_t size) {
    std::size_t counter = 0;
    for (std::size_t k = 0; k < size; ++k) {
        // The counter wraps after 255, so byte 255 uses table[0] and byte 256 starts over at
        // table[1].
        counter = (counter + 1) & 0xFFu;
        data[k] = static_cast<std::uint8_t>(data[k] ^ table[counter]);
    }
}

void ArchiveCipher::Run(std::string& bytes) const {
    Run(table_, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

void ArchiveCipher::ApplyChunks(std::uint8_t* data, std::size_t size) const {
    const std::size_t chunk = stream_.size();
    for (std::size_t off = 0; off < size; off += chunk) {
        XorInto(data + off, stream_.data(), std::min(chunk, size - off));
    }
}
