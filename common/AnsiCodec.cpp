/*
 * Converts text between UTF-8 and one of two single-byte code pages, chosen once at construction.
 * Decode maps each byte through CharOf to a code point and writes it with AppendUtf8. Encode walks
 * the text with NextCodePoint and maps each code point back, giving up the whole text at the first
 * one without a byte. Utf16LowBytes uses the same decoder but keeps invalid bytes instead of
 * failing.
 */
#include "AnsiCodec.h"

#include <array>

namespace {

// Windows-1252, bytes 0x80 to 0x9F. The five bytes the code page leaves undefined map
// to the C1 control of the same value, so decoding never fails and encoding round-trips.
constexpr std::array<std::uint16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes 1 to 4 bytes by range; for example 0xE9 is under 0x800, so it becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at i; returns false on malformed input (i unchanged).
bool NextCodePoint(const std::string& s, std::size_t& i, std::uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    // n is the number of continuation bytes the lead byte announces; minimum is the smallest code
    // point that needs that many.
    std::size_t n = 0;
    std::uint32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1;
        cp = b0 & 0x1Fu;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2;
        cp = b0 & 0x0Fu;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3;
        cp = b0 & 0x07u;
        minimum = 0x10000;
    } else {
        return false;
    }
    // Needs n bytes after the lead byte; a lone "\xC3" at the end has size 1 - 0 = 1 <= 1 and is
    // refused.
    if (s.size() - i <= n) {
        return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Refuses overlong forms such as C0 80 for 0, values past U+10FFFF and UTF-16 surrogate
    // halves.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    i += n + 1;
    return true;
}

} // namespace

// An unsupported code page falls back to Windows-1252 instead of failing.
AnsiCodec::AnsiCodec(std::int32_t codePage)
    : codePage_(Supported(codePage) ? codePage : Windows1252) {}

bool AnsiCodec::Supported(std::int32_t codePage) {
    return codePage == Windows1252 || codePage == Latin1;
}

std::uint32_t AnsiCodec::CharOf(unsigned char byte) const {
    // Only Windows-1252 remaps 0x80..0x9F; Latin-1 bytes equal their code points.
    if (codePage_ == Windows1252 && byte >= 0x80 && byte <= 0x9F) {
        return kHigh1252[byte - 0x80u];
    }
    return byte;
}

std::string AnsiCodec::Decode(const std::string& bytes) const {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        AppendUtf8(out, CharOf(static_cast<unsigned char>(c)));
    }
    return out;
}

std::optional<std::string> AnsiCodec::Encode(const std::string& utf8) const {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp = 0;
        if (!NextCodePoint(utf8, i, cp)) {
            return std::nullopt;
        }
        // These code points are the same byte in either page, so no lookup is needed.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) ||
            (codePage_ == Latin1 && cp >= 0x80 && cp <= 0x9F)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        if (codePage_ == Windows1252) {
            // A linear search of the 32 entries; the C1 controls kept in the table encode back to
            // their own byte.
            for (std::size_t k = 0; k < kHigh1252.size(); ++k) {
                if (kHigh1252[k] == cp) {
                    out += static_cast<char>(0x80 + k);
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return out;
}

std::string AnsiCodec::Utf16LowBytes(const std::string& utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp = 0;
        if (!NextCodePoint(utf8, i, cp)) {
            // A malformed byte becomes one unit with its own value, as the header promises.
            out += utf8[i];
            ++i;
            continue;
        }
        // Above U+FFFF two units are written, the low bytes of the surrogate pair; U+1F600 gives
        // 0xD83D and 0xDE00, so 0x3D then 0x00.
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
