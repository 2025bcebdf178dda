/*
 * Tests the INI reader and writer. Lookups match section and key names without regard to case and
 * trim blanks, values are cut to 255 characters, and odd bytes in a file neither stop the reader
 * nor hide later lines. Writes change only the key's own line while keeping the byte-order mark,
 * the line endings, the file mode and symlinks. Write refuses input that would add lines or alter
 * the file's structure, and processes writing one file at once keep every key. Each test builds
 * its files in the sandbox and checks them through ReadFile or ProfileFile itself.
 */
#include "ProfileFile.h"

#include "Sandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using platform::ProfileFile;

namespace {

class ProfileFileTest : public kvtest::SandboxTest {};

// Names are trimmed before comparing, so " SETUP " finds [Setup]. A quoted value keeps its inner
// blanks without the quotes, a line starting with ';' is a comment and never a key, and an empty
// section or key gives the default.
TEST_F(ProfileFileTest, ReadsWithoutRegardToCaseAndTrimsBlanks) {
    const std::string ini = WriteFile("setup.ini", "; comment line\r\n"
                                                   "[Setup]\r\n"
                                                   "  AppName  =   Orvane Tool  \r\n"
                                                   "Quoted=\"  padded value  \"\r\n"
                                                   "Empty=\r\n"
                                                   ";Hidden=not a key\r\n"
                                                   "[ Other Section ]\r\n"
                                                   "AppName=second\r\n");
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"setup", "APPNAME", "Orvane Tool"},
        {" SETUP ", " appname ", "Orvane Tool"},
        {"Setup", "Quoted", "  padded value  "},
        {"Setup", "Empty", ""},
        {"Setup", ";Hidden", "dflt"},
        {"other section", "appname", "second"},
        {"Setup", "Missing", "dflt"},
        {"Missing", "AppName", "dflt"},
        {"", "AppName", "dflt"},
        {"Setup", "", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileFile::Read(ini, c.section, c.key, "dflt"), c.expected)
            << c.section << "/" << c.key;
    // A missing file, a folder and a named pipe all give the default. The pipe case also shows
    // that Read does not wait for a writer, and Write to a pipe reports false.
    EXPECT_EQ(ProfileFile::Read(Path("no such.ini"), "Setup", "AppName", "dflt"), "dflt");
    EXPECT_EQ(ProfileFile::Read(Path("home"), "Setup", "AppName", "dflt"), "dflt"); // a folder
    ASSERT_EQ(::mkfifo(Path("pipe.ini").c_str(), 0644), 0);
    EXPECT_EQ(ProfileFile::Read(Path("pipe.ini"), "Setup", "AppName", "dflt"), "dflt");
    EXPECT_FALSE(ProfileFile::Write(Path("pipe.ini"), "Setup", "AppName", "x"));
}

// The limit applies to the default as well as to a stored value: a 1000-character default comes
// back as 255 characters.
TEST_F(ProfileFileTest, ValuesAreCutTo255Characters) {
    const std::string longValue(1000, 'x');
    const std::string ini = WriteFile("long.ini", "[s]\nk=" + longValue + "\n");
    EXPECT_EQ(ProfileFile::Read(ini, "s", "k", ""), std::string(255, 'x'));
    EXPECT_EQ(ProfileFile::Read(ini, "s", "missing", longValue), std::string(255, 'x'));

    // Never in the middle of a UTF-8 character.
    std::string umlauts;
    // 300 two-byte "ü" make 600 bytes. The limit counts characters, so 255 of them are 510 bytes;
    // a cut at byte 255 would split a character.
    for (int i = 0; i < 300; ++i)
        umlauts += "\xC3\xBC";
    const std::string utf8 = WriteFile("utf8.ini", "[s]\nk=" + umlauts + "\n");
    EXPECT_EQ(ProfileFile::Read(utf8, "s", "k", ""), umlauts.substr(0, 510));
}

// A NUL ends a value, so "ab\0cd" reads as "ab"; that literal needs its explicit length 18 to keep
// the bytes after the NUL. A byte-order mark is skipped, a 200000-byte line does not hide the next
// line, and an unclosed "[Setup" still opens the section. A lone CR does not end a line, so
// "[Setup]\rKey=cr\r" holds no key line.
TEST_F(ProfileFileTest, OddFilesReadWithoutTrouble) {
    const struct {
        const char* what;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[Setup]\r\nKey=bom\r\n", "bom"},
        {"no newline at all", "[Setup]", "dflt"},
        {"last line without newline", "[Setup]\nKey=tail", "tail"},
        {"NUL inside value", std::string("[Setup]\nKey=ab\0cd\n", 18), "ab"},
        {"NUL junk before", std::string("\0\0\0\xFF\xFE\n[Setup]\nKey=ok\n", 22), "ok"},
        {"over-long line", "[Setup]\n" + std::string(200000, 'z') + "\nKey=after\n", "after"},
        {"unclosed section", "[Setup\nKey=open\n", "open"},
        {"only junk", std::string(5000, '\0'), "dflt"},
        {"empty file", "", "dflt"},
        {"bare CR line ends", "[Setup]\rKey=cr\r", "dflt"},
    };
    for (const auto& c : cases) {
        const std::string ini = WriteFile("odd.ini", c.bytes);
        EXPECT_EQ(ProfileFile::Read(ini, "Setup", "Key", "dflt"), c.expected) << c.what;
        // Keys and Sections are called only to show they cope with the same bytes; their results
        // are not checked.
        ProfileFile::Keys(ini, "Setup");
        ProfileFile::Sections(ini);
    }
}

