/*
 * Checks VolumeSpace::FreeBytes against statvfs for the sandbox folder. Paths not yet made must
 * report the space of the nearest existing folder above them, and an empty path reports -1.
 */
#include "VolumeSpace.h"

#include "Sandbox.h"

#include <sys/statvfs.h>

#include <string>

using platform::VolumeSpace;

namespace {

class VolumeSpaceTest : public kvtest::SandboxTest {};

TEST_F(VolumeSpaceTest, FreeBytesOfThePathOrItsNearestParent) {
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(Path("").c_str(), &vfs), 0);
    // Bytes free to unprivileged users, available blocks times fragment size; e.g. 1000 × 4096 =
    // 4,096,000.
    const auto expected =
        static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
    const std::int64_t folder = VolumeSpace::FreeBytes(Path(""));
    EXPECT_GE(folder, 0);
    // Other processes write meanwhile: the same volume, so within a margin.
    const std::int64_t margin = 64LL * 1024 * 1024;
    EXPECT_NEAR(static_cast<double>(folder), static_cast<double>(expected),
                static_cast<double>(margin));
    for (const std::string& missing :
         {Path("not/yet/made/file.tva"), Path("no such folder/"), Path("a \"b\" ü/c")}) {
        const std::int64_t free = VolumeSpace::FreeBytes(missing);
        EXPECT_NEAR(static_cast<double>(free), static_cast<double>(folder),
                    static_cast<double>(margin))
            << missing;
    }
    const std::string file = WriteFile("file.txt", "x");
    // A path that runs through a regular file still yields a count rather than -1.
    EXPECT_GE(VolumeSpace::FreeBytes(file + "/below/a/file"), 0);
}

TEST_F(VolumeSpaceTest, EmptyPathCannotBeTold) {
    EXPECT_EQ(VolumeSpace::FreeBytes(""), -1);
}

} // namespace
