#pragma once
// The per-archive key table: 256 random bytes, stored in the header masked with the
// password stream, together with their byte sum, which is how a password is tested.
#include <array>
#include <cstdint>
#include <string>

class KeyTable {
public:
    using Bytes = std::array<std::uint8_t, 256>;

    // A fresh table from the system's strong random source.
    static KeyTable Make();
    static KeyTable FromBytes(const Bytes& bytes);

    const Bytes& bytes() const { return bytes_; }
    std::int32_t Checksum() const;

    // table[i] XOR stream[i mod L]; stream is the password's UTF-16 low bytes. Masking
    // and unmasking are the same operation. An empty stream leaves the table as it is.
    static Bytes Mask(const Bytes& table, const std::string& stream);

    // The stored length must equal the stream's length and the unmasked sum the
    // stored checksum.
    static bool TestPassword(const Bytes& masked, std::int32_t checksum, std::int32_t storedLength,
                             const std::string& stream);

private:
    Bytes bytes_{};
};