// "OPTIONS"/"HEIGHT" finds [Options] height without regard to case. Only that line is rewritten,
// and it keeps the stored spelling "height"; the byte-order mark, the CRLF endings and the
// same-named key in [Other] are left as they were.
TEST_F(ProfileFileTest, WritingReplacesOnlyTheKeysLine) {
    const std::string original = "\xEF\xBB\xBF; settings\r\n"
                                 "[Options]\r\n"
                                 "Width = 100\r\n"
                                 "height=200\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "Width=7\r\n";
    const std::string ini = WriteFile("app.ini", original);
    ASSERT_TRUE(ProfileFile::Write(ini, "OPTIONS", "HEIGHT", "250"));
    EXPECT_EQ(ReadFile(ini), "\xEF\xBB\xBF; settings\r\n"
                             "[Options]\r\n"
                             "Width = 100\r\n"
                             "height=250\r\n"
                             "\r\n"
                             "[Other]\r\n"
                             "Width=7\r\n");
    EXPECT_EQ(ProfileFile::Read(ini, "options", "height", ""), "250");
    EXPECT_EQ(ProfileFile::Read(ini, "other", "width", ""), "7");
}

// A new key goes after the last key of its section, before the blank line ahead of the next
// section, and a new section goes at the end. The last line "X=1" had no line end, so it gets one
// before "Y=2" follows. Added lines use the file's own line end, so an LF-only file stays LF-only.
TEST_F(ProfileFileTest, WritingAddsKeysAndSectionsKeepingLineEnds) {
    const std::string ini = WriteFile("app.ini", "[Options]\r\n"
                                                 "Width=100\r\n"
                                                 "\r\n"
                                                 "[Other]\r\n"
                                                 "X=1");
    ASSERT_TRUE(ProfileFile::Write(ini, "Options", "Depth", "3"));
    ASSERT_TRUE(ProfileFile::Write(ini, "Other", "Y", "2"));
    ASSERT_TRUE(ProfileFile::Write(ini, "New", "Z", "three words"));
    EXPECT_EQ(ReadFile(ini), "[Options]\r\n"
                             "Width=100\r\n"
                             "Depth=3\r\n"
                             "\r\n"
                             "[Other]\r\n"
                             "X=1\r\n"
                             "Y=2\r\n"
                             "[New]\r\n"
                             "Z=three words\r\n");

    const std::string unix = WriteFile("unix.ini", "[a]\nk=v\n");
    ASSERT_TRUE(ProfileFile::Write(unix, "b", "k", "w"));
    EXPECT_EQ(ReadFile(unix), "[a]\nk=v\n[b]\nk=w\n");
}

// A file that does not exist yet is created with CRLF line ends, and Keys lists names in the order
// they were written.
TEST_F(ProfileFileTest, NewFilesGetCrLf) {
    const std::string ini = Path("fresh.ini");
    ASSERT_TRUE(ProfileFile::Write(ini, "Setup", "AppName", "Tool"));
    ASSERT_TRUE(ProfileFile::Write(ini, "Setup", "Version", "1.0"));
    EXPECT_EQ(ReadFile(ini), "[Setup]\r\nAppName=Tool\r\nVersion=1.0\r\n");
    EXPECT_EQ(ProfileFile::Keys(ini, "setup"), (std::vector<std::string>{"AppName", "Version"}));
}

// Each case would add lines or a NUL, give a key that reads back differently, or break a section
// header: a value with CR or LF, a key holding '=' or starting with ';', an empty name, or a
// section name with ']'. All are refused and the file stays byte for byte the same. A missing
// folder is not created.
TEST_F(ProfileFileTest, WritingRefusesWhatWouldBreakTheFile) {
    const std::string original = "[s]\r\nk=v\r\n";
    const std::string ini = WriteFile("app.ini", original);
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"s", "k", "two\r\n[injected]\r\nlines"},
        {"s", "k", std::string("nul\0inside", 10)},
        {"s", "a=b", "v"},
        {"s", ";comment", "v"},
        {"s", "", "v"},
        {"", "k", "v"},
        {"bad]name", "k", "v"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ProfileFile::Write(ini, c.section, c.key, c.value)) << c.key;
    EXPECT_EQ(ReadFile(ini), original);
    EXPECT_FALSE(ProfileFile::Write(Path("no folder/app.ini"), "s", "k", "v"));
}

