/*
 * Case-folds UTF-8 text one code point at a time. Fold decodes each sequence with Decode, maps it
 * with FoldCodePoint (an ASCII rule, then a binary search over the sorted runs of kRuns) and
 * re-encodes only the code points that changed. Bytes that are not well-formed UTF-8 pass through
 * unchanged, one byte at a time. Each code point maps to exactly one code point, but its encoded
 * length can change, so the result may be shorter or longer than the input.
 */
#include "TextFold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace platform {
namespace {

// Code points from `first` on, `count` of them `step` apart, fold to themselves plus
// `delta`. Taken from the C and S entries of Unicode's case folding for the Latin,
// Greek and Cyrillic blocks (and the Kelvin, Ångström and Ohm signs); ASCII is done
// in code. The runs are sorted and do not overlap.
struct FoldRun {
    char32_t first;
    // The number of members, not the width of the range: with step 2, a run spans 2*count-1 code
    // points.
    std::uint16_t count;
    // Signed, since many runs fold downward, and 32 bits wide, since some deltas exceed the 16-bit
    // range.
    std::int32_t delta;
    // 1 covers consecutive code points; 2 covers every other one from first on and leaves the code
    // points between them alone.
    std::uint8_t step;
};

constexpr FoldRun kRuns[] = {
    {0x00B5, 1, 775, 1},    {0x00C0, 23, 32, 1},    {0x00D8, 7, 32, 1},     {0x0100, 24, 1, 2},
    {0x0132, 3, 1, 2},      {0x0139, 8, 1, 2},      {0x014A, 23, 1, 2},     {0x0178, 1, -121, 1},
    {0x0179, 3, 1, 2},      {0x017F, 1, -268, 1},   {0x0181, 1, 210, 1},    {0x0182, 2, 1, 2},
    {0x0186, 1, 206, 1},    {0x0187, 1, 1, 1},      {0x0189, 2, 205, 1},    {0x018B, 1, 1, 1},
    {0x018E, 1, 79, 1},     {0x018F, 1, 202, 1},    {0x0190, 1, 203, 1},    {0x0191, 1, 1, 1},
    {0x0193, 1, 205, 1},    {0x0194, 1, 207, 1},    {0x0196, 1, 211, 1},    {0x0197, 1, 209, 1},
    {0x0198, 1, 1, 1},      {0x019C, 1, 211, 1},    {0x019D, 1, 213, 1},    {0x019F, 1, 214, 1},
    {0x01A0, 3, 1, 2},      {0x01A6, 1, 218, 1},    {0x01A7, 1, 1, 1},      {0x01A9, 1, 218, 1},
    {0x01AC, 1, 1, 1},      {0x01AE, 1, 218, 1},    {0x01AF, 1, 1, 1},      {0x01B1, 2, 217, 1},
    {0x01B3, 2, 1, 2},      {0x01B7, 1, 219, 1},    {0x01B8, 1, 1, 1},      {0x01BC, 1, 1, 1},
    {0x01C4, 1, 2, 1},      {0x01C5, 1, 1, 1},      {0x01C7, 1, 2, 1},      {0x01C8, 1, 1, 1},
    {0x01CA, 1, 2, 1},      {0x01CB, 9, 1, 2},      {0x01DE, 9, 1, 2},      {0x01F1, 1, 2, 1},
    {0x01F2, 2, 1, 2},      {0x01F6, 1, -97, 1},    {0x01F7, 1, -56, 1},    {0x01F8, 20, 1, 2},
    {0x0220, 1, -130, 1},   {0x0222, 9, 1, 2},      {0x023A, 1, 10795, 1},  {0x023B, 1, 1, 1},
    {0x023D, 1, -163, 1},   {0x023E, 1, 10792, 1},  {0x0241, 1, 1, 1},      {0x0243, 1, -195, 1},
    {0x0244, 1, 69, 1},     {0x0245, 1, 71, 1},     {0x0246, 5, 1, 2},      {0x0345, 1, 116, 1},
    {0x0370, 2, 1, 2},      {0x0376, 1, 1, 1},      {0x037F, 1, 116, 1},    {0x0386, 1, 38, 1},
    {0x0388, 3, 37, 1},     {0x038C, 1, 64, 1},     {0x038E, 2, 63, 1},     {0x0391, 17, 32, 1},
    {0x03A3, 9, 32, 1},     {0x03C2, 1, 1, 1},      {0x03CF, 1, 8, 1},      {0x03D0, 1, -30, 1},
    {0x03D1, 1, -25, 1},    {0x03D5, 1, -15, 1},    {0x03D6, 1, -22, 1},    {0x03D8, 12, 1, 2},
    {0x03F0, 1, -54, 1},    {0x03F1, 1, -48, 1},    {0x03F4, 1, -60, 1},    {0x03F5, 1, -64, 1},
    {0x03F7, 1, 1, 1},      {0x03F9, 1, -7, 1},     {0x03FA, 1, 1, 1},      {0x03FD, 3, -130, 1},
    {0x0400, 16, 80, 1},    {0x0410, 32, 32, 1},    {0x0460, 17, 1, 2},     {0x048A, 27, 1, 2},
    {0x04C0, 1, 15, 1},     {0x04C1, 7, 1, 2},      {0x04D0, 48, 1, 2},     {0x1C80, 1, -6222, 1},
    {0x1C81, 1, -6221, 1},  {0x1C82, 1, -6212, 1},  {0x1C83, 2, -6210, 1},  {0x1C85, 1, -6211, 1},
    {0x1C86, 1, -6204, 1},  {0x1C87, 1, -6180, 1},  {0x1C88, 1, 35267, 1},  {0x1E00, 75, 1, 2},
    {0x1E9B, 1, -58, 1},    {0x1E9E, 1, -7615, 1},  {0x1EA0, 48, 1, 2},     {0x1F08, 8, -8, 1},
    {0x1F18, 6, -8, 1},     {0x1F28, 8, -8, 1},     {0x1F38, 8, -8, 1},     {0x1F48, 6, -8, 1},
    {0x1F59, 4, -8, 2},     {0x1F68, 8, -8, 1},     {0x1F88, 8, -8, 1},     {0x1F98, 8, -8, 1},
    {0x1FA8, 8, -8, 1},     {0x1FB8, 2, -8, 1},     {0x1FBA, 2, -74, 1},    {0x1FBC, 1, -9, 1},
    {0x1FBE, 1, -7173, 1},  {0x1FC8, 4, -86, 1},    {0x1FCC, 1, -9, 1},     {0x1FD8, 2, -8, 1},
    {0x1FDA, 2, -100, 1},   {0x1FE8, 2, -8, 1},     {0x1FEA, 2, -112, 1},   {0x1FEC, 1, -7, 1},
    {0x1FF8, 2, -128, 1},   {0x1FFA, 2, -126, 1},   {0x1FFC, 1, -9, 1},     {0x2126, 1, -7517, 1},
    {0x212A, 1, -8383, 1},  {0x212B, 1, -8262, 1},  {0x2C60, 1, 1, 1},      {0x2C62, 1, -10743, 1},
    {0x2C63, 1, -3814, 1},  {0x2C64, 1, -10727, 1}, {0x2C67, 3, 1, 2},      {0x2C6D, 1, -10780, 1},
    {0x2C6E, 1, -10749, 1}, {0x2C6F, 1, -10783, 1}, {0x2C70, 1, -10782, 1}, {0x2C72, 1, 1, 1},
    {0x2C75, 1, 1, 1},      {0x2C7E, 2, -10815, 1}, {0xA640, 23, 1, 2},     {0xA680, 14, 1, 2},
    {0xA722, 7, 1, 2},      {0xA732, 31, 1, 2},     {0xA779, 2, 1, 2},      {0xA77D, 1, -35332, 1},
    {0xA77E, 5, 1, 2},      {0xA78B, 1, 1, 1},      {0xA78D, 1, -42280, 1}, {0xA790, 2, 1, 2},
    {0xA796, 10, 1, 2},     {0xA7AA, 1, -42308, 1}, {0xA7AB, 1, -42319, 1}, {0xA7AC, 1, -42315, 1},
    {0xA7AD, 1, -42305, 1}, {0xA7AE, 1, -42308, 1}, {0xA7B0, 1, -42258, 1}, {0xA7B1, 1, -42282, 1},
    {0xA7B2, 1, -42261, 1}, {0xA7B3, 1, 928, 1},    {0xA7B4, 8, 1, 2},      {0xA7C4, 1, -48, 1},
    {0xA7C5, 1, -42307, 1}, {0xA7C6, 1, -35384, 1}, {0xA7C7, 2, 1, 2},      {0xA7D0, 1, 1, 1},
    {0xA7D6, 2, 1, 2},      {0xA7F5, 1, 1, 1},
};

char32_t FoldCodePoint(char32_t c) {
    // ASCII takes a fast path: only A to Z change, by 32.
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 32 : c;
    // upper_bound finds the first run starting after c, so the run before it is the only one that
    // can hold c. With {0x0100, 24, 1, 2}, 0x0104 has offset 4 and index 2 < 24, so it folds to
    // 0x0105; 0x0105 has an odd offset and stays as it is.
    const auto* after = std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                                         [](char32_t v, const FoldRun& r) { return v < r.first; });
    // Code points below the first run fold to themselves.
    if (after == std::begin(kRuns))
        return c;
    const FoldRun& run = *std::prev(after);
    const char32_t offset = c - run.first;
    // An offset past the run's last member returns c: 0x0130 in the run {0x0100, 24, 1, 2} has
    // index 24, which is not below 24.
    if (offset % run.step != 0 || offset / run.step >= run.count)
        return c;
    // The sum is formed in signed 64-bit arithmetic before it is narrowed back.
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
}

