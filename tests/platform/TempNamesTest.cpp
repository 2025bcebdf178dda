/*
 * Checks TempNames::Unique, which joins a folder, a prefix, a counter and a suffix and returns the
 * first such path with nothing at it, or empty text when it cannot. With its fourth argument true
 * the path is also made, so a later call moves on to the next number; with false it is only
 * reported. The sandbox fixture gives each test a fresh folder. The fork test checks that names
 * made by several processes at once never repeat.
 */
#include "TempNames.h"

#include "Sandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

using platform::TempNames;

namespace {

class TempNamesTest : public kvtest::SandboxTest {
protected:
    // lstat rather than stat, so a symbolic link counts as present even when its target is
    // missing, as Unique itself treats links in the dangling-link test.
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
};

TEST_F(TempNamesTest, FirstFreeNumber) {
    const std::string folder = Path("work");
    WriteFile("work/file00.tmp", "");
    WriteFile("work/file01.tmp", "");
    WriteFile("work/file03.tmp", "");
    // The counter is appended right after the prefix, so with 0, 1 and 3 taken after "file0" the
    // first gap is 2, giving file02.
    EXPECT_EQ(TempNames::Unique(folder, "file0", ".tmp", false), folder + "/file02.tmp");
    EXPECT_FALSE(Exists(folder + "/file02.tmp")); // only asked, not made
    // A trailing slash on the folder gives the same single-slash result; this call makes file02.
    EXPECT_EQ(TempNames::Unique(folder + "/", "file0", ".tmp", true), folder + "/file02.tmp");
    EXPECT_TRUE(Exists(folder + "/file02.tmp"));
    // Now 0 to 3 are all taken, so the search passes file02 and file03 and lands on 4.
    EXPECT_EQ(TempNames::Unique(folder, "file0", ".tmp", true), folder + "/file04.tmp");
    // The fifth argument starts the count at 1 instead of 0.
    EXPECT_EQ(TempNames::Unique(folder, "install", ".exu", false, 1), folder + "/install1.exu");
}

TEST_F(TempNamesTest, DanglingLinkCountsAsTaken) {
    const std::string folder = Path("links");
    WriteFile("links/keep", "");
    // t0.x is a link to a target that does not exist; it must still block the number 0.
    ASSERT_EQ(::symlink("nowhere", (folder + "/t0.x").c_str()), 0);
    EXPECT_EQ(TempNames::Unique(folder, "t", ".x", false), folder + "/t1.x");
    // The first call made nothing, so 1 is still the answer; making it must create t1.x itself
    // rather than write through the link at t0.x.
    EXPECT_EQ(TempNames::Unique(folder, "t", ".x", true), folder + "/t1.x");
    EXPECT_FALSE(Exists(folder + "/nowhere")); // the link was not followed into a new file
}

TEST_F(TempNamesTest, FailuresGiveEmptyText) {
    // A missing folder, an empty folder and a prefix that climbs out of the folder each give empty
    // text instead of a path.
    EXPECT_EQ(TempNames::Unique(Path("missing folder"), "t", ".x", true), "");
    EXPECT_EQ(TempNames::Unique("", "t", ".x", false), "");
    EXPECT_EQ(TempNames::Unique(Path(""), "../escape", ".x", false), "");
}

TEST_F(TempNamesTest, NamesWithSpacesQuotesAndNonAscii) {
    const std::string folder = Path("dir with \"quotes\" and ü");
    WriteFile("dir with \"quotes\" and ü/keep", "");
    // Spaces, quotes and non-ASCII bytes in folder, prefix and suffix are kept as they are, with
    // the counter placed right after the prefix.
    const std::string name = TempNames::Unique(folder, "größe ", " 'x'.tmp", true);
    EXPECT_EQ(name, folder + "/größe 0 'x'.tmp");
    EXPECT_TRUE(Exists(name));
}

// Several processes asking at once never get the same name.
TEST_F(TempNamesTest, ProcessesNeverShareAName) {
    const std::string folder = Path("shared");
    WriteFile("shared/keep", "");
    constexpr int kProcesses = 6;
    constexpr int kNamesEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child writes its names to a file of its own; the "names" prefix cannot clash
            // with the "u" names under test.
            std::ofstream out(folder + "/names" + std::to_string(p) + ".list");
            for (int i = 0; i < kNamesEach; ++i)
                out << TempNames::Unique(folder, "u", ".tmp", true) << "\n";
            // Closing first makes a failed final write show in the stream state, which becomes the
            // exit code; _exit then ends the child without running the exit handlers and stdio
            // flushes it inherited from the test program.
            out.close();
            ::_exit(out ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> all;
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(folder + "/names" + std::to_string(p) + ".list");
        std::string line;
        int count = 0;
        while (std::getline(in, line)) {
            EXPECT_FALSE(line.empty());
            // insert reports false in .second for a name already seen from any process.
            EXPECT_TRUE(all.insert(line).second) << "given twice: " << line;
            ++count;
        }
        EXPECT_EQ(count, kNamesEach);
    }
    // Every one of the 6 × 40 = 240 names must be distinct.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kProcesses * kNamesEach));
}

} // namespace
