/*
 * Converts registry values between stored bytes and text: type names, the data column of a query,
 * the /d data of an add, and .reg export lines. The code treats string data as UTF-8 bytes and
 * builds REG_DWORD as four little-endian bytes. It treats REG_MULTI_SZ as items separated by NUL.
 * The helpers in the anonymous namespace do hex encoding, UTF-8 to UTF-16LE conversion, NUL
 * splitting and quoting, and the public functions share them.
 */
#include "RegFormat.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace regtool {
namespace {

using platform::RegType;

// Two styles: separated gives lowercase bytes joined by commas, as in .reg hex lists, so bytes
// 0x0A,0xFF give "0a,ff". Unseparated gives uppercase digits run together, "0AFF", as in the query
// column.
std::string Hex(const std::string& bytes, bool separated) {
    static const char* const digits = "0123456789ABCDEF";
    static const char* const lower = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (separated) {
            if (i > 0) {
                out += ',';
            }
            out += lower[b >> 4];
            out += lower[b & 0x0F];
        } else {
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        }
    }
    return out;
}

// -1 means the character is not a hex digit, and every caller treats it as a rejection.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// UTF-8 to UTF-16LE, as the hex(...) forms of a .reg file hold text; a malformed byte
// becomes U+FFFD rather than being dropped.
std::string Utf16Le(const std::string& text) {
    std::string out;
    auto put = [&out](std::uint32_t unit) {
        out += static_cast<char>(unit & 0xFFu);
        out += static_cast<char>((unit >> 8) & 0xFFu);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t length = 1;
        std::size_t extra = 0;
        // The lead byte sets the first payload bits and the number of continuation bytes. A stray
        // continuation byte, or a byte of 0xF8 or above, leaves extra at 0 and so is invalid.
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1Fu;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0Fu;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07u;
            extra = 3;
        }
        bool valid = b < 0x80 || extra > 0;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            // A sequence cut short by the end of text, or a byte that is not 10xxxxxx, marks the
            // sequence invalid. length then stays 1, so only the lead byte is consumed and the
            // next byte is decoded afresh.
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                valid = false;
            } else {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
            }
        }
        if (valid) {
            length = 1 + extra;
        } else {
            cp = 0xFFFD;
        }
        i += length;
        // Code points above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 gives
        // 0xF600, which yields 0xD83D and 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            // A four-byte lead of 0xF5 to 0xF7 can decode past 0x10FFFF; such values are written
            // as U+FFFD.
            put(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

// Each NUL ends an item, so "a\0\0b\0" gives "a", "", "b". A last item without a NUL is kept.
// Empty items at the end are dropped, so "a\0\0" gives only "a".
std::vector<std::string> SplitOnNul(const std::string& data) {
    std::vector<std::string> items;
    std::string item;
    for (char c : data) {
        if (c == '\0') {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty()) {
        items.push_back(item);
    }
    while (!items.empty() && items.back().empty()) {
        items.pop_back();
    }
    return items;
}

// Only backslash and double quote are escaped. Line breaks and NUL would pass through, which is
// why ExportLine routes such strings to hex(1).
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// With no NUL, find returns npos and substr keeps the whole string.
std::string TextUpToNul(const std::string& data) {
    return data.substr(0, data.find('\0'));
}

} // namespace

// A type number outside the enum falls out of the switch and shows its number, so 11 gives
// "REG_UNKNOWN(11)".
std::string TypeName(RegType type) {
    switch (type) {
    case RegType::None:
        return "REG_NONE";
    case RegType::Sz:
        return "REG_SZ";
    case RegType::ExpandSz:
        return "REG_EXPAND_SZ";
    case RegType::Binary:
        return "REG_BINARY";
    case RegType::Dword:
        return "REG_DWORD";
    case RegType::MultiSz:
        return "REG_MULTI_SZ";
    }
    return "REG_UNKNOWN(" + std::to_string(static_cast<std::uint32_t>(type)) + ")";
}

// Only these four types can be entered, so REG_NONE and REG_MULTI_SZ give nullopt. The comparison
// is exact, so the caller must upper-case first.
std::optional<RegType> TypeFromName(const std::string& upperName) {
    for (RegType t : {RegType::Sz, RegType::ExpandSz, RegType::Dword, RegType::Binary}) {
        if (TypeName(t) == upperName) {
            return t;
        }
    }
    return std::nullopt;
}

std::string DisplayData(const platform::RegValue& value) {
    switch (value.type) {
    case RegType::Sz:
    case RegType::ExpandSz:
        return TextUpToNul(value.data);
    case RegType::Dword:
        // The 0x form is used only when exactly four bytes are stored, so 255 shows as "0xff". Any
        // other length falls back to raw hex digits.
        if (value.data.size() == 4) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(value.AsDword()));
            return buf;
        }
        return Hex(value.data, false);
    // Items are joined with the two characters \0, so items "a" and "b" show as a\0b.
    case RegType::MultiSz: {
        std::string out;
        for (const auto& item : SplitOnNul(value.data)) {
            out += (out.empty() ? "" : "\\0") + item;
        }
        return out;
    }
    default:
        return Hex(value.data, false);
    }
}

