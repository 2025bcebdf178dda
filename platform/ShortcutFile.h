#pragma once
// The platform's shortcut: a freedesktop desktop entry (".desktop", executable bit set).
// Commands arrive in Windows form (a program path, quoted or not, then its arguments) and
// are turned into a desktop-entry Exec line that starts the same program with the same
// arguments.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ShortcutEntry {
    std::string Type;
    std::string Name;
    std::string Exec;                  // as written, unescaped from the file's string form
    std::vector<std::string> ExecArgv; // Exec split into the program and its arguments
    std::string Path;                  // working folder
    std::string Icon;
    std::string MimeType;
    bool NoDisplay = false;
    bool Executable = false; // the file's executable bit
};

class ShortcutFile {
public:
    static std::string ShortcutExtension() { return ".desktop"; }

    // Writes the entry atomically, replacing any file at path. An empty workFolder means
    // the program's own folder. False when the file cannot be written.
    static bool Create(const std::string& path, const std::string& title,
                       const std::string& command, const std::string& workFolder,
                       const std::string& icon = std::string());
    // The [Desktop Entry] group of a desktop entry; nullopt when the file has none.
    static std::optional<ShortcutEntry> Read(const std::string& path);

    // A Windows command line as program and arguments: a quoted program runs to its
    // closing quote; an unquoted one with blanks is the longest prefix that names an
    // existing file. Arguments follow the Windows rules (blanks separate, double quotes
    // group and are dropped). The program path is made a host path.
    static std::vector<std::string> SplitCommand(const std::string& command);
    // The program path as it is to be started here: Windows separators and a drive become
    // the host form when that names a file, and "x.exe" that does not exist becomes "x"
    // when that does.
    static std::string HostProgram(const std::string& program);

    // The Exec line for command. With documentField set, an argument "%1" becomes that
    // field code (such as "%f"), and it is appended when the command has none. A program
    // that is an existing file without the executable bit is a document: it is opened
    // with xdg-open.
    static std::string ExecLine(const std::string& command,
                                const std::string& documentField = std::string());
    // One argument quoted as the Exec key wants it (before the string escaping of the file).
    static std::string QuoteExecArgument(const std::string& argument);
    // An Exec value (already unescaped from the file's string form) split into arguments;
    // "%%" becomes "%".
    static std::vector<std::string> ParseExec(const std::string& exec);

    // A value for a string key of a desktop entry: backslash, line breaks and tabs escaped.
    static std::string EscapeValue(const std::string& text);
    static std::string UnescapeValue(const std::string& text);

    // Writes bytes to path through a temporary file in the same folder and a rename, with
    // the given permission bits. False when it cannot; nothing is left behind then.
    static bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                                    unsigned mode);
};

} // namespace platform
