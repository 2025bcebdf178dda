#pragma once
// Texts of the enciphered-file layout: the header and the key are stored as single-byte
// Windows-1252, while the body cipher uses the low byte of each UTF-16 unit of the key.
#include <optional>
#include <string>

class CryptAnsi {
public:
    // Windows-1252 bytes of a UTF-8 text; empty when the text is not valid UTF-8 or has a
    // character without a byte there (never "?", which would make two keys equal).
    static std::optional<std::string> Encode(const std::string& utf8);
    // One byte per UTF-16 unit: the unit's low byte. Bytes that are not valid UTF-8
    // count as one unit each, their own value.
    static std::string Utf16LowBytes(const std::string& utf8);
};
