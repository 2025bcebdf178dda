// The one folder-chain maker of the suite: parents first, only what it made reported,
// doubled separators passed over, a file in the way a failure; and taking the chain back.
#include "FolderChain.h"

#include "Sandbox.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FolderChainTest : public kvtest::SandboxTest {
protected:
    std::vector<std::string> Make(const std::string& folder, bool& ok) {
        std::vector<std::string> made;
        ok = platform::MakeFolderChain(folder,
                                       [&made](const std::string& one) { made.push_back(one); });
        return made;
    }
};

TEST_F(FolderChainTest, MakesTheMissingFoldersParentsFirstAndReportsOnlyThose) {
    bool ok = false;
    ASSERT_TRUE(IsFolder(Path("")));
    EXPECT_EQ(Make(Path("a/b/c"), ok),
              (std::vector<std::string>{Path("a"), Path("a/b"), Path("a/b/c")}));
    EXPECT_TRUE(ok);
    // Already there: nothing made, still a success; a trailing or doubled "/" changes
    // nothing.
    EXPECT_TRUE(Make(Path("a/b/c/"), ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(Make(Path("a//b/d/"), ok), std::vector<std::string>{Path("a//b/d")});
    EXPECT_TRUE(ok);
    EXPECT_TRUE(IsFolder(Path("a/b/d")));
}

TEST_F(FolderChainTest, AFileInTheWayStopsTheChain) {
    WriteFile("a/file", "not a folder");
    bool ok = true;
    EXPECT_TRUE(Make(Path("a/file/inner/deeper"), ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsFolder(Path("a/file/inner")));
    EXPECT_FALSE(platform::MakeFolderChain(""));
}

TEST_F(FolderChainTest, RemovingTakesBackTheEmptyFoldersLastFirst) {
    bool ok = false;
    const std::vector<std::string> made = Make(Path("x/y/z"), ok);
    ASSERT_TRUE(ok);
    WriteFile("x/kept.txt", "the user's");
    platform::RemoveEmptyFolders(made);
    EXPECT_FALSE(IsFolder(Path("x/y")));
    EXPECT_TRUE(IsFolder(Path("x"))) << "a folder that holds something stays";
}

} // namespace
