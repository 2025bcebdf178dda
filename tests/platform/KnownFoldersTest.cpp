/*
 * Checks how the platform layer maps the folders a Windows program asks for onto a Linux user's
 * folders: home, the XDG data and config homes, a keepvault root under the data home for
 * Windows-only folders, and the numbered special folders. The expectations rely on the sandbox
 * environment: HOME must be Path("home") and TMPDIR Path("tmp"). Tests change environment
 * variables or write user-dirs.dirs, then compare the returned strings. Each getter reads its
 * inputs again on every call, so a change made between calls is seen at once.
 */
#include "KnownFolders.h"

#include "Sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

using platform::KnownFolders;

namespace {

// Home() gives the folder the sandbox's HOME is expected to name; Exists only asks stat, so it
// follows symlinks and does not care about the entry's type.
class KnownFoldersTest : public kvtest::SandboxTest {
protected:
    std::string Home() const { return Path("home"); }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
};

// Each case pairs a getter with a path built from home, data home or config home, so changing one
// base changes every folder derived from it. std::function lets the static getters share one
// table.
TEST_F(KnownFoldersTest, EveryFolderDerivesFromTheEnvironment) {
    const std::string home = Home();
    const std::string data = home + "/.local/share";
    const std::string config = home + "/.config";
    const std::string root = data + "/keepvault";
    struct Case {
        const char* what;
        std::function<std::string()> get;
        std::string expected;
    };
    const Case cases[] = {
        {"Home", KnownFolders::Home, home},
        {"DataHome", KnownFolders::DataHome, data},
        {"ConfigHome", KnownFolders::ConfigHome, config},
        {"Root", KnownFolders::Root, root},
        {"Temp", KnownFolders::Temp, Path("tmp")},
        {"Windows", KnownFolders::Windows, root + "/Windows"},
        {"System", KnownFolders::System, root + "/Windows/System32"},
        {"ProgramFiles", KnownFolders::ProgramFiles, root + "/Program Files"},
        {"CommonFiles", KnownFolders::CommonFiles, root + "/Program Files/Common Files"},
        {"Programs", KnownFolders::Programs, data + "/applications"},
        {"Desktop", KnownFolders::Desktop, home + "/Desktop"},
        {"Startup", KnownFolders::Startup, config + "/autostart"},
        {"Fonts", KnownFolders::Fonts, data + "/fonts"},
        {"Personal", KnownFolders::Personal, home + "/Documents"},
        {"AppData", KnownFolders::AppData, config},
        {"Favorites", KnownFolders::Favorites, root + "/Favorites"},
        {"SendTo", KnownFolders::SendTo, root + "/SendTo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.get(), c.expected) << c.what;
}

// An unset XDG_DATA_HOME, a relative XDG_CONFIG_HOME and an unset TMPDIR each fall back to a
// default. Trailing slashes are stripped, so "tmp//" reads back as Path("tmp"), and Root sits
// under the trimmed data home.
TEST_F(KnownFoldersTest, FallbacksWhenVariablesAreMissingOrRelative) {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // relative values are to be ignored
    ::unsetenv("TMPDIR");
    EXPECT_EQ(KnownFolders::DataHome(), Home() + "/.local/share");
    EXPECT_EQ(KnownFolders::ConfigHome(), Home() + "/.config");
    EXPECT_EQ(KnownFolders::Temp(), "/tmp");

    ::setenv("TMPDIR", (Path("tmp") + "//").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Path("data") + "/").c_str(), 1);
    EXPECT_EQ(KnownFolders::Temp(), Path("tmp"));
    EXPECT_EQ(KnownFolders::Root(), Path("data") + "/keepvault");
}

// Changing HOME after a first call moves both Desktop and Home, so no result is kept between
// calls. A blank inside the folder name is kept as it is.
TEST_F(KnownFoldersTest, ReadsTheEnvironmentOnEveryCall) {
    const std::string before = KnownFolders::Desktop();
    ::setenv("HOME", Path("other home").c_str(), 1);
    EXPECT_NE(KnownFolders::Desktop(), before);
    EXPECT_EQ(KnownFolders::Desktop(), Path("other home") + "/Desktop");
    EXPECT_EQ(KnownFolders::Home(), Path("other home"));
}

// Quoted values expand $HOME, and an absolute path loses its trailing slash. Entries other than
// desktop and documents are still reachable through SpecialFolder, as XDG_MUSIC_DIR is through
// 0x0D.
TEST_F(KnownFoldersTest, UserDirsFileNamesDesktopAndDocuments) {
    WriteFile("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                             "XDG_DOCUMENTS_DIR=\"/srv/docs of mine/\"\n"
                                             "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(KnownFolders::Desktop(), Home() + "/Schreibtisch");
    EXPECT_EQ(KnownFolders::Personal(), "/srv/docs of mine");
    EXPECT_EQ(KnownFolders::SpecialFolder(0x10), Home() + "/Schreibtisch");
    EXPECT_EQ(KnownFolders::SpecialFolder(0x0D), Home() + "/Musik");
}

// A relative path, a CR before the newline, NUL bytes and an empty value are all passed over, so
// both folders keep their defaults under home.
TEST_F(KnownFoldersTest, UserDirsFileWithJunkFallsBack) {
    WriteFile("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=relative/path\r\n" +
                                                 std::string(3, '\0') + "junk\n" +
                                                 "XDG_DOCUMENTS_DIR=\r\n");
    EXPECT_EQ(KnownFolders::Desktop(), Home() + "/Desktop");
    EXPECT_EQ(KnownFolders::Personal(), Home() + "/Documents");
}

// Negative numbers, numbers past the flag range and numbers with no folder give "" rather than a
// guess. ORing in 0x8000 gives the same path as the plain number.
TEST_F(KnownFoldersTest, SpecialFolderNumbers) {
    const std::string data = Home() + "/.local/share";
    const std::string config = Home() + "/.config";
    const std::string root = data + "/keepvault";
    const struct {
        int csidl;
        std::string expected;
    } cases[] = {
        {0x02, data + "/applications"},
        {0x05, Home() + "/Documents"},
        {0x06, root + "/Favorites"},
        {0x07, config + "/autostart"},
        {0x09, root + "/SendTo"},
        {0x0B, data + "/applications"},
        {0x10, Home() + "/Desktop"},
        {0x14, data + "/fonts"},
        {0x1A, config},
        {0x24, root + "/Windows"},
        {0x25, root + "/Windows/System32"},
        {0x26, root + "/Program Files"},
        {0x2B, root + "/Program Files/Common Files"},
        {0x8000 | 0x1A, config}, // the create flag changes nothing here
        {0x03, ""},              // control panel: no folder
        {0x3F, ""},
        {-1, ""},
        {0x10000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnownFolders::SpecialFolder(c.csidl), c.expected) << "csidl " << c.csidl;
}

// Folders shared by all users are given only when the effective user id is 0. Any other user gets
// "" from CommonPrograms and from 0x16 to 0x19, so each run checks whichever branch applies.
TEST_F(KnownFoldersTest, AllUsersFoldersOnlyForRoot) {
    if (::geteuid() == 0) {
        EXPECT_EQ(KnownFolders::CommonPrograms(), "/usr/local/share/applications");
        EXPECT_EQ(KnownFolders::SpecialFolder(0x17), "/usr/local/share/applications");
        EXPECT_EQ(KnownFolders::SpecialFolder(0x18), "/etc/xdg/autostart");
        EXPECT_EQ(KnownFolders::SpecialFolder(0x19), ""); // no desktop shared by all users
        return;
    }
    EXPECT_EQ(KnownFolders::CommonPrograms(), "");
    for (int csidl : {0x16, 0x17, 0x18, 0x19})
        EXPECT_EQ(KnownFolders::SpecialFolder(csidl), "") << "csidl " << csidl;
}

// Asking for every number from 0 to 0x3F must have no side effect: none of the four checked
// folders exists afterwards.
TEST_F(KnownFoldersTest, AskingCreatesNothing) {
    for (int csidl = 0; csidl < 0x40; ++csidl)
        KnownFolders::SpecialFolder(csidl);
    EXPECT_FALSE(Exists(KnownFolders::Root()));
    EXPECT_FALSE(Exists(KnownFolders::Desktop()));
    EXPECT_FALSE(Exists(KnownFolders::Programs()));
    EXPECT_FALSE(Exists(KnownFolders::Startup()));
}

} // namespace
