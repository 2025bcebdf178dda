#pragma once
// The fixed 404-byte archive header: magic, chunk size, comment, key checksum, masked
// key table and password length. Header fields are stored in plain.
#include "KeyTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ArchiveHeader {
public:
    static constexpr std::size_t Size = 404;
    static constexpr std::size_t CommentField = 128;
    static constexpr std::int64_t CommentOffset = 8;
    static constexpr std::int32_t DefaultChunk = 32768;
    static constexpr const char* Magic = "TVA1";

    std::int32_t chunkSize = DefaultChunk; // checked value
    std::string comment;                   // single-byte text, at most 128 bytes
    std::int32_t checksum = 0;
    KeyTable::Bytes maskedTable{};
    std::int32_t passwordLength = 0;

    // 512 <= size < 2048001, else the default.
    static std::int32_t CheckChunk(std::int32_t size);

    std::string Serialize() const;
    // The comment length and field as stored at offset 8 (132 bytes).
    static std::string CommentBytes(const std::string& comment);
    // False when the bytes are shorter than the header or the magic differs.
    static bool Parse(const std::string& bytes, ArchiveHeader& out);
    static bool HasMagic(const std::string& bytes);
};
