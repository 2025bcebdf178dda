// tva among hostile surroundings: links planted where it writes or reads, archives cut
// short, full work folders, inputs that never end.
#include "../archive/EngineTestSupport.h"
#include "LatchServ.h"
#include "Sandbox.h"
#include "TvaFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using kvtest::ShellQuote;
using tvatest::Outcome;

// Adds one helper to the fixture: archives built by calling the engine directly, so stored paths
// can be chosen that the tva add command would never produce.
class TvaSurroundingsTest : public tvatest::TvaFixture {
protected:
    // An archive made through the engine, with stored paths chosen freely.
    void MakeArchive(const std::vector<std::pair<std::string, std::string>>& pathsAndNames) {
        // Order matters here: the archive is created, then opened, then each file is added, then
        // it is closed. Every engine result is a flag set tested with & latch::Success. A failing
        // ASSERT in this void helper returns only from the helper, so the calling test keeps
        // running on a partial archive.
        LatchServ engine;
        engine.SetArchive(archive_);
        engine.SetPassword("s3cret pass");
        ASSERT_TRUE(engine.CreateArchive() & latch::Success);
        ASSERT_TRUE(engine.OpenArchive() & latch::Success);
        for (const auto& [path, name] : pathsAndNames) {
            // Each source file lands under src/ by its name alone, so names within one call must
            // differ or a later one overwrites an earlier source.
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
    // out/sub is a link to elsewhere, so both entries stored under sub (sub\x.txt and
    // sub\deeper\y.txt) meet the link as their first folder. They must be refused with status 1,
    // while top.txt and ok\z.txt are still extracted.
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
    // elsewhere staying empty proves nothing went through the folder link. The victim keeping its
    // text and out/top.txt becoming a plain file prove the file link was removed rather than
    // followed.
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(Path("out/top.txt")));
    EXPECT_EQ(ReadFile(Path("out/top.txt")), "data of top.txt");
    EXPECT_EQ(ReadFile(Path("out/ok/z.txt")), "data of z.txt");
}

TEST_F(TvaSurroundingsTest, AnArchiveCutShortIsDamagedNotQuietlyShorter) {
    WriteFile("src/docs/one.txt", "first entry");
    WriteFile("src/docs/two.bin", std::string(3000, 't'));
    Create();
    ASSERT_EQ(TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/docs/one.txt")) + " " +
                               ShellQuote(Path("src/docs/two.bin")))
                  .status,
              0);
    const std::string full = ReadFile(archive_);
    // second is counted back from the end: the 3000 bytes of two.bin's data and 33 more. For a
    // full archive of N bytes, the first case cuts at N - 3013 and the third at N - 1, one byte
    // short of the end.
    const std::size_t second = full.size() - 3000 - (22 + 4 + 7);
    // Each case gives a cut length, the entries list --tsv must still print, and the text tva test
    // must print. The cuts are fixed offsets past second.
    const struct {
        std::size_t length;
        std::string listed;  // entries tva list shows
        std::string damaged; // what tva test names; empty: nothing
    } cases[] = {
        {second + 20, "docs\\one.txt\n",
         "damaged: docs\\two.bin (the archive ends inside its entry header)"},
        {second + 13, "docs\\one.txt\n",
         "damaged: docs\\t... (the entry at byte " + std::to_string(second + 1) + ")"},
        {full.size() - 1, "docs\\one.txt\ndocs\\two.bin\n",
         "damaged: docs\\two.bin (data missing)"},
        // An addition that never set its name length, or too few bytes to tell: a clean end.
        {second + 6, "docs\\one.txt\n", ""},
        {second + 2, "docs\\one.txt\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // archive_ is this same box.tva, so writing it replaces the archive. Each case therefore
        // starts from a prefix of the untouched full bytes, not from the previous cut.
        WriteFile("box.tva", full.substr(0, c.length));
        Outcome r = TvaPw("list", "--tsv " + ShellQuote(archive_));
        std::string names;
        std::istringstream lines(r.out);
        // Rebuilds "path\name" from the first two tab-separated columns of each row, so the
        // listing can be compared with the expected text as one string.
        for (std::string line; std::getline(lines, line);) {
            const std::size_t tab = line.find('\t');
            names += line.substr(0, tab) + "\\" +
                     line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1) + "\n";
        }
        EXPECT_EQ(names, c.listed);
        r = TvaPw("test", ShellQuote(archive_));
        // A clean end means the plain table listing also exits 0, and test reports nothing
        // damaged.
        if (c.damaged.empty()) {
            EXPECT_EQ(TvaPw("list", ShellQuote(archive_)).status, 0);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.out.find("damaged:"), std::string::npos) << r.out;
            continue;
        }
        // For a real cut, the table listing fails with status 1 and says the archive was cut
        // short. tva test also exits 1, with exactly one damaged entry in its summary.
        const Outcome listed = TvaPw("list", ShellQuote(archive_));
        EXPECT_EQ(listed.status, 1);
        EXPECT_NE(listed.err.find("Archive was cut short"), std::string::npos) << listed.err;
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.damaged), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(", 1 damaged"), std::string::npos) << r.out;
    }
}

