/*
 * Makes, masks and checks the per-archive key table. A password passes when the stored table,
 * unmasked with its stream, gives back the stored byte sum.
 */
#include "KeyTable.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

KeyTable KeyTable::Make() {
    KeyTable t;
    std::size_t got = 0;
    while (got < t.bytes_.size()) {
        // getrandom may return fewer bytes than asked or be interrupted, so the loop continues
        // from got until the table is full or a hard error occurs.
        const ssize_t n = getrandom(t.bytes_.data() + got, t.bytes_.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < t.bytes_.size()) {
        // After a hard error every byte is drawn again from std::random_device, not only the
        // missing ones.
        std::random_device rd;
        for (auto& b : t.bytes_) {
            b = static_cast<std::uint8_t>(rd() & 0xFFu);
        }
    }
    return t;
}

KeyTable KeyTable::FromBytes(const Bytes& bytes) {
    KeyTable t;
    t.bytes_ = bytes;
    return t;
}

std::int32_t KeyTable::Checksum() const {
    std::int32_t sum = 0;
    for (auto b : bytes_) {
        // At most 256 × 255 = 65280, so the int32 sum cannot overflow.
        sum += b;
    }
    return sum;
}

KeyTable::Bytes KeyTable::Mask(const Bytes& table, const std::string& stream) {
    Bytes out = table;
    if (stream.empty()) {
        return out;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(out[i] ^
                                           static_cast<std::uint8_t>(stream[i % stream.size()]));
    }
    return out;
}

bool KeyTable::TestPassword(const Bytes& masked, std::int32_t checksum, std::int32_t storedLength,
                            const std::string& stream) {
    // Worked: the stream "ab" passes only with a stored length of 2, and an empty stream never
    // passes.
    if (stream.empty() || storedLength < 0 ||
        static_cast<std::size_t>(storedLength) != stream.size()) {
        return false;
    }
    return FromBytes(Mask(masked, stream)).Checksum() == checksum;
}
