#pragma once
// Small text rules that profile files, setup scripts and keyed collections share: blanks
// are spaces and tabs, names compare without regard to ASCII case, values are cut by
// characters and never inside a UTF-8 sequence.
#include <cstddef>
#include <string>

namespace platform {

class PlainText {
public:
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    static std::string TrimBlanks(const std::string& text) { return Trim(text, " \t"); }
    // Without the characters of `characters` at either end.
    static std::string Trim(const std::string& text, const char* characters);
    static char LowerAscii(char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static std::string LowerAscii(std::string text);
    static bool SameIgnoringAsciiCase(const std::string& a, const std::string& b);
    // The first `characters` UTF-8 characters of the text.
    static std::string CutToCharacters(std::string text, std::size_t characters);
};

} // namespace platform
