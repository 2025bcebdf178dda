// Shortcuts as desktop entries: Windows commands turned into Exec lines (quoted and
// unquoted programs, blanks in paths, ".exe" names, documents), the file written and read
// back, quoting that survives a round trip.
#include "ShortcutFile.h"

#include "Sandbox.h"

#include <sys/stat.h>

#include <string>
#include <vector>

using platform::ShortcutFile;

namespace {

// Each test builds its programs and documents inside the sandbox, so command splitting can tell
// existing files apart from words.
class ShortcutFileTest : public kvtest::SandboxTest {
protected:
    // Writes a small shell script and makes it executable, so commands that name it resolve to a
    // real program.
    std::string Program(const std::string& relative) {
        const std::string path = WriteFile(relative, "#!/bin/sh\nexit 0\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Keeps only the permission bits. If stat fails, the zeroed struct yields 0.
    static unsigned ModeOf(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
};

TEST_F(ShortcutFileTest, ExtensionIsDesktop) {
    EXPECT_EQ(ShortcutFile::ShortcutExtension(), ".desktop");
}

TEST_F(ShortcutFileTest, CommandsSplitIntoProgramAndArguments) {
    const std::string spaced = Program("My Apps/the tool");
    const std::string plain = Program("bin/tool");
    const std::string bare = Program("Windows/Hoist1"); // installed without ".exe"
    struct Case {
        std::string command;
        std::vector<std::string> argv;
    } cases[] = {
        {plain, {plain}},
        {plain + " -x \"a b\" c", {plain, "-x", "a b", "c"}},
        {"\"" + spaced + "\" \"%1\"", {spaced, "%1"}},
        // Unquoted with blanks: the longest prefix that is a file.
        {spaced + " --open it", {spaced, "--open", "it"}},
        {spaced, {spaced}},
        // A ".exe" that does not exist, but does without the extension.
        {bare + ".exe /u:\"" + Path("app dir/install1.exu") + "\"",
         {bare, "/u:" + Path("app dir/install1.exu")}},
        // Nothing exists: up to the first ".exe", else the first word.
        {"C:\\Program Files\\Missing\\x.exe /s", {"/Program Files/Missing/x.exe", "/s"}},
        {"nothing here", {"nothing", "here"}},
        {"  ", {}},
        // Windows quoting of arguments.
        {plain + " a\\\"b \"c\"\"d\" e\\\\f", {plain, "a\"b", "c\"d", "e\\\\f"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutFile::SplitCommand(c.command), c.argv) << c.command;
}

// The field code replaces %1, or is appended when there is no %1. A literal percent is doubled, a
// dollar sign is escaped inside quotes, and a backslash is doubled inside quotes. A non-executable
// document is opened through xdg-open.
TEST_F(ShortcutFileTest, ExecLinesQuoteWhatTheDesktopWouldSplit) {
    const std::string spaced = Program("My Apps/the tool");
    const std::string plain = Program("bin/tool");
    const std::string doc = WriteFile("docs/read me.txt", "hello");
    ::chmod(doc.c_str(), 0644);
    struct Case {
        std::string command;
        std::string field;
        std::string exec;
    } cases[] = {
        {plain, "", plain},
        {"\"" + spaced + "\" \"%1\"", "%f", "\"" + spaced + "\" %f"},
        {plain, "%f", plain + " %f"}, // no "%1": the file is appended
        {plain + " 100% $HOME", "", plain + " 100%% \"\\$HOME\""},
        {plain + " a\\b", "", plain + " \"a\\\\b\""},
        {doc, "", "xdg-open \"" + doc + "\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutFile::ExecLine(c.command, c.field), c.exec) << c.command;
}

TEST_F(ShortcutFileTest, CreateWritesAnExecutableEntryThatReadsBack) {
    const std::string spaced = Program("My Apps/the tool");
    const std::string path = Path("home/.local/share/applications/Demo.desktop");
    ::mkdir(Path("home/.local/share/applications").c_str(), 0755);
    // The argument holds every character the desktop format treats specially; windowsQuoted is the
    // same text in Windows quoting, which SplitCommand must undo before the entry is written.
    const std::string odd = "it's \"odd\" $x `y` \\z 50%";
    const std::string windowsQuoted = "\"it's \\\"odd\\\" $x `y` \\z 50%\"";
    ASSERT_TRUE(ShortcutFile::Create(path, "Demo\\Tool\nTwo", spaced + " " + windowsQuoted, ""));
    EXPECT_EQ(ModeOf(path) & 0111, 0111u);
    const auto entry = ShortcutFile::Read(path);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Type, "Application");
    EXPECT_EQ(entry->Name, "Demo\\Tool\nTwo");
    // With no work folder given, the entry's Path is the folder holding the program.
    EXPECT_EQ(entry->Path, Path("My Apps"));
    EXPECT_TRUE(entry->Executable);
    EXPECT_EQ(entry->ExecArgv, (std::vector<std::string>{spaced, odd}));
    // One line per key: the line break of the title is escaped.
    const std::string text = ReadFile(path);
    // In the file, the title's backslash is written as two backslashes and its line break as
    // backslash-n.
    EXPECT_NE(text.find("Name=Demo\\\\Tool\\nTwo\n"), std::string::npos) << text;
    // No temporary file is left beside it.
    EXPECT_FALSE(
        kvtest::RunCommand("ls -A " + kvtest::ShellQuote(Path("home/.local/share/applications")))
            .out.find(".Demo") != std::string::npos);
}

// A given work folder and icon are written as they are. Writing over the same path with no work
// folder falls back to the program's own folder.
TEST_F(ShortcutFileTest, CreateUsesTheGivenWorkFolderAndIcon) {
    const std::string plain = Program("bin/tool");
    const std::string path = Path("Demo.desktop");
    ASSERT_TRUE(ShortcutFile::Create(path, "Demo", plain, Path("work"), Path("icon.png")));
    const auto entry = ShortcutFile::Read(path);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Path, Path("work"));
    EXPECT_EQ(entry->Icon, Path("icon.png"));
    // Replacing keeps one file with the new content.
    ASSERT_TRUE(ShortcutFile::Create(path, "Other", plain, "", ""));
    EXPECT_EQ(ShortcutFile::Read(path)->Name, "Other");
    EXPECT_EQ(ShortcutFile::Read(path)->Path, Path("bin"));
}

// A blank command and a missing target folder both fail without creating a file. A file without
// the desktop entry group does not read as a shortcut.
TEST_F(ShortcutFileTest, FailuresWriteNothing) {
    EXPECT_FALSE(ShortcutFile::Create(Path("Demo.desktop"), "Demo", "   ", ""));
    EXPECT_FALSE(ShortcutFile::Create(Path("no such folder/Demo.desktop"), "Demo", "/bin/sh", ""));
    EXPECT_FALSE(ShortcutFile::Read(Path("Demo.desktop")).has_value());
    WriteFile("other.desktop", "[Something Else]\nName=x\n");
    EXPECT_FALSE(ShortcutFile::Read(Path("other.desktop")).has_value());
}

// Values with a leading blank, a backslash, a tab or CR LF must survive escaping and unescaping.
// Each argument, quoted and placed after a program, must come back from ParseExec as the single
// second argument.
TEST_F(ShortcutFileTest, EscapingRoundTrips) {
    for (const std::string text : {" lead", "a\\b", "tab\there", "line\r\nbreak", "plain"}) {
        EXPECT_EQ(ShortcutFile::UnescapeValue(ShortcutFile::EscapeValue(text)), text);
    }
    for (const std::string arg : {"", "a b", "\"q\"", "$x", "`c`", "\\", "~", "ok"}) {
        EXPECT_EQ(ShortcutFile::ParseExec("prog " + ShortcutFile::QuoteExecArgument(arg)),
                  (std::vector<std::string>{"prog", arg}))
            << arg;
    }
}

} // namespace
