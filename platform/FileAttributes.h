#pragma once
// Windows-style attribute bits on POSIX files: read-only from the write permission,
// hidden from a leading dot, directory from the file type.
#include <cstdint>
#include <string>

namespace platform {

class FileAttributes {
public:
    static constexpr std::int32_t ReadOnly = 1;
    static constexpr std::int32_t Hidden = 2;
    static constexpr std::int32_t System = 4;
    static constexpr std::int32_t Directory = 16;
    static constexpr std::int32_t Archive = 32;
    static constexpr std::int32_t Normal = 128;

    // -1 when the path does not exist.
    static std::int32_t Get(const std::string& path);
    // Only the read-only bit can change anything here (the write permission bits).
    static bool Set(const std::string& path, std::int32_t attributes);
    // The same on an open file.
    static bool SetOn(int fd, std::int32_t attributes);
};

} // namespace platform
