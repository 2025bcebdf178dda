/*
 * Converts UTF-8 text to single-byte Windows-1252, and to the low byte of each UTF-16 unit. Both
 * use a strict decoder that rejects overlong forms, surrogates, values above U+10FFFF and
 * truncated sequences. Encode gives up on the first bad or unmappable character, while
 * Utf16LowBytes never fails and copies bad bytes through.
 */
#include "CryptAnsi.h"

#include <array>
#include <cstdint>

namespace {

// Characters of 0x80..0x9F in Windows-1252; the five unassigned bytes keep their C1 value.
constexpr std::array<std::uint32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one UTF-8 sequence at pos; false (pos unchanged) when it is not valid.
bool NextCodePoint(const std::string& text, std::size_t& pos, std::uint32_t& cp) {
    // Needs pos < text.size(). For example, "\xC3\xA9" gives extra 1, then (0x03 << 6) | 0x29 =
    // 0xE9, and pos advances by 2.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t extra = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return false;
    }
    // All continuation bytes must lie before the end, so a lead byte that is last in the text
    // fails.
    if (pos + extra >= text.size())
        return false;
    std::uint32_t value = cp;
    for (std::size_t i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (c & 0x3Fu);
    }
    // Overlong forms fail here: "\xC0\x80" decodes to 0, which is below the minimum of 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    cp = value;
    pos += extra + 1;
    return true;
}

} // namespace

std::optional<std::string> CryptAnsi::Encode(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::uint32_t cp = 0;
        if (!NextCodePoint(utf8, pos, cp))
            return std::nullopt;
        // Below 0x80 and in 0xA0..0xFF the byte equals the code point, so U+00E9 becomes 0xE9.
        // Everything else must match kHigh, where index i gives byte 0x80+i.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < kHigh.size() && !found; ++i) {
            if (kHigh[i] == cp) {
                out += static_cast<char>(0x80 + i);
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
    }
    return out;
}

std::string CryptAnsi::Utf16LowBytes(const std::string& utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::uint32_t cp = 0;
        // An undecodable byte is copied as is, and decoding resumes at the next byte.
        if (!NextCodePoint(utf8, pos, cp)) {
            out += utf8[pos];
            ++pos;
            continue;
        }
        // The two surrogate units each give their low byte. For example, U+1F600 gives v = 0xF600,
        // units 0xD83D and 0xDE00, and bytes 0x3D and 0x00.
        if (cp >= 0x10000) {
            const std::uint32_t v = cp - 0x10000;
            out += static_cast<char>((0xD800 + (v >> 10)) & 0xFF);
            out += static_cast<char>((0xDC00 + (v & 0x3FF)) & 0xFF);
        } else {
            out += static_cast<char>(cp & 0xFF);
        }
    }
    return out;
}
