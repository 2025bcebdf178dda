#pragma once
#include <cstdint>
#include <string>

namespace platform {

class VolumeSpace {
public:
    // Bytes available to this user on the volume that holds the path (the path or its
    // nearest existing parent); -1 when it cannot be told.
    static std::int64_t FreeBytes(const std::string& path);
};

} // namespace platform
