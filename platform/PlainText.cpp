/*
 * Trims characters, folds ASCII letters only (other bytes pass unchanged) and cuts UTF-8 text by
 * counting lead bytes.
 */
#include "PlainText.h"

namespace platform {

std::string PlainText::Trim(const std::string& text, const char* characters) {
    const std::size_t begin = text.find_first_not_of(characters);
    if (begin == std::string::npos)
        return {};
    // For example, Trim("  ab ", " ") gives begin 2 and last 4, so substr(2, 2) is "ab". Text made
    // only of trimmed characters, or empty text, returns empty.
    return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

std::string PlainText::LowerAscii(std::string text) {
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

bool PlainText::SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string PlainText::CutToCharacters(std::string text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) are not counted, so the cut lands just before a lead byte.
        // For "aé b" with characters 2, the space at byte 3 makes the count 2, giving "aé".
        // Shorter text is returned whole.
        if ((byte & 0xC0u) != 0x80u) {
            if (count == characters) {
                text.resize(i);
                break;
            }
            ++count;
        }
    }
    return text;
}

} // namespace platform
