#include "ProfileFile.h"

#include "PlainText.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace platform {

namespace {

constexpr std::size_t kMaxValueChars = 255; // what fits a 256-character buffer

// Whole file; nullopt when it cannot be read.
std::optional<std::string> Slurp(const std::string& path) {
    // O_NONBLOCK: a pipe under the file's name must not hang the reader.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// One line of the file: where it starts, its text without line end, and how it is parsed.
struct Line {
    enum class Kind { Other, Section, Key };
    std::size_t begin = 0;  // offset of the first byte
    std::size_t length = 0; // bytes of text, without CR/LF
    std::size_t end = 0;    // offset after the line end
    Kind kind = Kind::Other;
    std::string name;  // section or key, trimmed
    std::string value; // raw value, trimmed (keys only)
};

std::vector<Line> Parse(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < bytes.size()) {
        Line line;
        line.begin = pos;
        std::size_t newline = bytes.find('\n', pos);
        std::size_t stop = newline == std::string::npos ? bytes.size() : newline;
        line.end = newline == std::string::npos ? bytes.size() : newline + 1;
        std::size_t textEnd = stop;
        if (textEnd > pos && bytes[textEnd - 1] == '\r')
            --textEnd;
        line.length = textEnd - pos;
        std::string text = bytes.substr(pos, line.length);
        // Text after a NUL is junk to a C-string reader; never let it reach a name or value.
        std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        std::string trimmed = PlainText::TrimBlanks(text);
        if (!trimmed.empty() && trimmed.front() == '[') {
            line.kind = Line::Kind::Section;
            std::size_t close = trimmed.find(']');
            line.name = PlainText::TrimBlanks(
                trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!trimmed.empty() && trimmed.front() != ';') {
            std::size_t equals = trimmed.find('=');
            if (equals != std::string::npos) {
                line.kind = Line::Kind::Key;
                line.name = PlainText::TrimBlanks(trimmed.substr(0, equals));
                line.value = PlainText::TrimBlanks(trimmed.substr(equals + 1));
            }
        }
        pos = line.end;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Texts that would change the file's structure when written into it.
bool SafeText(const std::string& text, const char* alsoRefused) {
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
        for (const char* p = alsoRefused; *p; ++p) {
            if (c == *p)
                return false;
        }
    }
    return true;
}

// The file the name finally points at, so that writing keeps a symbolic link intact.
std::string ResolveTarget(const std::string& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(file.c_str(), nullptr);
        if (real) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return file;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary file beside the target, then rename: readers see the old or the new file.
// A new file gets the usual 0666 less the umask, an existing one keeps its mode.
bool ReplaceAtomically(const std::string& file, const std::string& bytes,
                       std::optional<mode_t> keepMode) {
    std::string temp;
    int raw = -1;
    for (unsigned attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = file + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST)
            return false;
    }
    UniqueFd fd(raw);
    if (fd.Get() < 0)
        return false;
    bool ok = (!keepMode || ::fchmod(fd.Get(), *keepMode) == 0) && WriteAll(fd.Get(), bytes) &&
              ::fsync(fd.Get()) == 0;
    ok = ::close(fd.Release()) == 0 && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

// The file's bytes with the key set: only the key's line changes when it exists, else the
// key is added to the section's end, or the section to the file's end.
std::string Edited(const std::string& bytes, const std::string& name, const std::string& keyName,
                   const std::string& value) {
    // Keep the file's own line ends; new files get CR LF.
    std::string eol = "\r\n";
    std::size_t firstNewline = bytes.find('\n');
    if (firstNewline != std::string::npos && (firstNewline == 0 || bytes[firstNewline - 1] != '\r'))
        eol = "\n";

    const std::vector<Line> lines = Parse(bytes);
    bool inSection = false;
    std::optional<std::size_t> sectionLine; // first matching section header
    std::optional<std::size_t> lastContent; // last non-blank line of that section
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Line::Kind::Section) {
            if (inSection && sectionLine)
                break; // only the first section of that name is extended
            inSection = PlainText::SameIgnoringAsciiCase(line.name, name);
            if (inSection) {
                sectionLine = i;
                lastContent = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (line.kind == Line::Kind::Key && PlainText::SameIgnoringAsciiCase(line.name, keyName)) {
            std::string replacement = line.name + "=" + value;
            std::string updated = bytes;
            updated.replace(line.begin, line.length, replacement);
            return updated;
        }
        if (!PlainText::TrimBlanks(bytes.substr(line.begin, line.length)).empty())
            lastContent = i;
    }

    std::string addition = keyName + "=" + value + eol;
    std::string updated = bytes;
    if (sectionLine) {
        const Line& after = lines[*lastContent];
        std::size_t insertAt = after.end;
        if (bytes[after.end - 1] != '\n') // last line of the file, without a line end
            addition = eol + addition;
        updated.insert(insertAt, addition);
    } else {
        std::string prefix;
        if (!updated.empty() && updated.back() != '\n')
            prefix = eol;
        updated += prefix + "[" + name + "]" + eol + addition;
    }
    return updated;
}

} // namespace

std::string ProfileFile::Read(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& defaultValue) {
    const std::string wantedSection = PlainText::TrimBlanks(section);
    const std::string wantedKey = PlainText::TrimBlanks(key);
    const std::string fallback = PlainText::CutToCharacters(defaultValue, kMaxValueChars);
    if (wantedSection.empty() || wantedKey.empty())
        return fallback;
    std::optional<std::string> bytes = Slurp(file);
    if (!bytes)
        return fallback;
    bool inSection = false;
    for (const Line& line : Parse(*bytes)) {
        if (line.kind == Line::Kind::Section)
            inSection = PlainText::SameIgnoringAsciiCase(line.name, wantedSection);
        else if (inSection && line.kind == Line::Kind::Key &&
                 PlainText::SameIgnoringAsciiCase(line.name, wantedKey))
            return PlainText::CutToCharacters(Unquote(line.value), kMaxValueChars);
    }
    return fallback;
}

bool ProfileFile::Write(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    const std::string name = PlainText::TrimBlanks(section);
    const std::string keyName = PlainText::TrimBlanks(key);
    if (file.empty() || name.empty() || keyName.empty() || !SafeText(name, "]") ||
        !SafeText(keyName, "=") || keyName.front() == ';' || keyName.front() == '[' ||
        !SafeText(value, ""))
        return false;
    const std::string target = ResolveTarget(file);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        UniqueFd lock(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (lock.Get() < 0) {
            if (errno != ENOENT)
                return false;
            // Made empty first, so that writers racing for a new file take turns too.
            int made = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (made < 0 && errno != EEXIST)
                return false;
            if (made >= 0)
                ::close(made);
            continue;
        }
        struct stat st {};
        // The owner's write bit is the read-only attribute, which even root respects.
        if (::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 ||
            ::access(target.c_str(), W_OK) != 0)
            return false;
        // Writers take turns; the one before may have replaced the file meanwhile.
        while (::flock(lock.Get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        struct stat now {};
        if (::stat(target.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
            continue;
        std::optional<std::string> bytes = Slurp(target);
        if (!bytes)
            return false;
        return ReplaceAtomically(target, Edited(*bytes, name, keyName, value),
                                 static_cast<mode_t>(now.st_mode & 07777));
    }
    return false;
}

std::vector<std::string> ProfileFile::Keys(const std::string& file, const std::string& section) {
    std::vector<std::string> keys;
    const std::string wanted = PlainText::TrimBlanks(section);
    std::optional<std::string> bytes = Slurp(file);
    if (!bytes || wanted.empty())
        return keys;
    bool inSection = false;
    for (const Line& line : Parse(*bytes)) {
        if (line.kind == Line::Kind::Section) {
            inSection = PlainText::SameIgnoringAsciiCase(line.name, wanted);
        } else if (inSection && line.kind == Line::Kind::Key && !line.name.empty()) {
            bool seen = false;
            for (const std::string& k : keys)
                seen = seen || PlainText::SameIgnoringAsciiCase(k, line.name);
            if (!seen)
                keys.push_back(line.name);
        }
    }
    return keys;
}

std::vector<std::string> ProfileFile::Sections(const std::string& file) {
    std::vector<std::string> sections;
    std::optional<std::string> bytes = Slurp(file);
    if (!bytes)
        return sections;
    for (const Line& line : Parse(*bytes)) {
        if (line.kind != Line::Kind::Section || line.name.empty())
            continue;
        bool seen = false;
        for (const std::string& s : sections)
            seen = seen || PlainText::SameIgnoringAsciiCase(s, line.name);
        if (!seen)
            sections.push_back(line.name);
    }
    return sections;
}

} // namespace platform