TEST_F(TvaSurroundingsTest, AFullWorkFolderIsNoDamagedArchive) {
    // 300000 bytes are meant not to fit into the 100k volume passed to WithSmallVolume below.
    WriteFile("src/big.bin", std::string(300000, 'b'));
    Create();
    ASSERT_EQ(TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/big.bin"))).status, 0);
    fs::create_directories(Path("small"));
    const int status = enginetest::WithSmallVolume(Path("small"), "100k", [&] {
        // TMPDIR points tva's work folder into the small volume. The password file is passed by
        // hand because only Tva, not TvaPw, takes an environment prefix.
        const Outcome r =
            Tva("test --password-file " + ShellQuote(passwordFile_) + " " + ShellQuote(archive_),
                "TMPDIR=" + ShellQuote(Path("small")));
        // The outcome is written to report.txt and checked only after WithSmallVolume has
        // returned, so the lambda itself always returns 0.
        std::ofstream report(Path("report.txt"));
        report << r.status << "\n" << r.out << "\n--\n" << r.err;
        return 0;
    });
    if (status == enginetest::kNoSmallVolume) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    ASSERT_EQ(status, 0);
    const std::string report = ReadFile(Path("report.txt"));
    // rfind at position 0 checks that the report starts with "1\n", i.e. tva exited with status 1.
    // No "damaged" anywhere means the full folder was not blamed on the archive.
    EXPECT_EQ(report.rfind("1\n", 0), 0u) << report;
    EXPECT_EQ(report.find("damaged"), std::string::npos) << report;
    EXPECT_NE(report.find("tva: cannot test 'src\\big.bin': the work folder '" + Path("small") +
                          "' is full"),
              std::string::npos)
        << report;
}

TEST_F(TvaSurroundingsTest, APasswordFileIsReadOnlyAsFarAsAPasswordCanGo) {
    Create();
    // No line end in two megabytes; and a device that never ends (the memory limit only
    // guards the test machine should the reading not stop; the address sanitizer needs
    // more address space than any such limit leaves).
#if defined(__SANITIZE_ADDRESS__)
    const std::string guard;
#else
    // ulimit -v counts in kilobytes, so this caps address space near one gigabyte. The string is
    // passed as the env prefix, so it runs before setsid in the same shell line.
    const std::string guard = "ulimit -v 1000000;";
#endif
    // 2 << 20 is 2097152 bytes of 'p' with no line end.
    const std::string endless = WriteFile("endless.txt", std::string(2 << 20, 'p'));
    for (const std::string& file : {endless, std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        const Outcome r =
            Tva("list --password-file " + ShellQuote(file) + " " + ShellQuote(archive_), guard);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("the first line of the password file '" + file +
                             "' is longer than a password can be"),
                  std::string::npos)
            << r.err;
    }
    // The longest password there is still comes through, line end and all.
    const std::string longest(256, 'L');
    // From here archive_ names a fresh archive, and the box.tva made by Create above is left
    // aside.
    archive_ = Path("long.tva");
    // The 256-character line ends in "\r\n" followed by more text. Listing with exactly those 256
    // characters through TVA_PASSWORD succeeds only if both the line end and what follows were
    // dropped.
    WriteFile("long.txt", longest + "\r\nignored");
    ASSERT_EQ(
        Tva("create --password-file " + ShellQuote(Path("long.txt")) + " " + ShellQuote(archive_))
            .status,
        0);
    EXPECT_EQ(Tva("list " + ShellQuote(archive_), "TVA_PASSWORD=" + longest).status, 0);
}

TEST_F(TvaSurroundingsTest, AnArchiveThatIsAPipeOrDeviceIsRefusedAtOnce) {
    // A named pipe with no writer blocks a reader that opens it, so refusing it at once must come
    // from checking the file type first.
    ASSERT_EQ(::mkfifo(Path("pipe.tva").c_str(), 0644), 0);
    const std::string source = WriteFile("src/a.txt", "a");
    const struct {
        const char* command;
        std::string rest;
    } commands[] = {{"list", ""},
                    {"test", ""},
                    {"comment", ""},
                    {"comment", " --set x"},
                    {"add", " " + ShellQuote(source)},
                    {"extract -o out", ""},
                    {"delete", " a.txt"}};
    // Every command, reading or writing, is tried on both the pipe and /dev/zero. Each must end
    // with status 4 and "is not an archive".
    for (const std::string& archive : {Path("pipe.tva"), std::string("/dev/zero")}) {
        for (const auto& c : commands) {
            SCOPED_TRACE(archive + " " + c.command + c.rest);
            const std::string line = c.command;
            const std::string& rest = c.rest;
            // timeout only ends a tva that waits for a writer, which is the fault itself.
            const Outcome r = Tva(line + " --password-file " + ShellQuote(passwordFile_) + " " +
                                      ShellQuote(archive) + rest,
                                  "timeout 60");
            EXPECT_EQ(r.status, 4) << r.err;
            EXPECT_NE(r.err.find("is not an archive"), std::string::npos) << r.err;
        }
    }
}

TEST_F(TvaSurroundingsTest, ListingAHugeDirectoryTakesLittleMoreMemoryThanTheDirectory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own bookkeeping would be measured";
#endif
    // 300 000 entries of 38 bytes each: one entry's bytes over and over.
    WriteFile("src/d/f0000001.txt", "abc");
    Create();
    ASSERT_EQ(
        TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/d/f0000001.txt"))).status,
        0);
    const std::string one = ReadFile(archive_);
    // The bytes before offset 404 are kept once as the head, and the 38 bytes from there on are
    // the single entry that gets repeated.
    const std::string entry = one.substr(404);
    ASSERT_EQ(entry.size(), 38u);
    constexpr std::size_t kEntries = 300000;
    std::string many = one.substr(0, 404);
    many.reserve(404 + kEntries * entry.size());
    for (std::size_t i = 0; i < kEntries; ++i) {
        many += entry;
    }
    // 404 + 300000 × 38 = 11,400,404 bytes, so directoryKb is 11133 and the limit below is 16384 +
    // 33399 = 49783 kB.
    WriteFile("box.tva", many);
    const auto directoryKb = static_cast<long>(many.size() / 1024);
    for (const char* form : {"--tsv ", ""}) {
        SCOPED_TRACE(form);
        // The listing goes to /dev/null, so only the memory of the listing is at stake, not a
        // large captured output.
        const Outcome r = TvaPw("list", std::string(form) + ShellQuote(archive_) + " >/dev/null");
        ASSERT_EQ(r.status, 0) << r.err;
        // The largest of every program run so far, this listing among them.
        struct rusage usage {};
        // ru_maxrss is in kilobytes on Linux and covers every waited-for child of this test
        // process. Any bigger command run earlier in the same process therefore also counts
        // against the limit.
        ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
        EXPECT_LT(usage.ru_maxrss, 16 * 1024 + 3 * directoryKb)
            << "kB at most for a directory of " << directoryKb << " kB";
    }
}

} // namespace
