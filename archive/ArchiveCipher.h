#pragma once
// The cipher: every run XORs byte k (0-based) with table[(k + 1) mod 256]. File data is
// enciphered in runs of one chunk each, so the keystream of a chunk is the same for
// every chunk; it is computed once per chunk size and applied a machine word at a time.
#include "KeyTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ArchiveCipher {
public:
    ArchiveCipher() = default;
    ArchiveCipher(const KeyTable::Bytes& table, std::int32_t chunkSize);

    std::int32_t ChunkSize() const { return static_cast<std::int32_t>(stream_.size()); }
    const KeyTable::Bytes& Table() const { return table_; }

    // One run over a whole text (a stored path or name).
    void Run(std::string& bytes) const;
    static void Run(const KeyTable::Bytes& table, std::uint8_t* data, std::size_t size);

    // Data that starts at a chunk boundary: each chunk of the buffer is one run.
    void ApplyChunks(std::uint8_t* data, std::size_t size) const;

private:
    KeyTable::Bytes table_{};
    std::vector<std::uint8_t> stream_;
};
