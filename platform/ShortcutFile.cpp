/*
 * Turns Windows command lines into freedesktop desktop entries and reads such entries back.
 * SplitCommand finds the program through HostProgram and the arguments through the Windows
 * splitting rules. ExecLine quotes each part for the Exec key, and Create escapes every value and
 * writes the text through WriteFileAtomically. Read goes the other way, with UnescapeValue and
 * ParseExec undoing EscapeValue, the quoting and the doubled percent signs. SplitCommand and
 * HostProgram stat the disk, so their results depend on which files exist when they run.
 */
#include "ShortcutFile.h"
#include "PlainText.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive on ASCII only, so "RUN.EXE" matches, while ".exe" alone or anything shorter
// does not.
bool EndsWithExe(const std::string& path) {
    static const std::string exe = ".exe";
    if (path.size() <= exe.size())
        return false;
    for (std::size_t i = 0; i < exe.size(); ++i) {
        if (Lower(path[path.size() - exe.size() + i]) != exe[i])
            return false;
    }
    return true;
}

// "C:\Program Files\x" -> "/Program Files/x": the drive is the root, "\" a separator,
// doubled separators collapse.
std::string WindowsToHost(const std::string& path) {
    std::size_t start = 0;
    std::string out;
    // Only a letter followed by a colon counts as a drive: "C:x" becomes "/x", and a path without
    // a drive stays relative. The collapsing below also turns \\srv\share into /srv/share.
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) {
        out += '/';
        start = 2;
    }
    for (std::size_t at = start; at < path.size(); ++at) {
        const char c = path[at] == '\\' ? '/' : path[at];
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    return out;
}

