/*
 * Tests the system-facing parts of wbxIOHandler. It covers registry values read, written and
 * deleted through numeric hive constants, then checked directly in RegistryStore to see the key
 * layout. It also covers folder paths looked up by numeric identifier, from registry values or
 * from KnownFolders, the Windows, system and temporary folders, and key/value profile files. Every
 * path that is returned ends with "/". Lookups of folders that do not exist yet must not create
 * them. Each test starts from the sandbox that SandboxTest provides.
 */
#include "wbxIOHandler.h"

#include "KnownFolders.h"
#include "RegistryStore.h"
#include "Sandbox.h"

#include <unistd.h>

#include <string>

using platform::Hive;
using platform::KnownFolders;
using platform::RegistryStore;

namespace {

class wbxIOHandlerSystemTest : public kvtest::SandboxTest {
protected:
    wbxIOHandler io;
    // The hive numbers come from wbxIOHandler itself, so the tests pass the same values its
    // callers do.
    static constexpr std::uint32_t kCurrentUser = wbxIOHandler::HKEY_CURRENT_USER;
    static constexpr std::uint32_t kLocalMachine = wbxIOHandler::HKEY_LOCAL_MACHINE;
};

TEST_F(wbxIOHandlerSystemTest, RegistryValuesRoundTrip) {
    // The key path is parent, company and application joined by backslashes, as the KeyExists
    // check below confirms.
    ASSERT_TRUE(
        io.SetRegValue("Orvane", "Tessellar 2.0", "Width", "1200", "Software", kCurrentUser));
    EXPECT_TRUE(
        RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Software\\Orvane\\Tessellar 2.0"));
    // Key and value names are matched without regard to case, so this lookup in mixed case finds
    // the value written above.
    EXPECT_EQ(io.GetRegValue("orvane", "TESSELLAR 2.0", "width", "0", "software", kCurrentUser),
              "1200");
    // Another hive is another store.
    EXPECT_EQ(io.GetRegValue("Orvane", "Tessellar 2.0", "Width", "dflt", "Software", kLocalMachine),
              "dflt");
    // An empty value name sets the key's unnamed value; non-ASCII text and quotes must come back
    // unchanged.
    const std::string text = "Größe \"mit\" Anführung";
    ASSERT_TRUE(io.SetRegValue("Orvane", "Tessellar 2.0", "", text, "Software", kCurrentUser));
    EXPECT_EQ(io.GetRegValue("Orvane", "Tessellar 2.0", "", "", "Software", kCurrentUser), text);
}

// An empty company or parent is left out of the path rather than producing a doubled or leading
// backslash.
TEST_F(wbxIOHandlerSystemTest, KeyPathLeavesOutEmptyParts) {
    ASSERT_TRUE(io.SetRegValue("", "App", "v", "1", "Software", kCurrentUser));
    EXPECT_TRUE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Software\\App"));
    ASSERT_TRUE(io.SetRegValue("Company", "", "v", "2", "", kCurrentUser));
    EXPECT_TRUE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Company"));
    EXPECT_EQ(io.GetRegValue("Company", "", "v", "", "", kCurrentUser), "2");
}

// GetRegValue cuts a string value at its first NUL and returns a DWORD as decimal text. A hive
// number that is not a predefined key gives the default on read and false on write.
TEST_F(wbxIOHandlerSystemTest, GetRegValueDefaultsAndEmbeddedNul) {
    EXPECT_EQ(io.GetRegValue("Orvane", "None", "Missing", "the default", "Software", kCurrentUser),
              "the default");
    auto& store = RegistryStore::ForUser();
    ASSERT_TRUE(store.SetString(Hive::CurrentUser, "Software\\Orvane\\App", "Nul",
                                std::string("before\0after", 12)));
    EXPECT_EQ(io.GetRegValue("Orvane", "App", "Nul", "", "Software", kCurrentUser), "before");
    ASSERT_TRUE(store.SetDword(Hive::CurrentUser, "Software\\Orvane\\App", "Count", 4096));
    EXPECT_EQ(io.GetRegValue("Orvane", "App", "Count", "", "Software", kCurrentUser), "4096");
    // A hive number that is no predefined key.
    EXPECT_EQ(io.GetRegValue("Orvane", "App", "Count", "dflt", "Software", 0x12345678u), "dflt");
    EXPECT_FALSE(io.SetRegValue("Orvane", "App", "x", "y", "Software", 0u));
}

// DelRegValue returns true only when the value existed, so a second delete fails. DelRegKey
// removes the named key together with its subkeys but keeps the parent. An empty application name
// is refused.
TEST_F(wbxIOHandlerSystemTest, DeletingValuesAndKeys) {
    ASSERT_TRUE(io.SetRegValue("Orvane", "App", "A", "1", "Software", kCurrentUser));
    ASSERT_TRUE(io.SetRegValue("Orvane", "App\\Sub", "B", "2", "Software", kCurrentUser));
    ASSERT_TRUE(io.SetRegValue("Orvane", "", "Top", "3", "Software", kCurrentUser));

    EXPECT_TRUE(io.DelRegValue("Orvane", "Top", "Software", kCurrentUser));
    EXPECT_EQ(io.GetRegValue("Orvane", "", "Top", "gone", "Software", kCurrentUser), "gone");
    EXPECT_FALSE(io.DelRegValue("Orvane", "Top", "Software", kCurrentUser));
    EXPECT_FALSE(io.DelRegValue("Nobody", "Top", "Software", kCurrentUser));

    EXPECT_FALSE(io.DelRegKey("Orvane", "Missing", "Software", kCurrentUser));
    EXPECT_FALSE(io.DelRegKey("Orvane", "", "Software", kCurrentUser)); // not the parent itself
    EXPECT_TRUE(io.DelRegKey("Orvane", "App", "Software", kCurrentUser));
    auto& store = RegistryStore::ForUser();
    EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, "Software\\Orvane\\App"));
    EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, "Software\\Orvane\\App\\Sub"));
    EXPECT_TRUE(store.KeyExists(Hive::CurrentUser, "Software\\Orvane"));
}

