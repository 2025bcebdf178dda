/*
 * Checks TextFold::Fold, which lowercases UTF-8 text one code point at a time. Upper-case Latin,
 * Greek and Cyrillic letters and some letter-like signs fold to one lower-case code point, while
 * other code points and bytes that are not valid UTF-8 pass through unchanged. The tests run from
 * a table of samples to an exhaustive loop over every Unicode scalar value, encoded by the
 * fixture's own UTF-8 helper.
 */
#include "TextFold.h"

#include "Sandbox.h"

#include <string>

using platform::TextFold;

namespace {

class TextFoldTest : public kvtest::SandboxTest {
protected:
    // Encodes one code point as 1 to 4 UTF-8 bytes chosen by its range; e.g. U+00C4 gives 0xC0|3
    // and 0x80|4, the bytes C3 84. It does not reject surrogates, so callers skip them.
    static std::string Utf8(char32_t c) {
        std::string out;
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
        return out;
    }
};

TEST_F(TextFoldTest, UpperCaseLettersFoldToLowerCase) {
    struct Case {
        const char* what;
        std::string text;
        std::string folded;
    };
    // Each case gives input, expected fold and a label for the failure message. Final ς folds to
    // σ, both Ǆ and ǅ fold to ǆ, and İ is kept as it is.
    const Case cases[] = {
        {"ASCII", "Software\\Orvane 2.0_[X]", "software\\orvane 2.0_[x]"},
        {"Latin-1", "ÀÄÅÆÇÉÑÖØÜÝÞ", "àäåæçéñöøüýþ"},
        {"the Windows-1252 extras", "ŠŒŽŸ", "šœžÿ"},
        {"Latin Extended", "ŁÓDŹ ČEŠKÁ ĞİŞ Ǆ ǅ", "łódź češká ğİş ǆ ǆ"},
        {"Latin Extended Additional", "ẞ ỲẸ", "ß ỳẹ"},
        {"Greek", "ΣΊΣΥΦΟΣ ς", "σίσυφοσ σ"},
        {"Cyrillic", "ПРИВЕТ ЁЖ ҐЇЄ Ӂ", "привет ёж ґїє ӂ"},
        {"signs that are letters", "\u212A \u212B \u2126 µ", "k å ω μ"},
        {"already folded or caseless", "ß ı äöü 123 漢字 😀", "ß ı äöü 123 漢字 😀"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFold::Fold(c.text), c.folded) << c.what;
    }
}

TEST_F(TextFoldTest, DifferentLettersStayDifferent) {
    // Folding must not strip accents, expand ß to ss or merge dotted or dotless i with plain i;
    // each pair has to fold to different text.
    const char* const pairs[][2] = {
        {"ß", "ss"}, {"İ", "i"}, {"ı", "i"}, {"é", "e"}, {"×", "÷"}, {"Ö", "O"},
    };
    for (const auto& pair : pairs) {
        EXPECT_NE(TextFold::Fold(pair[0]), TextFold::Fold(pair[1])) << pair[0] << " " << pair[1];
    }
}

TEST_F(TextFoldTest, BytesThatAreNotUtf8AreKept) {
    // Bytes that do not form valid UTF-8 are copied as they are, while ASCII letters among them
    // still fold.
    const std::string cases[] = {
        "\xC3",             // a lead byte at the end
        "\xC3\x41",         // a lead byte before ASCII
        "\xC1\x81",         // "A" in an overlong form
        "\xE2\x84",         // the Kelvin sign cut short
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xFF\xFE",
        std::string("\0", 1),
    };
    for (const std::string& text : cases) {
        // The expected text is the input with only A to Z lowered; e.g. "\xC3\x41" gives
        // "\xC3\x61", because the A after the cut-off lead byte is read as a letter of its own.
        std::string expected = text;
        for (char& c : expected) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        }
        EXPECT_EQ(TextFold::Fold(text), expected);
        // Ä on both sides checks that decoding recovers after the bad bytes and still folds the
        // letters next to them.
        EXPECT_EQ(TextFold::Fold("Ä" + text + "Ä"), "ä" + expected + "ä");
    }
}

TEST_F(TextFoldTest, EveryCodePointFoldsToOneStableCodePoint) {
    // About 1.1 million code points; ASSERT stops at the first failure, so one bug does not flood
    // the log.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string folded = TextFold::Fold(Utf8(c));
        // Folding is stable: folding the result again changes nothing.
        ASSERT_EQ(TextFold::Fold(folded), folded) << "U+" << std::hex << static_cast<unsigned>(c);
        // Folding never turns a letter into bytes of something else (one code point out).
        const auto lead = static_cast<unsigned char>(folded[0]);
        // Sequence length from the folded lead byte. The result may differ in length from the
        // input, as when the three-byte Kelvin sign folds to a one-byte k.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        ASSERT_EQ(folded.size(), length) << "U+" << std::hex << static_cast<unsigned>(c);
        if (c >= 0x2C00 && c < 0xA640 && !(c >= 0x2C60 && c <= 0x2C7F)) {
            // Blocks outside Latin, Greek and Cyrillic are left alone.
            EXPECT_EQ(folded, Utf8(c)) << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
    // U+00C0 to U+00DE, U+00D7 excepted, each fold to the code point 0x20 higher, e.g. U+00C9 É to
    // U+00E9 é.
    for (char32_t c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) {
            EXPECT_EQ(TextFold::Fold(Utf8(c)), Utf8(c + 0x20));
        }
    }
}

} // namespace
