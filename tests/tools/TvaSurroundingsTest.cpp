// tva among hostile surroundings: links planted where it writes or reads, archives cut
// short, full work folders, inputs that never end.
#include "LatchServ.h"
#include "Sandbox.h"
#include "TvaFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using kvtest::ShellQuote;
using tvatest::Outcome;

class TvaSurroundingsTest : public tvatest::TvaFixture {
protected:
    // An archive made through the engine, with stored paths chosen freely.
    void MakeArchive(const std::vector<std::pair<std::string, std::string>>& pathsAndNames) {
        LatchServ engine;
        engine.SetArchive(archive_);
        engine.SetPassword("s3cret pass");
        ASSERT_TRUE(engine.CreateArchive() & latch::Success);
        ASSERT_TRUE(engine.OpenArchive() & latch::Success);
        for (const auto& [path, name] : pathsAndNames) {
            const std::string file = WriteFile("src/" + name, "data of " + name);
            ASSERT_TRUE(engine.AddFile(file, path, false) & latch::Success) << name;
        }
        engine.CloseArchive();
    }
};

TEST_F(TvaSurroundingsTest, ExtractNeverFollowsALinkStandingInTheDestination) {
    MakeArchive({{"sub", "x.txt"}, {"sub\\deeper", "y.txt"}, {"", "top.txt"}, {"ok", "z.txt"}});
    fs::create_directories(Path("elsewhere"));
    fs::create_directories(Path("out"));
    fs::create_directory_symlink(Path("elsewhere"), Path("out/sub"));
    // The final name may be a link too: it is replaced, not written through.
    const std::string victim = WriteFile("victim.txt", "precious");
    fs::create_symlink(victim, Path("out/top.txt"));

    const Outcome r =
        TvaPw("extract", "--overwrite -o " + ShellQuote(Path("out")) + " " + ShellQuote(archive_));
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* shown : {"sub\\x.txt", "sub\\deeper\\y.txt"}) {
        EXPECT_NE(r.err.find("Cannot extract '" + std::string(shown) + "': the folder '" +
                             Path("out/sub") + "' is a symbolic link"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(Path("out/top.txt")));
    EXPECT_EQ(ReadFile(Path("out/top.txt")), "data of top.txt");
    EXPECT_EQ(ReadFile(Path("out/ok/z.txt")), "data of z.txt");
}

} // namespace