// Decodes one well-formed UTF-8 sequence at `i` (no overlong forms, surrogates or
// values above U+10FFFF); its length, or 0 when the byte there starts none.
std::size_t Decode(const std::string& s, std::size_t i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    // The lead byte's high bits give the length and leave its payload bits in out. Continuation
    // bytes (0x80 to 0xBF) and bytes from 0xF8 up start no sequence.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
        out = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
        out = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
        out = b0 & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected instead of being read past the end.
    if (s.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        out = (out << 6) | (byte(i + k) & 0x3Fu);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Lead bytes F5 to F7
    // pass the mask but give values above 0x10FFFF.
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF))
        return 0;
    return length;
}

// Writes the shortest UTF-8 form of c; its only caller passes results of FoldCodePoint.
void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string TextFold::Fold(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        const std::size_t length = Decode(text, i, c);
        // After a failed decode only one byte is copied and decoding restarts at the next byte, so
        // each stray continuation byte of a broken sequence is also copied on its own.
        if (length == 0) {
            out += text[i++]; // not UTF-8: kept byte for byte
            continue;
        }
        const char32_t folded = FoldCodePoint(c);
        // Unchanged code points are copied as their original bytes; Decode accepts only shortest
        // forms, so these are the same bytes Encode would write.
        if (folded == c)
            out.append(text, i, length);
        else
            Encode(folded, out);
        i += length;
    }
    return out;
}

} // namespace platform
