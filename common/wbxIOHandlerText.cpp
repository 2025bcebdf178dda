// Display texts: shortened paths and byte counts.
#include "wbxIOHandler.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// The text split into UTF-8 characters, so that shortening never cuts one in half.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i + 1;
        // Bytes of the form 10xxxxxx join the character before them. For example, "é" (0xC3 0xA9)
        // becomes one element.
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0u) == 0x80u)
            ++next;
        chars.push_back(text.substr(i, next - i));
        i = next;
    }
    return chars;
}

// The range is half-open and is clipped to the vector, so an index past the end is harmless.
std::string Join(const std::vector<std::string>& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < chars.size(); ++i)
        out += chars[i];
    return out;
}

struct Separators {
    std::string group = ",";
    std::string decimal = ".";
};

std::string EnvOf(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The numeric conventions of the locale the environment names (LC_ALL, LC_NUMERIC,
// LANG), without touching the process's own locale. The "C" locale has no grouping
// character: then "," keeps large numbers readable.
Separators LocaleSeparators() {
    // The cache is keyed on the three environment values and recomputed when any of them changes.
    // The mutex guards all four statics.
    static std::mutex mutex;
    static std::string cachedFor;
    static Separators cached;
    static bool valid = false;
    const std::string key = EnvOf("LC_ALL") + '\n' + EnvOf("LC_NUMERIC") + '\n' + EnvOf("LANG");
    std::lock_guard<std::mutex> lock(mutex);
    if (valid && key == cachedFor)
        return cached;
    Separators result;
    // The name "" makes newlocale read the environment. The result is freed here and never
    // installed as the process's locale.
    locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (loc != static_cast<locale_t>(nullptr)) {
        const char* group = ::nl_langinfo_l(THOUSEP, loc);
        const char* decimal = ::nl_langinfo_l(RADIXCHAR, loc);
        if (group && *group)
            result.group = group;
        if (decimal && *decimal)
            result.decimal = decimal;
        ::freelocale(loc);
    }
    // Both the same would make numbers ambiguous.
    if (result.group == result.decimal)
        result.group = result.decimal == "," ? "." : ",";
    cachedFor = key;
    cached = result;
    valid = true;
    return result;
}

std::string Grouped(unsigned long long number, const std::string& group) {
    std::string digits = std::to_string(number);
    std::string out;
    // 1234567 has 7 digits, so lead is 1, giving "1" + ",234" + ",567".
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out = digits.substr(0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3)
        out += group + digits.substr(i, 3);
    return out;
}

} // namespace

std::string wbxIOHandler::TextSmaller(const std::string& text, std::int16_t maximum,
                                      const std::string& separator) const {
    if (separator.empty())
        return text;
    const std::vector<std::string> chars = Characters(text);
    const std::vector<std::string> sepChars = Characters(separator);
    const std::string& sep = sepChars.front();
    // A maximum below 1 counts as 1.
    const std::size_t limit = maximum < 1 ? 1u : static_cast<std::size_t>(maximum);
    const std::size_t length = chars.size();
    if (length <= limit)
        return text;
    // Positions are 1-based as in the rule: position p is chars[p - 1].
    std::size_t found = 0;
    // The scan runs from the end, so it finds the rightmost separator whose tail, the characters
    // after it, is longer than limit.
    for (std::size_t p = length; p >= 1; --p) {
        if (chars[p - 1] == sep && length - p > limit) {
            found = p;
            break;
        }
    }
    // With no such separator the text is returned unchanged.
    if (found == 0)
        return text;
    // A full POSIX path keeps its root "/" as the head, where a Windows one keeps "C:\".
    if (chars[0] == sep) {
        // Only the root separator qualifies, so nothing can be elided.
        if (found == 1)
            return text;
        return sep + "..." + Join(chars, found - 1, length);
    }
    // Trace "C:\data\archive\old\file.txt" (28 characters) with limit 8: found is 16, the head
    // becomes "C:\", and the result is "C:\...\old\file.txt".
    std::string head = Join(chars, 0, 2);
    if (length < 2 || chars[1] != sep)
        head += sep;
    // A found of 3 is the separator right after the drive, so the tail is appended to the head
    // without "...".
    if (found == 3)
        return head + Join(chars, 3, length);
    return head + "..." + Join(chars, found - 1, length);
}

std::string wbxIOHandler::FormatByte(std::int32_t bytes, std::int16_t unit, bool withUnit) const {
    try {
        const Separators seps = LocaleSeparators();
        const bool negative = bytes < 0;
        // The value is widened before negating, so -2147483648 gives magnitude 2147483648.
        const unsigned long long magnitude =
            negative ? static_cast<unsigned long long>(-static_cast<long long>(bytes))
                     : static_cast<unsigned long long>(bytes);
        std::string number;
        std::string unitText;
        bool zero = magnitude == 0;
        if (unit <= 0) {
            number = Grouped(magnitude, seps.group);
            // Values of 0 and 1 read "Byte"; larger values read "Bytes".
            unitText = bytes > 1 ? "Bytes" : "Byte";
        } else {
            double divisor = 1024.0;
            unitText = "KB";
            if (unit == 2) {
                divisor = 1024.0 * 1024.0;
                unitText = "MB";
            } else if (unit > 2) {
                divisor = 1024.0 * 1024.0 * 1024.0;
                unitText = "GB";
            }
            // Hundredths, halves rounded away from zero.
            const auto hundredths = static_cast<unsigned long long>(
                std::llround(static_cast<double>(magnitude) * 100.0 / divisor));
            zero = hundredths == 0;
            std::string cents = std::to_string(hundredths % 100);
            if (cents.size() < 2)
                cents.insert(0, "0");
            number = Grouped(hundredths / 100, seps.group) + seps.decimal + cents;
        }
        // zero follows the rounded value, so -1 byte shown in KB reads "0.00", not "-0.00".
        if (negative && !zero)
            number.insert(0, "-");
        return withUnit ? number + " " + unitText : number;
    } catch (...) {
        return {};
    }
}
