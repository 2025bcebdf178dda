/*
 * Parses an INI-style script file into a map keyed by lowercased section and key, then answers
 * lookups from that map. Load reads the whole file once. It marks the snapshot readable only when
 * a regular file could be read in full. Read trims its arguments, strips one pair of surrounding
 * quotes and caps the result at kMaxValueChars characters. An unreadable snapshot, or a missing
 * section or key, yields the capped default.
 */
#include "ScriptSnapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace installer {

namespace {

// Counted in characters, not bytes: only UTF-8 lead bytes and ASCII bytes count toward it.
constexpr std::size_t kMaxValueChars = 255;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Cut after 255 characters, never inside a UTF-8 sequence.
std::string CutValue(std::string value) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        // Continuation bytes (10xxxxxx) are skipped, so the cut lands on the lead byte of
        // character 256. For example, 255 ASCII letters followed by a two-byte letter resize to
        // 255 bytes.
        if ((byte & 0xC0u) != 0x80u) {
            if (chars == kMaxValueChars) {
                value.resize(i);
                break;
            }
            ++chars;
        }
    }
    return value;
}

std::string Unquote(const std::string& value) {
    // Only a matching pair is removed: "\"abc" stays as is, while "\"\"" becomes empty.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

std::string Slot(const std::string& section, const std::string& key) {
    // Lines are split on '\n', so no parsed name contains one and section/key pairs cannot
    // collide. Lowering only ASCII letters makes lookups case-insensitive for those alone.
    return Lowered(section) + '\n' + Lowered(key);
}

} // namespace

ScriptSnapshot ScriptSnapshot::Load(const std::string& path) {
    ScriptSnapshot snapshot;
    std::error_code error;
    // Only regular files: a pipe under the script's name must not hang the reader.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return snapshot;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return snapshot;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return snapshot;
    snapshot.readable_ = true;

    // Skips a UTF-8 byte order mark.
    std::size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string section;
    bool inSection = false;
    while (pos < bytes.size()) {
        const std::size_t newline = bytes.find('\n', pos);
        std::size_t stop = newline == std::string::npos ? bytes.size() : newline;
        const std::size_t next = newline == std::string::npos ? bytes.size() : newline + 1;
        // Accepts CRLF line ends as well as LF.
        if (stop > pos && bytes[stop - 1] == '\r')
            --stop;
        std::string text = bytes.substr(pos, stop - pos);
        pos = next;
        // Text after a NUL is junk to a C-string reader.
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        const std::string trimmed = Trim(text);
        if (trimmed.empty() || trimmed.front() == ';')
            continue;
        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            // Without ']' the rest of the line names the section; text after ']' is ignored.
            section =
                Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // An empty name such as "[ ]" drops every key until the next named section.
            inSection = !section.empty();
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        const std::string key = Trim(trimmed.substr(0, equals));
        if (key.empty())
            continue;
        // emplace keeps the first entry, so a repeated key keeps its earliest value; quotes stay
        // until Read.
        snapshot.values_.emplace(Slot(section, key), Trim(trimmed.substr(equals + 1)));
    }
    return snapshot;
}

std::string ScriptSnapshot::Read(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const std::string wantedSection = Trim(section);
    const std::string wantedKey = Trim(key);
    // The default is capped the same way as a found value.
    if (!readable_ || wantedSection.empty() || wantedKey.empty())
        return CutValue(defaultValue);
    const auto found = values_.find(Slot(wantedSection, wantedKey));
    if (found == values_.end())
        return CutValue(defaultValue);
    return CutValue(Unquote(found->second));
}

} // namespace installer
