#pragma once
// Conversion between the UTF-8 texts used everywhere in the programs and the
// single-byte code page that archives and enciphered setup files store texts in.
// Decoding is total: every byte has a character. Encoding refuses a character that has
// no single-byte form, so that two different names can never collide as "?".
#include <cstdint>
#include <optional>
#include <string>

class AnsiCodec {
public:
    static constexpr std::int32_t Windows1252 = 1252;
    static constexpr std::int32_t Latin1 = 28591;

    explicit AnsiCodec(std::int32_t codePage = Windows1252);

    static bool Supported(std::int32_t codePage);
    std::int32_t CodePage() const { return codePage_; }

    std::string Decode(const std::string& bytes) const;
    // Empty when the text is not valid UTF-8 or has a character without a byte here.
    std::optional<std::string> Encode(const std::string& utf8) const;

    // Number of UTF-16 code units of a UTF-8 text and their low bytes (the password
    // stream). Bytes that are not valid UTF-8 count as one unit each, their own value.
    static std::string Utf16LowBytes(const std::string& utf8);

private:
    std::uint32_t CharOf(unsigned char byte) const;
    std::int32_t codePage_;
};
