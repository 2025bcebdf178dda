/*
 * Reads and writes fixed-width integers and doubles as little-endian bytes, whatever the host's
 * byte order. The getters build a value from the lowest-addressed byte up, and the putters append
 * bytes to a string, lowest first. Signed values pass through their unsigned twin, so the
 * two's-complement bit pattern is kept.
 */
#pragma once
// Little-endian field access for the archive format.
#include <cstdint>
#include <cstring>
#include <string>

namespace le {

// Example: bytes 01 02 00 00 give 0x00000201, which is 513; bytes FF FF FF FF give -1.
inline std::int32_t GetI32(const unsigned char* p) {
    const std::uint32_t v =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

inline std::int16_t GetI16(const unsigned char* p) {
    const auto v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    return static_cast<std::int16_t>(v);
}

inline double GetF64(const unsigned char* p) {
    std::uint64_t v = 0;
    // The loop starts at byte 7 so that byte 0 ends up lowest; memcpy then takes the 64 bits as
    // the host's double.
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    double d = 0;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

inline void PutI32(std::string& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
}

inline void PutI16(std::string& out, std::int16_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    out += static_cast<char>(v & 0xFFu);
    out += static_cast<char>((v >> 8) & 0xFFu);
}

inline void PutF64(std::string& out, double value) {
    std::uint64_t v = 0;
    std::memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
}

} // namespace le
