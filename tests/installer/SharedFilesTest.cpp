// Shared-use counts in HKEY_LOCAL_MACHINE ...\SharedDLLs: raising, lowering, and the
// free test the uninstall asks before deleting a file.
#include "installer/run/SharedFiles.h"
#include "Sandbox.h"
#include "platform/RegistryStore.h"

#include <cstdint>
#include <optional>
#include <string>

using installer::SharedFiles;
using platform::Hive;
using platform::RegistryStore;

namespace {

const char* const kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

class SharedFilesTest : public kvtest::SandboxTest {
protected:
    std::optional<platform::RegValue> Value(const std::string& path) {
        return RegistryStore::ForUser().GetValue(Hive::LocalMachine, kKey, path);
    }
    std::optional<std::uint32_t> Count(const std::string& path) {
        const auto v = Value(path);
        if (!v)
            return std::nullopt;
        EXPECT_EQ(v->type, platform::RegType::Dword);
        return v->AsDword();
    }
    void SetCount(const std::string& path, std::uint32_t count) {
        ASSERT_TRUE(RegistryStore::ForUser().SetDword(Hive::LocalMachine, kKey, path, count));
    }
};

TEST_F(SharedFilesTest, AddShareStartsFromNothingOrOneAndCountsUp) {
    const std::string a = Path("app/a.dll");
    const std::string b = Path("app/b.dll");
    EXPECT_TRUE(SharedFiles::AddShare(a, false));
    EXPECT_EQ(Count(a), 1u);
    EXPECT_TRUE(SharedFiles::AddShare(a, false));
    EXPECT_EQ(Count(a), 2u);
    EXPECT_TRUE(SharedFiles::AddShare(b, true));
    EXPECT_EQ(Count(b), 2u);
    // An existing count is raised whatever existedBefore says.
    EXPECT_TRUE(SharedFiles::AddShare(b, true));
    EXPECT_EQ(Count(b), 3u);
    // The top of the range stays there instead of wrapping to 0.
    SetCount(a, UINT32_MAX);
    EXPECT_TRUE(SharedFiles::AddShare(a, false));
    EXPECT_EQ(Count(a), UINT32_MAX);
}

TEST_F(SharedFilesTest, ReleaseShareLowersDownToAZeroValue) {
    struct Case {
        std::optional<std::uint32_t> before;
        std::uint32_t after;
    } cases[] = {{std::nullopt, 0}, {0, 0}, {1, 0}, {2, 1}, {7, 6}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = Path("lib" + std::to_string(++n) + ".so");
        if (c.before)
            SetCount(path, *c.before);
        SharedFiles::ReleaseShare(path);
        EXPECT_EQ(Count(path), c.after) << path;
    }
}

TEST_F(SharedFilesTest, IsShareFreeUpToOne) {
    const std::string path = Path("x.dll");
    // No key at all yet: nothing is shared.
    EXPECT_TRUE(SharedFiles::IsShareFree(path));
    struct Case {
        std::uint32_t count;
        bool free;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        SetCount(path, c.count);
        EXPECT_EQ(SharedFiles::IsShareFree(path), c.free) << c.count;
    }
    // A value of another type is no count.
    ASSERT_TRUE(RegistryStore::ForUser().SetString(Hive::LocalMachine, kKey, path, "5"));
    EXPECT_TRUE(SharedFiles::IsShareFree(path));
}

TEST_F(SharedFilesTest, TwoInstallationsThenOneUninstalled) {
    // Installed twice, uninstalled once: the release comes before the delete decision,
    // so the file counts as free and may go.
    const std::string path = Path("common.dll");
    ASSERT_TRUE(SharedFiles::AddShare(path, false));
    ASSERT_TRUE(SharedFiles::AddShare(path, false));
    EXPECT_FALSE(SharedFiles::IsShareFree(path));
    SharedFiles::ReleaseShare(path);
    EXPECT_TRUE(SharedFiles::IsShareFree(path));
}

TEST_F(SharedFilesTest, UnreadableStoreCountsAsShared) {
    // A damaged store gives no counts: the file must not count as free, and nothing can
    // be counted up.
    const std::string database = RegistryStore::UserDatabasePath();
    kvtest::RunCommand("mkdir -p \"$(dirname " + kvtest::ShellQuote(database) + ")\"");
    std::string garbage(8192, 'x');
    WriteFile(database.substr(Box().Root().size() + 1), garbage);
    ASSERT_FALSE(RegistryStore::ForUser().Usable());
    EXPECT_FALSE(SharedFiles::IsShareFree(Path("a.dll")));
    EXPECT_FALSE(SharedFiles::AddShare(Path("a.dll"), false));
}

} // namespace
