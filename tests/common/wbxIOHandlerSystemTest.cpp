#include "wbxIOHandler.h"

#include "KnownFolders.h"
#include "RegistryStore.h"
#include "Sandbox.h"

#include <string>

using platform::Hive;
using platform::KnownFolders;
using platform::RegistryStore;

namespace {

class wbxIOHandlerSystemTest : public kvtest::SandboxTest {
protected:
    wbxIOHandler io;
    static constexpr std::uint32_t kCurrentUser = wbxIOHandler::HKEY_CURRENT_USER;
    static constexpr std::uint32_t kLocalMachine = wbxIOHandler::HKEY_LOCAL_MACHINE;
};

TEST_F(wbxIOHandlerSystemTest, RegistryValuesRoundTrip) {
    ASSERT_TRUE(
        io.SetRegValue("Orvane", "Tessellar 2.0", "Width", "1200", "Software", kCurrentUser));
    EXPECT_TRUE(
        RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Software\\Orvane\\Tessellar 2.0"));
    EXPECT_EQ(io.GetRegValue("orvane", "TESSELLAR 2.0", "width", "0", "software", kCurrentUser),
              "1200");
    // Another hive is another store.
    EXPECT_EQ(io.GetRegValue("Orvane", "Tessellar 2.0", "Width", "dflt", "Software", kLocalMachine),
              "dflt");
    const std::string text = "Größe \"mit\" Anführung";
    ASSERT_TRUE(io.SetRegValue("Orvane", "Tessellar 2.0", "", text, "Software", kCurrentUser));
    EXPECT_EQ(io.GetRegValue("Orvane", "Tessellar 2.0", "", "", "Software", kCurrentUser), text);
}

TEST_F(wbxIOHandlerSystemTest, KeyPathLeavesOutEmptyParts) {
    ASSERT_TRUE(io.SetRegValue("", "App", "v", "1", "Software", kCurrentUser));
    EXPECT_TRUE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Software\\App"));
    ASSERT_TRUE(io.SetRegValue("Company", "", "v", "2", "", kCurrentUser));
    EXPECT_TRUE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Company"));
    EXPECT_EQ(io.GetRegValue("Company", "", "v", "", "", kCurrentUser), "2");
}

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

TEST_F(wbxIOHandlerSystemTest, SpecialPathsFromTheRegistry) {
    const std::string programFiles = KnownFolders::ProgramFiles();
    EXPECT_EQ(io.GetSpecialPath(0x10000), ""); // not made yet
    ASSERT_TRUE(io.MkCascadeDir(programFiles));
    EXPECT_EQ(io.GetSpecialPath(0x10000), programFiles + "/");
    ASSERT_TRUE(io.MkCascadeDir(KnownFolders::CommonFiles()));
    EXPECT_EQ(io.GetSpecialPath(0x10001), KnownFolders::CommonFiles() + "/");
    ASSERT_TRUE(io.MkCascadeDir(KnownFolders::Programs()));
    EXPECT_EQ(io.GetSpecialPath(0x10002), KnownFolders::Programs() + "/");

    // The registry value wins over the default location.
    const std::string moved = Path("elsewhere/Programme");
    ASSERT_TRUE(io.MkCascadeDir(moved));
    ASSERT_TRUE(io.SetRegValue("Microsoft", "Windows\\CurrentVersion", "ProgramFilesDir", moved,
                               "Software", kLocalMachine));
    EXPECT_EQ(io.GetSpecialPath(0x10000), moved + "/");
    ASSERT_TRUE(io.SetRegValue("Microsoft", "Windows\\CurrentVersion", "ProgramFilesDir",
                               Path("missing"), "Software", kLocalMachine));
    EXPECT_EQ(io.GetSpecialPath(0x10000), "");
}

TEST_F(wbxIOHandlerSystemTest, OtherSpecialPathsFromTheKnownFolders) {
    EXPECT_EQ(io.GetSpecialPath(0x1A), KnownFolders::ConfigHome() + "/"); // exists in the sandbox
    EXPECT_EQ(io.GetSpecialPath(0x10), "");                               // no desktop yet
    ASSERT_TRUE(io.MkCascadeDir(KnownFolders::Desktop()));
    EXPECT_EQ(io.GetSpecialPath(0x10), KnownFolders::Desktop() + "/");
    EXPECT_EQ(io.GetSpecialPath(0x3F), "");
    EXPECT_EQ(io.GetSpecialPath(-1), "");
}

TEST_F(wbxIOHandlerSystemTest, WindowsSystemAndTemporaryFolders) {
    EXPECT_EQ(io.GetWinDir(), KnownFolders::Windows() + "/");
    EXPECT_EQ(io.GetWinSysDir(), KnownFolders::System() + "/");
    EXPECT_EQ(io.GetTempDir(), Path("tmp") + "/");
}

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