// With mode 0444 a non-root process cannot open the file for writing, so Write reports false and
// the contents stay as they were.
TEST_F(ProfileFileTest, ReadOnlyFileIsNotWritten) {
    const std::string ini = WriteFile("ro.ini", "[s]\nk=v\n");
    ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
    EXPECT_FALSE(ProfileFile::Write(ini, "s", "k", "changed"));
    EXPECT_EQ(ReadFile(ini), "[s]\nk=v\n");
}

// Writing through a symlink changes the file it points to, leaves the link a link and keeps mode
// 0640. The folder then holds only its two entries, so no helper file used while writing is left
// behind.
TEST_F(ProfileFileTest, WritingKeepsModeLinksAndLeavesNoTemporaryFiles) {
    const std::string ini = WriteFile("dir/real.ini", "[s]\nk=v\n");
    ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
    const std::string link = Path("dir/link.ini");
    ASSERT_EQ(::symlink("real.ini", link.c_str()), 0);
    ASSERT_TRUE(ProfileFile::Write(link, "s", "k", "new"));

    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(ini), "[s]\nk=new\n");
    auto listing = kvtest::RunCommand("ls -A " + kvtest::ShellQuote(Path("dir")));
    EXPECT_EQ(listing.out, "link.ini\nreal.ini\n");
}

// Sections whose names differ only in case count as one, listed once under the first spelling.
// Their keys are listed together in file order, with "B" dropped as a repeat of "b", and the
// commented "[NotASection]" is no section. A missing section or file gives an empty list.
TEST_F(ProfileFileTest, SectionsAndKeysInFileOrder) {
    const std::string ini = WriteFile("list.ini", "[Zeta]\nb=1\na=2\nB=3\n[alpha]\nx=1\n"
                                                  "[ZETA]\nc=4\n; [NotASection]\n");
    EXPECT_EQ(ProfileFile::Sections(ini), (std::vector<std::string>{"Zeta", "alpha"}));
    EXPECT_EQ(ProfileFile::Keys(ini, "zeta"), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(ProfileFile::Keys(ini, "missing").empty());
    EXPECT_TRUE(ProfileFile::Sections(Path("missing.ini")).empty());
}

// Blanks, quotes and non-ASCII bytes pass through unchanged in the path and in the section, key
// and value. The placeholder file is written only so that the folder exists.
TEST_F(ProfileFileTest, NamesWithSpacesQuotesAndNonAscii) {
    const std::string ini = Path("my \"odd\" folder ü/set up.ini");
    WriteFile("my \"odd\" folder ü/placeholder", "");
    ASSERT_TRUE(ProfileFile::Write(ini, "Größe", "Schlüssel", "Wert mit ü"));
    EXPECT_EQ(ProfileFile::Read(ini, "Größe", "Schlüssel", ""), "Wert mit ü");
}

// Processes writing into one file at once never lose each other's keys.
TEST_F(ProfileFileTest, ConcurrentWritersKeepEveryKey) {
    // The test runs twice. Once an existing [Keep] Me=1 must survive the writers; once no file
    // exists, so the processes also race to create it.
    for (const bool existing : {true, false}) {
        const std::string ini = Path(existing ? "shared.ini" : "fresh.ini");
        if (existing)
            WriteFile("shared.ini", "[Keep]\r\nMe=1\r\n");
        constexpr int kProcesses = 5;
        constexpr int kKeysEach = 20;
        std::vector<pid_t> children;
        // Five forked children each write 20 keys spread over sections S0 to S2. The name P<p>K<k>
        // differs for every one of the 100 keys, so each must be found afterwards.
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child leaves through _exit, so it runs none of the exit handlers of its copy of
            // the parent; exit code 1 reports any failed Write.
            if (pid == 0) {
                bool ok = true;
                // Write stands before "&& ok" so it still runs for every key after an earlier
                // failure.
                for (int k = 0; k < kKeysEach; ++k)
                    ok = ProfileFile::Write(ini, "S" + std::to_string(k % 3),
                                            "P" + std::to_string(p) + "K" + std::to_string(k),
                                            std::to_string(k)) &&
                         ok;
                ::_exit(ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // "lost" as the default makes any missing key show up in the failure message.
        for (int p = 0; p < kProcesses; ++p) {
            for (int k = 0; k < kKeysEach; ++k) {
                EXPECT_EQ(ProfileFile::Read(ini, "S" + std::to_string(k % 3),
                                            "P" + std::to_string(p) + "K" + std::to_string(k),
                                            "lost"),
                          std::to_string(k));
            }
        }
        if (existing) {
            EXPECT_EQ(ProfileFile::Read(ini, "Keep", "Me", "lost"), "1");
        }
    }
}

} // namespace