// The Windows rules for the arguments of a command line: blanks separate outside quotes,
// a double quote toggles quoting, 2n backslashes before a quote are n backslashes, 2n+1
// are n and a literal quote; "" inside quotes is a literal quote.
std::vector<std::string> SplitWindowsArguments(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        if (at >= text.size())
            break;
        std::string arg;
        bool quoted = false;
        while (at < text.size() && (quoted || !IsBlank(text[at]))) {
            if (text[at] == '\\') {
                std::size_t count = 0;
                while (at < text.size() && text[at] == '\\') {
                    ++count;
                    ++at;
                }
                if (at < text.size() && text[at] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++at;
                    }
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (text[at] == '"') {
                // Inside quotes a doubled quote is one literal quote, so "a ""b"" c" yields a "b"
                // c. A bare "" toggles quoting twice and yields an empty argument, which is still
                // kept.
                if (quoted && at + 1 < text.size() && text[at + 1] == '"') {
                    arg += '"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            arg += text[at++];
        }
        out.push_back(arg);
    }
    return out;
}

// Percent signs are doubled so that a "%1" inside a path or argument is not read as a field code;
// ParseExec turns "%%" back into "%".
std::string DoublePercent(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives empty text.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The first regular file wins, in this order. "C:\Tools\run.exe" tries itself, then
// "/Tools/run.exe", "C:\Tools\run" and "/Tools/run". When none exists, the host form
// "/Tools/run.exe" is returned anyway, so a caller must check existence itself.
std::string ShortcutFile::HostProgram(const std::string& program) {
    if (IsRegularFile(program))
        return program;
    const std::string host = WindowsToHost(program);
    if (IsRegularFile(host))
        return host;
    for (const std::string& candidate : {program, host}) {
        if (EndsWithExe(candidate)) {
            const std::string bare = candidate.substr(0, candidate.size() - 4);
            if (IsRegularFile(bare))
                return bare;
        }
    }
    return host;
}

std::vector<std::string> ShortcutFile::SplitCommand(const std::string& command) {
    std::size_t start = 0;
    while (start < command.size() && IsBlank(command[start]))
        ++start;
    if (start >= command.size())
        return {};
    std::string program;
    std::size_t rest = command.size();
    // An unclosed quote makes the rest of the line the program, with no arguments. After a closing
    // quote, text glued to it joins the first argument.
    if (command[start] == '"') {
        const std::size_t close = command.find('"', start + 1);
        program = command.substr(start + 1, close == std::string::npos ? std::string::npos
                                                                       : close - start - 1);
        rest = close == std::string::npos ? command.size() : close + 1;
    } else {
        // Every blank is a place where the program might end: the longest prefix naming a
        // file wins; else the first one ending in ".exe"; else the first word.
        std::vector<std::size_t> ends;
        for (std::size_t at = start; at < command.size(); ++at) {
            if (IsBlank(command[at]))
                ends.push_back(at);
        }
        ends.push_back(command.size());
        std::size_t chosen = std::string::npos;
        // Longest prefix first: "C:\Program Files\a.exe -x" is tried whole, then up to "a.exe",
        // then up to "C:\Program". A run of blanks gives one candidate end per blank.
        for (auto it = ends.rbegin(); it != ends.rend() && chosen == std::string::npos; ++it) {
            if (IsRegularFile(HostProgram(command.substr(start, *it - start))))
                chosen = *it;
        }
        // When no prefix exists on disk, the shortest one ending in ".exe" is taken, so a missing
        // "C:\App Dir\a.exe /x" still splits after "a.exe".
        for (std::size_t i = 0; i < ends.size() && chosen == std::string::npos; ++i) {
            if (EndsWithExe(command.substr(start, ends[i] - start)))
                chosen = ends[i];
        }
        if (chosen == std::string::npos)
            chosen = ends.front();
        program = command.substr(start, chosen - start);
        rest = chosen;
    }
    std::vector<std::string> argv{HostProgram(program)};
    for (std::string& arg : SplitWindowsArguments(command.substr(rest)))
        argv.push_back(std::move(arg));
    return argv;
}

std::string ShortcutFile::QuoteExecArgument(const std::string& argument) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#`()";
    if (!argument.empty() && argument.find_first_of(reserved) == std::string::npos)
        return argument;
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string ShortcutFile::ExecLine(const std::string& command, const std::string& documentField) {
    std::vector<std::string> argv = SplitCommand(command);
    if (argv.empty())
        return {};
    const std::string& program = argv.front();
    // An existing file that the current user cannot execute is taken as a document; the command's
    // other arguments and documentField are then dropped.
    if (IsRegularFile(program) && ::access(program.c_str(), X_OK) != 0) {
        // A document: the desktop's opener starts whatever handles it.
        return "xdg-open " + QuoteExecArgument(DoublePercent(program));
    }
    std::string line = QuoteExecArgument(DoublePercent(program));
    bool fieldUsed = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += ' ';
        // Only the first "%1" becomes the field code, written unquoted so that the desktop expands
        // it; later ones are doubled like any other percent sign. "tool /o %1" with "%f" gives
        // "tool /o %f", and with no "%1" the field is appended at the end.
        if (!documentField.empty() && !fieldUsed && argv[i] == "%1") {
            line += documentField;
            fieldUsed = true;
        } else {
            line += QuoteExecArgument(DoublePercent(argv[i]));
        }
    }
    if (!documentField.empty() && !fieldUsed)
        line += " " + documentField;
    return line;
}

// Undoes QuoteExecArgument and DoublePercent: quotes group and are dropped, and a backslash inside
// quotes takes the next character literally. "%%" gives "%" inside or outside quotes, other field
// codes such as "%f" stay as they are, and a backslash outside quotes is kept.
std::vector<std::string> ShortcutFile::ParseExec(const std::string& exec) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        while (at < exec.size() && IsBlank(exec[at]))
            ++at;
        if (at >= exec.size())
            break;
        std::string arg;
        bool quoted = false;
        while (at < exec.size() && (quoted || !IsBlank(exec[at]))) {
            const char c = exec[at];
            if (c == '"') {
                quoted = !quoted;
                ++at;
            } else if (quoted && c == '\\' && at + 1 < exec.size()) {
                arg += exec[at + 1];
                at += 2;
            } else if (c == '%' && at + 1 < exec.size() && exec[at + 1] == '%') {
                arg += '%';
                at += 2;
            } else {
                arg += c;
                ++at;
            }
        }
        out.push_back(arg);
    }
    return out;
}

