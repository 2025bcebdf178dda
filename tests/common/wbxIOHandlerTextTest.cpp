/*
 * Tests wbxIOHandler's path shortening and byte formatting. TextSmaller is checked against a
 * worked 59-character path, then table rows for short text, text without separators, root-only
 * paths, non-positive limits and multibyte text. FormatByte is checked against tables run under
 * several locales. The fixture clears LC_ALL, LC_NUMERIC and LANG before each test and restores
 * their earlier values afterwards, so each test sees only the locale variables it sets.
 */
#include "wbxIOHandler.h"

#include "Sandbox.h"

#include <locale.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

class wbxIOHandlerTextTest : public kvtest::SandboxTest {
protected:
    // Each value is recorded before the variable is unset, with an absent variable stored as
    // nullopt, so TearDown can leave it absent again instead of setting it.
    void SetUp() override {
        SandboxTest::SetUp();
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
    }
    // Restoring before the base TearDown also undoes the setenv calls a test made inside its
    // loops.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        SandboxTest::TearDown();
    }
    // Only the numeric category is probed. A null result means the locale is not available; a
    // successful one is freed at once because only its existence matters.
    static bool LocaleInstalled(const char* name) {
        locale_t loc = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
        if (loc == static_cast<locale_t>(nullptr))
            return false;
        ::freelocale(loc);
        return true;
    }
    // Parts joined by a separator: Build({"C:", "ab"}, "\\") is "C:\ab".
    static std::string Build(const std::vector<std::string>& parts, const std::string& sep) {
        std::string out;
        for (std::size_t i = 0; i < parts.size(); ++i)
            out += (i ? sep : "") + parts[i];
        return out;
    }
    wbxIOHandler io;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// 59 characters with separators at positions 3, 26, 31, 44 and 52.
TEST_F(wbxIOHandlerTextTest, TextSmallerExample) {
    for (const std::string sep : {"\\", "/"}) {
        const std::string text = Build({"C:", std::string(22, 'a'), "bbbb", std::string(12, 'c'),
                                        std::string(7, 'd'), std::string(7, 'e')},
                                       sep);
        // The parts total 2+22+4+12+7+7 = 54 characters, and five separators make 59. The
        // separators sit at indices 2, 25, 30, 43 and 51.
        ASSERT_EQ(text.size(), 59u);
        ASSERT_EQ(text.substr(2, 1), sep);
        ASSERT_EQ(text.substr(25, 1), sep);
        ASSERT_EQ(text.substr(51, 1), sep);
        // The expected result keeps the head up to and including the first separator (3
        // characters), then "...", then the 34 characters from index 25 on. That is 40 in all,
        // still above the limit of 30.
        EXPECT_EQ(io.TextSmaller(text, 30, sep), text.substr(0, 3) + "..." + text.substr(25))
            << sep;
        EXPECT_EQ(io.TextSmaller(text, 30, sep).size(), 3u + 3u + 34u);
    }
}

TEST_F(wbxIOHandlerTextTest, TextSmallerCases) {
    const struct {
        std::string text;
        int maximum;
        std::string expected;
    } cases[] = {
        {"/short/path", 30, "/short/path"},               // not longer than maximum
        {std::string(40, 'x'), 30, std::string(40, 'x')}, // no separator at all
        {std::string(40, 'x') + "/abc", 30, std::string(40, 'x') + "/abc"}, // none suitable
        {"ab/" + std::string(40, 'x'), 30, "ab/" + std::string(40, 'x')},   // i = 3
        {"abc/def/" + std::string(35, 'x'), 30, "ab/.../" + std::string(35, 'x')},
        {"/home/user/docs/report.txt", 12, "/.../docs/report.txt"}, // a full path keeps its root
        {"/" + std::string(40, 'x'), 30, "/" + std::string(40, 'x')}, // only the root: unchanged
        {"a/b/c", 0, "a/.../b/c"}, // a maximum below 1 counts as 1
        {"a/b/c", -5, "a/.../b/c"},
    };
    // The maximum is narrowed to std::int16_t, the type TextSmaller takes. The text and the
    // maximum are streamed so that a failure names its row.
    for (const auto& c : cases)
        EXPECT_EQ(io.TextSmaller(c.text, static_cast<std::int16_t>(c.maximum), "/"), c.expected)
            << c.text << " " << c.maximum;
    // An empty separator leaves the text unchanged, even with a limit of 2.
    EXPECT_EQ(io.TextSmaller("/a/b/c/d/e", 2, ""), "/a/b/c/d/e");
}

