#pragma once
// One entry of a strong archive as listed: what its sealed records say, and where its
// bytes lie in the file.
#include <cstdint>
#include <string>

struct StrongEntry {
    std::uint64_t id = 0;   // unique in its archive, rising in file order, never reused
    std::string path;       // folder inside the archive, '\'-separated, UTF-8, may be empty
    std::string name;       // UTF-8, never empty
    std::uint64_t size = 0; // bytes of the file
    std::uint32_t attributes = 0;
    std::int64_t modifiedSeconds = 0; // Unix time (UTC)
    std::uint32_t modifiedNanoseconds = 0;

    std::uint64_t offset = 0; // first byte of the entry in the archive file
    std::uint64_t length = 0; // bytes of the entry in the file: head, info and chunks

    // path and name joined by '\' (the name alone without a path), for messages.
    std::string StoredName() const { return path.empty() ? name : path + "\\" + name; }
};
