/*
 * Parses a setup script once into a map keyed by lower-cased section and key, then answers reads
 * from that map. Load sets readable_ only after the whole file was read; while it is false every
 * Read returns its default. Found values and defaults alike get the same 255-character cut.
 */
#include "installer/script/ScriptSnapshot.h"

#include "platform/PlainText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace installer {

namespace {

constexpr std::size_t kMaxValueChars = 255;

std::string Unquote(const std::string& value) {
    // Only a matched pair is dropped: "\"x\"" gives x, while "\"x" and a lone "\"" stay as
    // written.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// '\n' can separate section from key because neither can hold one: Load splits the bytes at '\n'
// before anything else.
std::string Slot(const std::string& section, const std::string& key) {
    return platform::PlainText::LowerAscii(section) + '\n' + platform::PlainText::LowerAscii(key);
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

    // A UTF-8 byte-order mark is skipped so that a first line starting with "[" is still seen as a
    // header.
    std::size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string section;
    bool inSection = false;
    while (pos < bytes.size()) {
        const std::size_t newline = bytes.find('\n', pos);
        std::size_t stop = newline == std::string::npos ? bytes.size() : newline;
        const std::size_t next = newline == std::string::npos ? bytes.size() : newline + 1;
        // Lines ending in CRLF lose the CR here, before trimming.
        if (stop > pos && bytes[stop - 1] == '\r')
            --stop;
        std::string text = bytes.substr(pos, stop - pos);
        pos = next;
        // Text after a NUL is junk to a C-string reader.
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        const std::string trimmed = platform::PlainText::TrimBlanks(text);
        // A ';' starts a comment only at the start of a line; inside a value it is kept, and
        // ReadScriptValue cuts it later.
        if (trimmed.empty() || trimmed.front() == ';')
            continue;
        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            // A header without "]" takes the rest of the line as its name. An empty name such as
            // "[]" clears inSection, so keys up to the next named header are dropped, as are keys
            // before any header.
            section = platform::PlainText::TrimBlanks(
                trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = !section.empty();
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        const std::string key = platform::PlainText::TrimBlanks(trimmed.substr(0, equals));
        if (key.empty())
            continue;
        // emplace leaves an existing slot unchanged, so the first occurrence of a key wins and
        // repeated sections of one name share their slots.
        snapshot.values_.emplace(Slot(section, key),
                                 platform::PlainText::TrimBlanks(trimmed.substr(equals + 1)));
    }
    return snapshot;
}

std::string ScriptSnapshot::Read(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const std::string wantedSection = platform::PlainText::TrimBlanks(section);
    const std::string wantedKey = platform::PlainText::TrimBlanks(key);
    // A blank section or key name gives the default without a lookup.
    if (!readable_ || wantedSection.empty() || wantedKey.empty())
        return platform::PlainText::CutToCharacters(defaultValue, kMaxValueChars);
    const auto found = values_.find(Slot(wantedSection, wantedKey));
    if (found == values_.end())
        return platform::PlainText::CutToCharacters(defaultValue, kMaxValueChars);
    return platform::PlainText::CutToCharacters(Unquote(found->second), kMaxValueChars);
}

} // namespace installer