// Only a space at position 0 is escaped, so " a b" is written "\sa b".
std::string ShortcutFile::EscapeValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ShortcutFile::UnescapeValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is kept. An escape other than s, n, t or r drops the
        // backslash, so "\;" gives ";".
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += next; // "\\" and any other escaped character
        }
    }
    return out;
}

bool ShortcutFile::WriteFileAtomically(const std::string& path, const std::string& bytes,
                                       unsigned mode) {
    const std::string folder = ParentOf(path);
    // The temporary file is hidden in the target's own folder so that the rename stays on one file
    // system: "/d/a.desktop" uses "/d/.a.desktop.XXXXXX", and "a.desktop" uses
    // "./.a.desktop.XXXXXX".
    const std::string temp =
        (folder.empty() ? std::string(".") : folder) + "/." + BaseName(path) + ".XXXXXX";
    // mkostemp rewrites the X's in place, so it needs this writable, null-terminated copy, which
    // afterwards holds the real name for the rename and the unlink.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    // fchmod is not reduced by the umask, so mode replaces the 0600 that mkostemp creates with.
    bool ok = ::fchmod(fd.Get(), static_cast<mode_t>(mode)) == 0;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<std::size_t>(n);
    }
    // The contents reach the disk before the rename makes the name point to them.
    ok = ok && ::fsync(fd.Get()) == 0;
    // Close is the left operand, so it runs even when an earlier step failed.
    ok = fd.Close() && ok;
    ok = ok && ::rename(name.data(), path.c_str()) == 0;
    // On any failure the temporary file is removed and whatever was at path is left untouched.
    if (!ok)
        ::unlink(name.data());
    return ok;
}

bool ShortcutFile::Create(const std::string& path, const std::string& title,
                          const std::string& command, const std::string& workFolder,
                          const std::string& icon) {
    const std::string exec = ExecLine(command);
    if (path.empty() || exec.empty())
        return false;
    const std::vector<std::string> argv = SplitCommand(command);
    std::string work = workFolder;
    // The default work folder needs a slash in the program path; "/app" gives "/". For a document
    // this is the document's own folder.
    if (work.empty() && argv.front().find('/') != std::string::npos)
        work = ParentOf(argv.front());
    std::string name = title.empty() ? BaseName(argv.front()) : title;

    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    text += "Name=" + EscapeValue(name) + "\n";
    text += "Exec=" + EscapeValue(exec) + "\n";
    if (!work.empty())
        text += "Path=" + EscapeValue(work) + "\n";
    if (!icon.empty())
        text += "Icon=" + EscapeValue(icon) + "\n";
    text += "Terminal=false\n";
    return WriteFileAtomically(path, text, 0755);
}

std::optional<ShortcutEntry> ShortcutFile::Read(const std::string& path) {
    if (!IsRegularFile(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    ShortcutEntry entry;
    bool inGroup = false;
    bool found = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = PlainText::TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        if (trimmed.front() == '[') {
            // Any header ends the group before it. A second [Desktop Entry] group is read too, and
            // its keys override the earlier ones. A header without keys still counts as found.
            inGroup = trimmed == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string::npos)
            continue;
        // Keys match exactly, so localized ones such as "Name[fr]" are skipped. A repeated key
        // keeps its last value, and NoDisplay is set only by the exact text "true".
        const std::string key = PlainText::TrimBlanks(trimmed.substr(0, eq));
        const std::string value = UnescapeValue(PlainText::TrimBlanks(trimmed.substr(eq + 1)));
        if (key == "Type")
            entry.Type = value;
        else if (key == "Name")
            entry.Name = value;
        else if (key == "Exec")
            entry.Exec = value;
        else if (key == "Path")
            entry.Path = value;
        else if (key == "Icon")
            entry.Icon = value;
        else if (key == "MimeType")
            entry.MimeType = value;
        else if (key == "NoDisplay")
            entry.NoDisplay = value == "true";
    }
    if (!found)
        return std::nullopt;
    entry.ExecArgv = ParseExec(entry.Exec);
    entry.Executable = ::access(path.c_str(), X_OK) == 0;
    return entry;
}

} // namespace platform