TEST_F(wbxIOHandlerSystemTest, SpecialPathsOfAFreshAccountAreGivenBeforeTheyExist) {
    // On a new account none of these folders has been made yet; the installer's
    // $progfilesdir$, $desktopdir$ ... still need them, with the separator.
    struct Case {
        std::int32_t identifier;
        std::string folder;
    };
    // Several identifiers map to the same known folder. An identifier with 0x8000 set gives the
    // same result as one without it.
    const Case cases[] = {
        {0x10000, KnownFolders::ProgramFiles()}, {0x10001, KnownFolders::CommonFiles()},
        {0x10002, KnownFolders::Programs()},     {0x02, KnownFolders::Programs()},
        {0x0B, KnownFolders::Programs()},        {0x10, KnownFolders::Desktop()},
        {0x07, KnownFolders::Startup()},         {0x14, KnownFolders::Fonts()},
        {0x05, KnownFolders::Personal()},        {0x09, KnownFolders::SendTo()},
        {0x06, KnownFolders::Favorites()},       {0x26, KnownFolders::ProgramFiles()},
        {0x2B, KnownFolders::CommonFiles()},     {0x8000 | 0x10, KnownFolders::Desktop()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        ASSERT_FALSE(c.folder.empty());
        EXPECT_FALSE(io.DirExist(c.folder));
        // Each result is the folder plus "/". The DirExist checks before and after the call show
        // that looking a folder up does not create it.
        EXPECT_EQ(io.GetSpecialPath(c.identifier), c.folder + "/");
        EXPECT_FALSE(io.DirExist(c.folder)); // asking makes nothing
    }
    // Existing folders are given the same way.
    EXPECT_EQ(io.GetSpecialPath(0x1A), KnownFolders::ConfigHome() + "/");
    ASSERT_TRUE(io.MkCascadeDir(KnownFolders::Desktop()));
    EXPECT_EQ(io.GetSpecialPath(0x10), KnownFolders::Desktop() + "/");
}

TEST_F(wbxIOHandlerSystemTest, SpecialPathsWithoutAFolderAreEmpty) {
    // Identifiers with no folder, including negative and very large ones, give an empty string.
    for (std::int32_t identifier : {0x03, 0x3F, -1, 0x10004, 0x7FFFFFFF}) {
        EXPECT_EQ(io.GetSpecialPath(identifier), "") << identifier;
    }
    // The all-users folders exist only for root; the macros then use the per-user ones.
    if (::geteuid() != 0) {
        for (std::int32_t identifier : {0x16, 0x17, 0x18, 0x19, 0x10003}) {
            EXPECT_EQ(io.GetSpecialPath(identifier), "") << identifier;
        }
    }
    // A file where the folder should be, or above it: no folder can ever be made there.
    WriteFile("home/Desktop", "not a folder");
    EXPECT_EQ(io.GetSpecialPath(0x10), "");
    WriteFile("home/.config/autostart", "");
    EXPECT_EQ(io.GetSpecialPath(0x07), "");
    WriteFile("home/.local/share/keepvault/SendTo", "");
    EXPECT_EQ(io.GetSpecialPath(0x09), "");
}

TEST_F(wbxIOHandlerSystemTest, SpecialPathsFromTheRegistryValues) {
    // The registry value wins over the default location, made yet or not.
    const std::string made = Path("elsewhere/Programme");
    ASSERT_TRUE(io.MkCascadeDir(made));
    WriteFile("a file", "x");
    struct Case {
        const char* what;
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {"an existing folder", made, made + "/"},
        {"a folder not made yet", Path("missing"), Path("missing") + "/"},
        {"with its separator already", Path("missing") + "/", Path("missing") + "/"},
        {"a file", Path("a file"), ""},
        {"below a file", Path("a file/sub"), ""},
        {"a relative path", "Program Files", ""},
        {"a Windows path", "C:\\Program Files", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(io.SetRegValue("Microsoft", "Windows\\CurrentVersion", "ProgramFilesDir",
                                   c.value, "Software", kLocalMachine));
        EXPECT_EQ(io.GetSpecialPath(0x10000), c.expected);
        ASSERT_TRUE(io.SetRegValue("Microsoft", "Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                   "Programs", c.value, "Software", kCurrentUser));
        EXPECT_EQ(io.GetSpecialPath(0x10002), c.expected);
    }
    // A value that was removed: the known folder stands in.
    auto& store = RegistryStore::ForUser();
    // Once the value has been deleted, 0x10001 falls back to KnownFolders::CommonFiles().
    ASSERT_TRUE(store.DeleteValue(
        Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir"));
    EXPECT_EQ(io.GetSpecialPath(0x10001), KnownFolders::CommonFiles() + "/");
    // The all-users Programs menu named by a value, as an administrator may set it.
    const std::string shared = Path("shared/Programs");
    ASSERT_TRUE(io.SetRegValue("Microsoft", "Windows\\CurrentVersion\\Explorer\\Shell Folders",
                               "Common Programs", shared, "Software", kLocalMachine));
    // Without such a value, 0x10003 gives "" for a user who is not root, as the test above checks;
    // with the value set, the named folder is returned.
    EXPECT_EQ(io.GetSpecialPath(0x10003), shared + "/");
}

TEST_F(wbxIOHandlerSystemTest, WindowsSystemAndTemporaryFolders) {
    // All three folders end with "/"; the temporary folder is the sandbox's tmp.
    EXPECT_EQ(io.GetWinDir(), KnownFolders::Windows() + "/");
    EXPECT_EQ(io.GetWinSysDir(), KnownFolders::System() + "/");
    EXPECT_EQ(io.GetTempDir(), Path("tmp") + "/");
}

// A missing file gives the default. SetProfile writes a section header and a key line, each ending
// in CRLF. Section and key names are matched without regard to case. SetProfile fails when the
// file's folder is missing instead of creating it.
TEST_F(wbxIOHandlerSystemTest, ProfileThroughProfileFiles) {
    const std::string ini = Path("folder with space/setup \"1\".ini");
    ASSERT_TRUE(io.MkCascadeDir(Path("folder with space")));
    EXPECT_EQ(io.GetProfile(ini, "Setup", "AppName", "none"), "none");
    ASSERT_TRUE(io.SetProfile(ini, "Setup", "AppName", "Orvane Tool"));
    EXPECT_EQ(io.GetProfile(ini, "SETUP", "appname", "none"), "Orvane Tool");
    EXPECT_EQ(ReadFile(ini), "[Setup]\r\nAppName=Orvane Tool\r\n");
    EXPECT_FALSE(io.SetProfile(Path("missing/x.ini"), "Setup", "AppName", "x"));
}

} // namespace