std::optional<std::string> DataFromText(RegType type, const std::string& text) {
    switch (type) {
    case RegType::Sz:
    case RegType::ExpandSz:
        return text;
    case RegType::Dword: {
        std::uint64_t number = 0;
        // Empty text gives 0 because the loop never runs. "0x1A" is read as hex 26, and any other
        // text as decimal with only 0-9 allowed. "0x" alone has size 2, so it is read as decimal
        // and fails on 'x'.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::size_t start = hex ? 2 : 0;
        if (text.empty()) {
            number = 0;
        } else if (start >= text.size()) {
            return std::nullopt;
        }
        for (std::size_t i = start; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0 || (!hex && d > 9)) {
                return std::nullopt;
            }
            number = number * (hex ? 16u : 10u) + static_cast<std::uint64_t>(d);
            // Checked after each digit, so 4294967295 fits and 4294967296 gives nullopt before any
            // wider overflow can happen.
            if (number > 0xFFFFFFFFull) {
                return std::nullopt;
            }
        }
        // Stored little-endian: 0x12345678 becomes the bytes 78 56 34 12.
        std::string data(4, '\0');
        for (std::size_t i = 0; i < 4; ++i) {
            data[i] = static_cast<char>((number >> (8 * i)) & 0xFFu);
        }
        return data;
    }
    case RegType::Binary: {
        // Binary text is bare hex pairs with no separators, so "0aFF" gives 0x0A,0xFF. An odd
        // length is rejected, and empty text gives empty data.
        if (text.size() % 2 != 0) {
            return std::nullopt;
        }
        std::string data;
        for (std::size_t i = 0; i < text.size(); i += 2) {
            const int hi = HexDigit(text[i]);
            const int lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            data += static_cast<char>((hi << 4) | lo);
        }
        return data;
    }
    default:
        // REG_NONE, REG_MULTI_SZ and unknown types cannot be read from text.
        return std::nullopt;
    }
}

std::string ExportLine(const platform::RegValue& value) {
    // An empty name is the default value, written as @.
    const std::string name = value.name.empty() ? "@" : Quoted(value.name);
    switch (value.type) {
    case RegType::Sz:
        // A quoted string cannot carry a line break or NUL; such text goes as hex(1).
        if (value.data.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
            return name + "=" + Quoted(value.data);
        }
        // Such a string is written as UTF-16LE with a two-byte terminator.
        return name + "=hex(1):" + Hex(Utf16Le(value.data) + std::string(2, '\0'), true);
    case RegType::Dword:
        if (value.data.size() == 4) {
            char buf[16];
            // Eight lowercase digits, so 255 gives dword:000000ff. A REG_DWORD of any other length
            // goes out as hex(4) bytes.
            std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(value.AsDword()));
            return name + "=dword:" + buf;
        }
        return name + "=hex(4):" + Hex(value.data, true);
    case RegType::Binary:
        return name + "=hex:" + Hex(value.data, true);
    case RegType::ExpandSz:
        return name + "=hex(2):" + Hex(Utf16Le(value.data) + std::string(2, '\0'), true);
    case RegType::MultiSz: {
        std::string units;
        for (const auto& item : SplitOnNul(value.data)) {
            units += Utf16Le(item) + std::string(2, '\0');
        }
        // Each item ends with a two-byte NUL and the list with one more, so "a","b" give
        // 61,00,00,00,62,00,00,00,00,00.
        return name + "=hex(7):" + Hex(units + std::string(2, '\0'), true);
    }
    default: {
        char buf[16];
        // Other type numbers are written in hex inside the parentheses, so type 11 gives hex(b).
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(value.type));
        return name + "=hex(" + buf + "):" + Hex(value.data, true);
    }
    }
}

} // namespace regtool