TEST_F(wbxIOHandlerTextTest, TextSmallerCountsCharactersNotBytes) {
    // Eleven characters but more bytes: not shortened.
    EXPECT_EQ(io.TextSmaller("/ü/ö/ä/ß/é", 10, "/"), "/ü/ö/ä/ß/é");
    EXPECT_EQ(io.TextSmaller("ü/ö/ä/ß/é/", 10, "/"), "ü/ö/ä/ß/é/");
    // The head keeps whole characters.
    EXPECT_EQ(io.TextSmaller("üö/x/" + std::string(20, 'y'), 12, "/"),
              "üö/.../" + std::string(20, 'y'));
}

TEST_F(wbxIOHandlerTextTest, FormatByteWithoutGroupingLocale) {
    // None of these locales group thousands, yet every expectation uses comma grouping and a dot
    // decimal.
    for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
        ::setenv("LC_ALL", locale, 1);
        // Unit 0 means bytes, 1 KB, 2 MB and 3 GB. Unit -3 is expected to read like unit 0, and
        // unit 7 like unit 3. Negative counts keep the singular "Byte", and -5 at unit 1 rounds to
        // "0.00 KB".
        const struct {
            std::int32_t bytes;
            int unit;
            bool withUnit;
            const char* expected;
        } cases[] = {
            {1, 0, true, "1 Byte"},
            {0, 0, true, "0 Byte"},
            {2048, 0, true, "2,048 Bytes"},
            {1536, 1, true, "1.50 KB"},
            {1234567890, 0, false, "1,234,567,890"},
            {999, -3, true, "999 Bytes"},
            {1572864, 2, true, "1.50 MB"},
            {2147483647, 3, true, "2.00 GB"},
            {2147483647, 7, false, "2.00"},
            {128, 1, true, "0.13 KB"}, // 0.125: halves away from zero
            {5, 1, true, "0.00 KB"},
            {1048576000, 1, true, "1,024,000.00 KB"},
            {-2048, 0, true, "-2,048 Byte"},
            {-1536, 1, true, "-1.50 KB"},
            {-5, 1, true, "0.00 KB"},
            {-2147483647 - 1, 0, false, "-2,147,483,648"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(io.FormatByte(c.bytes, static_cast<std::int16_t>(c.unit), c.withUnit),
                      c.expected)
                << locale << " " << c.bytes << " unit " << c.unit;
    }
}

TEST_F(wbxIOHandlerTextTest, FormatByteEnglishLocale) {
    // Skips rather than fails on hosts without the locale.
    if (!LocaleInstalled("en_US.UTF-8"))
        GTEST_SKIP() << "en_US.UTF-8 is not installed";
    ::setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(io.FormatByte(1, 0, true), "1 Byte");
    EXPECT_EQ(io.FormatByte(2048, 0, true), "2,048 Bytes");
    EXPECT_EQ(io.FormatByte(1536, 1, true), "1.50 KB");
}

TEST_F(wbxIOHandlerTextTest, FormatByteGermanLocale) {
    if (!LocaleInstalled("de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    // LC_NUMERIC alone gives dot grouping and a comma decimal. After LC_ALL is set to C, the next
    // call returns the C form, so the locale is read again after the change.
    EXPECT_EQ(io.FormatByte(2048, 0, true), "2.048 Bytes");
    EXPECT_EQ(io.FormatByte(1536, 1, true), "1,50 KB");
    ::setenv("LC_ALL", "C", 1); // LC_ALL wins
    EXPECT_EQ(io.FormatByte(1536, 1, true), "1.50 KB");
}

} // namespace
