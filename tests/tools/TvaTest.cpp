// tva end to end: the built binary on archives in the sandbox, as a script would use it.
#include "LatchServ.h"
#include "Sandbox.h"
#include "TvaFixture.h"
#include "wbxIOHandler.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kvtest::ShellQuote;

using tvatest::Outcome;
// Adds nothing to the fixture. Every TEST_F gets a fresh one, whose SetUp writes the password file
// and points archive_ at box.tva.
class TvaTest : public tvatest::TvaFixture {};

TEST_F(TvaTest, RoundTripKeepsEveryByteAndTheSubFolders) {
    // Bytes gives the same bytes for the same size and seed, so the extracted file can be compared
    // against the variable itself.
    const std::string big = Bytes(100000, 1); // several chunks of the default size
    WriteFile("src/data/a.txt", "alpha\n");
    WriteFile("src/data/sub/big.bin", big);
    WriteFile("src/data/sub/deep/c.txt", "gamma");
    WriteFile("src/data/empty.txt", "");
    WriteFile("src/docs/single.txt", "single");
    // Create passes its extra text into the shell line unquoted, so the comment carries its own
    // single quotes.
    Create("--chunk-size 4096 --comment 'first box'");
    Outcome r =
        TvaPw("add", "--recursive " + ShellQuote(archive_) + " " + ShellQuote(Path("src/data")) +
                         " " + ShellQuote(Path("src/docs/single.txt")));
    ASSERT_EQ(r.status, 0) << r.err;
    // A folder operand keeps its own name as the first stored folder, and a single file keeps the
    // name of its parent; hence data\... and docs\single.txt.
    EXPECT_EQ(Entries(),
              (std::set<std::string>{"data\\a.txt", "data\\empty.txt", "data\\sub\\big.bin",
                                     "data\\sub\\deep\\c.txt", "docs\\single.txt"}));

    r = TvaPw("extract", "-o " + ShellQuote(Path("out")) + " " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("out/data/a.txt")), "alpha\n");
    EXPECT_EQ(ReadFile(Path("out/data/sub/big.bin")), big);
    EXPECT_EQ(ReadFile(Path("out/data/sub/deep/c.txt")), "gamma");
    EXPECT_TRUE(fs::exists(Path("out/data/empty.txt")));
    EXPECT_EQ(fs::file_size(Path("out/data/empty.txt")), 0u);
    EXPECT_EQ(ReadFile(Path("out/docs/single.txt")), "single");

    // Named entries, in either separator form, and nothing else.
    r = TvaPw("extract", "-o " + ShellQuote(Path("some")) + " " + ShellQuote(archive_) +
                             " 'data\\sub\\big.bin' data/a.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("some/data/sub/big.bin")), big);
    EXPECT_TRUE(fs::exists(Path("some/data/a.txt")));
    // Only the two named entries were asked for, so nothing of docs may appear.
    EXPECT_FALSE(fs::exists(Path("some/docs")));

    // Without --recursive a folder gives only its direct files.
    archive_ = Path("flat.tva");
    Create();
    r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/data/")));
    ASSERT_EQ(r.status, 0) << r.err;
    // The trailing slash still yields the stored folder name data, while sub and its contents are
    // left out.
    EXPECT_EQ(Entries(), (std::set<std::string>{"data\\a.txt", "data\\empty.txt"}));
}

TEST_F(TvaTest, LongNamesComeBackUnderTheirFullName) {
    // Folder and name together pass 242 characters, so listings shorten the name.
    const std::string folder(200, 'f');
    // With a 200-character folder and a 64-character name, path and name together reach 264
    // characters, past the 242 at which listings shorten.
    const std::string name = std::string(60, 'n') + ".txt";
    WriteFile("src/" + folder + "/" + name, "long");
    Create();
    Outcome r =
        TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/" + folder + "/" + name)));
    ASSERT_EQ(r.status, 0) << r.err;
    // Adding the same file again fails with status 1, and Tsv still shows a single row.
    r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/" + folder + "/" + name)));
    EXPECT_EQ(r.status, 1) << "the same file again must not make a second entry";
    EXPECT_EQ(Tsv().size(), 1u);
    r = TvaPw("extract", "-o " + ShellQuote(Path("out")) + " " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    // Extraction must use the full stored name, not the shortened form a listing shows.
    EXPECT_EQ(ReadFile(Path("out/" + folder + "/" + name)), "long");
}

TEST_F(TvaTest, AnArchiveOpenElsewhereIsLeftAlone) {
    WriteFile("src/a.txt", "alpha");
    Create();
    ASSERT_EQ(TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/a.txt"))).status, 0);
    const std::string before = ReadFile(archive_);
    {
        LatchServ window; // another program holding the archive open
        window.SetArchive(archive_);
        window.SetPassword("s3cret pass");
        // The test expects exactly 9 from OpenArchive here, and window keeps the archive held
        // until the end of this block.
        ASSERT_EQ(window.OpenArchive(), 9);
        WriteFile("src/b.txt", "beta");
        const Outcome r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/b.txt")));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("open in another program"), std::string::npos) << r.err;
        // Neither add nor delete may touch the file while window holds it, which the byte
        // comparison with before confirms.
        EXPECT_EQ(TvaPw("delete", ShellQuote(archive_) + " src/a.txt").status, 1);
        EXPECT_EQ(ReadFile(archive_), before);
    }
    // Once window is out of scope, the same delete succeeds. The name src/a.txt matches the stored
    // src\a.txt through either separator form.
    EXPECT_EQ(TvaPw("delete", ShellQuote(archive_) + " src/a.txt").status, 0);
}

TEST_F(TvaTest, ListingsShowEveryField) {
    WriteFile("src/docs/b.txt", "12345");
    WriteFile("src/docs/a.txt", std::string(1234567, 'x'));
    // Only b.txt gets the fixed time through utime. a.txt keeps its own time, so its date is
    // checked only for form.
    const std::time_t when = kvtest::LocalTime(2004, 3, 9, 14, 37, 5);
    const utimbuf times{when, when};
    ASSERT_EQ(utime(Path("src/docs/b.txt").c_str(), &times), 0);
    Create();
    // Directory order is the order of addition, not sorted.
    ASSERT_EQ(TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/docs/b.txt")) + " " +
                               ShellQuote(Path("src/docs/a.txt")))
                  .status,
              0);
    const auto rows = Tsv();
    ASSERT_EQ(rows.size(), 2u);
    // Five columns: folder, name, size, a number checked only for digits, and the modification
    // time in ISO form.
    ASSERT_EQ(rows[0].size(), 5u);
    EXPECT_EQ(rows[0][0], "docs");
    EXPECT_EQ(rows[0][1], "b.txt");
    EXPECT_EQ(rows[0][2], "5");
    EXPECT_TRUE(std::regex_match(rows[0][3], std::regex("[0-9]+"))) << rows[0][3];
    EXPECT_EQ(rows[0][4], "2004-03-09T14:37:05");
    EXPECT_EQ(rows[1][1], "a.txt");
    EXPECT_EQ(rows[1][2], "1234567");
    EXPECT_TRUE(std::regex_match(
        rows[1][4], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")));

    const Outcome table = TvaPw("list", ShellQuote(archive_));
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("Name"), std::string::npos);
    EXPECT_NE(table.out.find("2004-03-09 14:37:05"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("1,234,567"), std::string::npos) << table.out;
    // The total adds both sizes, 1,234,567 + 5 = 1,234,572, printed with thousands separators.
    EXPECT_NE(table.out.find("Total: 2 file(s), 1,234,572 bytes"), std::string::npos) << table.out;
    // Columns line up: "Size" ends where every size ends.
    std::istringstream lines(table.out);
    std::string header, first;
    std::getline(lines, header);
    std::getline(lines, first);
    // Right-aligned sizes end in one column: one past "Size" must equal one past the first '5' in
    // b.txt's row. This relies on that first '5' being the size.
    EXPECT_EQ(header.find("Size") + 4, first.find("5") + 1) << table.out;
}

TEST_F(TvaTest, ExitStatusesTellWhatWentWrong) {
    Create();
    WriteFile("notes.txt", "just some text, not an archive\n");
    WriteFile("wrong.txt", "another password\n");
    struct Case {
        std::string args;
        int status;
        const char* inErr;
    };
    const std::string a = ShellQuote(archive_);
    const std::string text = ShellQuote(Path("notes.txt"));
    // As these cases show, status 3 means a wrong password, 4 a file that is not an archive, 2 a
    // usage mistake, and 1 the remaining failures. The comment case gets 4 with no password at
    // all, since reading a comment needs none.
    const Case cases[] = {
        {"list --password-file " + ShellQuote(Path("wrong.txt")) + " " + a, 3, "wrong password"},
        {"list --password-file " + ShellQuote(passwordFile_) + " " + text, 4, "not an archive"},
        {"test --password-file " + ShellQuote(passwordFile_) + " " + text, 4, "not an archive"},
        {"comment " + text, 4, "not an archive"},
        {"list --password-file " + ShellQuote(passwordFile_) + " " +
             ShellQuote(Path("missing.tva")),
         1, "cannot find"},
        {"list " + a, 1, "no password"},
        {"list --password-file " + ShellQuote(Path("nofile")) + " " + a, 1, "password file"},
        {"", 2, "Usage"},
        {"frobnicate " + a, 2, "Usage"},
        {"extract " + a, 2, "-o FOLDER"},
        {"list " + a + " " + a, 2, "Usage"},
        {"list --bogus " + a, 2, "unknown option"},
        {"list --replace " + a, 2, "does not apply"},
        {"create --chunk-size abc " + ShellQuote(Path("n.tva")), 2, "--chunk-size"},
        {"delete " + a, 2, "Usage"},
        {"create --password-file " + ShellQuote(passwordFile_) + " " + a, 1, "already exists"},
    };
    for (const Case& c : cases) {
        // Tva adds no password file, so each case's arguments alone decide what tva sees.
        const Outcome r = Tva(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.args << "\n" << r.err;
    }
    // The password from the environment works like the file.
    EXPECT_EQ(Tva("list " + a, "TVA_PASSWORD='s3cret pass'").status, 0);
    EXPECT_EQ(Tva("list " + a, "TVA_PASSWORD=nope").status, 3);
    // --help is not a mistake.
    const Outcome help = Tva("--help");
    // --help writes to stdout and exits 0, unlike the usage errors with status 2.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("tva extract"), std::string::npos);
}

TEST_F(TvaTest, AddingAPresentEntryNeedsReplace) {
    WriteFile("src/docs/a.txt", "old");
    Create();
    const std::string add = ShellQuote(archive_) + " " + ShellQuote(Path("src/docs/a.txt"));
    ASSERT_EQ(TvaPw("add", add).status, 0);
    WriteFile("src/docs/a.txt", "newer content");
    WriteFile("src/docs/b.txt", "bee");
    // The present a.txt is refused while b.txt in the same call is still added. The command fails
    // with 1, yet the archive grows.
    Outcome r = TvaPw("add", add + " " + ShellQuote(Path("src/docs/b.txt")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("docs\\a.txt' is already in the archive"), std::string::npos) << r.err;
    // The other file still went in; the present one kept its old bytes.
    EXPECT_EQ(Entries(), (std::set<std::string>{"docs\\a.txt", "docs\\b.txt"}));
    r = TvaPw("extract", "-o " + ShellQuote(Path("o1")) + " " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("o1/docs/a.txt")), "old");

    // --replace swaps the entry in place rather than adding a second one: the row count stays at 2
    // and the new bytes come out.
    r = TvaPw("add", "--replace " + add);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tsv().size(), 2u);
    r = TvaPw("extract", "-o " + ShellQuote(Path("o2")) + " " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("o2/docs/a.txt")), "newer content");
}

TEST_F(TvaTest, AddingAFolderSkipsTheArchiveItselfAndReportsEmptyFolders) {
    WriteFile("src/keep/a.txt", "a");
    fs::create_directories(Path("src/empty"));
    // The archive lies inside the folder being added, so the walk meets it. It is skipped with a
    // note on stderr, and the status stays 0.
    archive_ = Path("src/keep/inside.tva");
    Create();
    Outcome r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/keep")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("it is the archive itself"), std::string::npos) << r.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"keep\\a.txt"}));
    r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/empty")));
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty folder is not an error: the status stays 0 and the report goes to stdout.
    EXPECT_NE(r.out.find("Folder(s) was empty."), std::string::npos) << r.out;
    // src/none was never created, so this operand fails with status 1.
    r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/none")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot find"), std::string::npos) << r.err;
}

TEST_F(TvaTest, ABackslashInAStoredFolderNameIsRefused) {
    // "\" separates stored folders: a host folder "a\b" would come back as a\ and b\.
    WriteFile("src/data/ok.txt", "ok");
    WriteFile("src/data/a\\b/x.txt", "x");
    WriteFile("src/data/sub/deep\\er/y.txt", "y");
    WriteFile("src/c\\d/z.txt", "z");
    WriteFile("src/c\\d/docs/w.txt", "w");
    WriteFile("src/e\\f/g.txt", "g");
    struct Case {
        std::string operands;
        std::vector<std::string> refused; // each named in its own message
        std::set<std::string> stored;
    };
    // Each case gives the add operands, a fragment of each refusal message, and the exact set of
    // entries stored. A case with refusals must end with status 1.
    const Case cases[] = {
        {"--recursive " + ShellQuote(Path("src/data")),
         {"src/data/a\\b/x.txt': its folder 'a\\b'",
          "src/data/sub/deep\\er/y.txt': its folder 'deep\\er'"},
         {"data\\ok.txt"}},
        // The chosen folder's own name is stored too, a folder above it is not.
        {"--recursive " + ShellQuote(Path("src/c\\d")),
         {"src/c\\d/z.txt': its folder 'c\\d'", "src/c\\d/docs/w.txt': its folder 'c\\d'"},
         {}},
        {ShellQuote(Path("src/c\\d/docs/w.txt")), {}, {"docs\\w.txt"}},
        {ShellQuote(Path("src/e\\f/g.txt")) + " " + ShellQuote(Path("src/data/ok.txt")),
         {"src/e\\f/g.txt': its folder 'e\\f'"},
         {"data\\ok.txt"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new archive, since Create on an existing file fails with "already
        // exists".
        archive_ = Path("box" + std::to_string(++n) + ".tva");
        Create();
        const Outcome r = TvaPw("add", ShellQuote(archive_) + " " + c.operands);
        EXPECT_EQ(r.status, c.refused.empty() ? 0 : 1) << c.operands << "\n" << r.err;
        for (const std::string& text : c.refused) {
            // Path() prefixes the sandbox root, so each fragment matches "cannot add '<full host
            // path>': its folder '...'" for that one file.
            EXPECT_NE(r.err.find("cannot add '" + Path(text)), std::string::npos) << text << "\n"
                                                                                  << r.err;
        }
        EXPECT_EQ(Entries(), c.stored) << c.operands;
    }
}

TEST_F(TvaTest, AddingAFolderWalksItAsTheWindowDoes) {
    // Files of a folder and of its subfolders interleave by full path; a link back up is
    // not followed again, a link inside is stored as the file it names, and a link out
    // of the folder is passed by with a note.
    WriteFile("src/data/z.txt", "z");
    WriteFile("src/data/b/x.txt", "x");
    WriteFile("src/data/a.txt", "a");
    WriteFile("src/outside/o.txt", "o");
    // Four links: link and y-out.txt point out of src/data, b/up points back to src/data itself,
    // and c.txt points to a.txt inside.
    fs::create_directory_symlink("../outside", Path("src/data/link"));
    fs::create_directory_symlink("..", Path("src/data/b/up"));
    fs::create_symlink("a.txt", Path("src/data/c.txt"));
    fs::create_symlink("../outside/o.txt", Path("src/data/y-out.txt"));
    Create();
    Outcome r =
        TvaPw("add", "--recursive " + ShellQuote(archive_) + " " + ShellQuote(Path("src/data")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Both outward links are skipped with a note, yet the status stays 0.
    for (const char* link : {"src/data/link", "src/data/y-out.txt"}) {
        EXPECT_NE(r.err.find("tva: note: skipped '" + Path(link) +
                             "': it links to something outside '" + Path("src/data") + "'"),
                  std::string::npos)
            << r.err;
    }
    std::vector<std::string> order;
    for (const auto& row : Tsv()) {
        order.push_back(row[0] + "\\" + row[1]);
    }
    // Order is by full path, so data\b\x.txt falls between data\a.txt and data\c.txt. The up link
    // adds nothing new.
    EXPECT_EQ(order, (std::vector<std::string>{"data\\a.txt", "data\\b\\x.txt", "data\\c.txt",
                                               "data\\z.txt"}));
    // The very list the window's Add Folder takes, in the same order.
    std::vector<std::string> folders;
    std::int32_t found = 0;
    const std::vector<std::string> walked =
        wbxIOHandler().GetAllFiles(Path("src/data/"), true, "*", folders, found);
    ASSERT_EQ(static_cast<std::size_t>(found), order.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        // Dropping that prefix and turning '/' into '\' gives the stored form, e.g.
        // .../src/data/b/x.txt becomes data\b\x.txt.
        const std::string rest = walked[i].substr(Path("src/").size());
        std::string stored;
        for (char ch : rest) {
            stored += ch == '/' ? '\\' : ch;
        }
        EXPECT_EQ(order[i], stored);
    }
    r = TvaPw("extract", "-o " + ShellQuote(Path("out")) + " " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(Path("out/data/link")));
    // c.txt comes back holding a.txt's bytes.
    EXPECT_EQ(ReadFile(Path("out/data/c.txt")), "a");

    // Without --recursive only the direct files, linked ones included.
    archive_ = Path("flat.tva");
    Create();
    r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/data")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Without --recursive, c.txt is still taken because its target lies inside the folder;
    // y-out.txt is not.
    EXPECT_EQ(Entries(), (std::set<std::string>{"data\\a.txt", "data\\c.txt", "data\\z.txt"}));
}

TEST_F(TvaTest, AddingAFolderNamesTheSubfoldersItCannotRead) {
    WriteFile("src/data/a.txt", "a");
    WriteFile("src/data/locked/secret.txt", "s");
    WriteFile("src/data/open/b.txt", "b");
    Create();
    std::string asUser;
    // The folder mode alone would not stop root. As root, the whole sandbox is handed to uid and
    // gid 65534, and tva runs through setpriv as that user, with asUser passed as the env prefix.
    if (geteuid() == 0) {
        // File modes do not stop root: run tva as an unprivileged user that owns the tree.
        if (!fs::exists("/usr/bin/setpriv")) {
            GTEST_SKIP() << "setpriv is needed to drop root";
        }
        ASSERT_EQ(kvtest::RunCommand("chmod 0755 " + ShellQuote(Box().Root()) +
                                     " && chown -R 65534:65534 " + ShellQuote(Box().Root()))
                      .status,
                  0);
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    // With no permissions, the folder can neither be listed nor entered by a non-root user, even
    // its owner.
    fs::permissions(Path("src/data/locked"), fs::perms::none);
    const Outcome r = Tva("add --password-file " + ShellQuote(passwordFile_) + " --recursive " +
                              ShellQuote(archive_) + " " + ShellQuote(Path("src/data")),
                          asUser);
    // The mode goes back right after the run, before any check, so no failed expectation leaves an
    // unreadable folder in the sandbox.
    fs::permissions(Path("src/data/locked"), fs::perms::owner_all);
    // An unreadable subfolder makes the run fail with 1, yet a.txt and open\b.txt are still
    // stored.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot read the folder '" + Path("src/data/locked") + "'"),
              std::string::npos)
        << r.err;
    // What could be read went in all the same.
    EXPECT_EQ(Entries(), (std::set<std::string>{"data\\a.txt", "data\\open\\b.txt"}));
}

TEST_F(TvaTest, ExtractSkipsExistingTargetsUnlessOverwrite) {
    WriteFile("src/docs/a.txt", "archived");
    Create();
    ASSERT_EQ(TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/docs/a.txt"))).status,
              0);
    const std::string extract = "-o " + ShellQuote(Path("out")) + " " + ShellQuote(archive_);
    ASSERT_EQ(TvaPw("extract", extract).status, 0);
    WriteFile("out/docs/a.txt", "changed by hand");
    // The target now exists, so without --overwrite it is skipped: the status is 1 and the
    // hand-made content stays.
    Outcome r = TvaPw("extract", extract);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists; skipped"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("out/docs/a.txt")), "changed by hand");
    r = TvaPw("extract", "--overwrite " + extract);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("out/docs/a.txt")), "archived");
    // A named entry that is not in the archive fails with 1 and is quoted in the message as given,
    // slash included.
    r = TvaPw("extract", extract + " docs/nothere.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no entry 'docs/nothere.txt'"), std::string::npos) << r.err;
}

TEST_F(TvaTest, DeleteRemovesTheNamedEntriesOnly) {
    Create();
    std::string add = ShellQuote(archive_);
    for (int i = 1; i <= 6; ++i) {
        // Every file uses seed 7, so f3 is Bytes(15000, 7) and f5 is Bytes(25000, 7). This lets
        // the extracted content be recomputed below.
        add += " " + ShellQuote(WriteFile("src/docs/f" + std::to_string(i) + ".txt",
                                          Bytes(5000u * static_cast<unsigned>(i), 7u)));
    }
    ASSERT_EQ(TvaPw("add", add).status, 0);
    // A name that is not there deletes nothing.
    Outcome r = TvaPw("delete", ShellQuote(archive_) + " 'docs\\f1.txt' docs/none.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no entry 'docs/none.txt'"), std::string::npos) << r.err;
    EXPECT_EQ(Entries().size(), 6u);
    // Adjacent and scattered entries, either separator, any case.
    r = TvaPw("delete",
              ShellQuote(archive_) + " 'docs\\f1.txt' docs/f2.txt DOCS/F4.TXT docs/f6.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"docs\\f3.txt", "docs\\f5.txt"}));
    r = TvaPw("extract", "-o " + ShellQuote(Path("out")) + " " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("out/docs/f3.txt")), Bytes(15000, 7));
    EXPECT_EQ(ReadFile(Path("out/docs/f5.txt")), Bytes(25000, 7));
}

TEST_F(TvaTest, CommentReadsWithoutPasswordAndChangesWithIt) {
    Create("--comment 'Family photos 2004'");
    // Reading the comment works with no password at all and prints it followed by a line end.
    Outcome r = Tva("comment " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Family photos 2004\n");
    r = TvaPw("comment", ShellQuote(archive_) + " --set 'Ünïcode-free café'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tva("comment " + ShellQuote(archive_)).out, "Ünïcode-free café\n");
    // Changing it needs the password.
    r = Tva("comment " + ShellQuote(archive_) + " --set other");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Tva("comment " + ShellQuote(archive_)).out, "Ünïcode-free café\n");
    // A 129-character comment is refused with status 1.
    r = TvaPw("comment", ShellQuote(archive_) + " --set " + ShellQuote(std::string(129, 'c')));
    EXPECT_EQ(r.status, 1);
}

TEST_F(TvaTest, TestNamesDamagedEntries) {
    WriteFile("src/docs/one.txt", Bytes(3000, 1));
    WriteFile("src/docs/two.bin", Bytes(90000, 2));
    Create();
    ASSERT_EQ(TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/docs/one.txt")) + " " +
                               ShellQuote(Path("src/docs/two.bin")))
                  .status,
              0);
    Outcome r = TvaPw("test", ShellQuote(archive_));
    EXPECT_EQ(r.status, 0) << r.err;
    // The summary counts the entries tested and the ones found damaged.
    EXPECT_NE(r.out.find("2 entries tested, 0 damaged"), std::string::npos) << r.out;

    // Cut the file in the middle of the last entry's data.
    fs::resize_file(archive_, fs::file_size(archive_) - 40000);
    r = TvaPw("test", ShellQuote(archive_));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("damaged: docs\\two.bin"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("damaged: docs\\one.txt"), std::string::npos) << r.out;
    // The temporary extractions are gone.
    for (const auto& e : fs::directory_iterator(Path("tmp"))) {
        EXPECT_EQ(e.path().filename().string().rfind("tva-test-", 0), std::string::npos)
            << e.path();
    }
}

TEST_F(TvaTest, NamesWithSpacesQuotesAndLatin1Survive) {
    // The names hold a quote, a double quote, Latin-1 letters and two spaces. All of them sit
    // under folders whose names contain a space and an umlaut.
    const std::vector<std::string> names = {"it's \"quoted\".txt", "café ü ß.txt",
                                            "two  spaces .txt"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        WriteFile("src/my data/Ünter ordner/" + names[i], "content " + std::to_string(i));
    }
    Create();
    Outcome r =
        TvaPw("add", "--recursive " + ShellQuote(archive_) + " " + ShellQuote(Path("src/my data")));
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> expected;
    for (const std::string& n : names) {
        expected.insert("my data\\Ünter ordner\\" + n);
    }
    EXPECT_EQ(Entries(), expected);
    // Delete takes the forward-slash form of one stored name with Latin-1 letters, and two entries
    // remain afterwards.
    const std::string entry = "my data/Ünter ordner/" + names[1];
    r = TvaPw("extract", "-o " + ShellQuote(Path("out dir")) + " " + ShellQuote(archive_));
    ASSERT_EQ(r.status, 0) << r.err;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ReadFile(Path("out dir/my data/Ünter ordner/" + names[i])),
                  "content " + std::to_string(i));
    }
    r = TvaPw("delete", ShellQuote(archive_) + " " + ShellQuote(entry));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Entries().size(), 2u);

    // A name with no single-byte form is refused, never stored as something else.
    WriteFile("src/other/日本.txt", "x");
    r = TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/other/日本.txt")));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(Entries().size(), 2u);
}

// Appends one entry with raw bytes, as a hostile archive would carry it.
void AppendRawEntry(const std::string& archive, const std::string& password,
                    const std::string& path, const std::string& name, const std::string& data) {
    // The archive must already exist. The new entry is written at its end, after whatever is
    // already there.
    std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char masked[256];
    // 256 bytes at offset 144 are XORed byte by byte with the password, repeated as needed, to
    // form the table the masking below uses.
    f.seekg(144);
    f.read(reinterpret_cast<char*>(masked), 256);
    unsigned char table[256];
    for (std::size_t i = 0; i < 256; ++i) {
        table[i] = static_cast<unsigned char>(
            masked[i] ^ static_cast<unsigned char>(password[i % password.size()]));
    }
    // Byte k of a field is XORed with table[(k + 1) % 256], so byte 0 uses table[1] and byte 255
    // uses table[0]. Each field starts again at k = 0.
    const auto run = [&](const std::string& in) {
        std::string out = in;
        for (std::size_t k = 0; k < out.size(); ++k) {
            out[k] = static_cast<char>(static_cast<unsigned char>(out[k]) ^ table[(k + 1) % 256]);
        }
        return out;
    };
    const auto i32 = [](std::int32_t v) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &v, 4); // little-endian host
        return s;
    };
    // Bytes are written in this order: path length, masked path, name length, masked name, two
    // fixed bytes, the eight bytes of the date double, data length, and masked data. The three
    // lengths are written unmasked, four bytes each.
    std::string entry = i32(static_cast<std::int32_t>(path.size())) + run(path) +
                        i32(static_cast<std::int32_t>(name.size())) + run(name);
    entry += std::string("\x20\x00", 2);
    const double date = 38055.5;
    std::string d(8, '\0');
    std::memcpy(d.data(), &date, 8);
    entry += d + i32(static_cast<std::int32_t>(data.size())) + run(data);
    f.seekp(0, std::ios::end);
    f.write(entry.data(), static_cast<std::streamsize>(entry.size()));
}

TEST_F(TvaTest, HostileStoredPathsNeverWriteOutsideTheDestination) {
    const std::string password = "s3cret pass";
    WriteFile("src/docs/good.txt", "good");
    // On the host this is one file name containing a backslash. Split at "\" inside an archive, it
    // would climb a level.
    WriteFile("src/docs/..\\evil-name.txt", "evil via name");
    {
        // Entries added through the engine itself, with paths no front end would choose.
        LatchServ engine;
        engine.SetArchive(archive_);
        engine.SetPassword(password);
        ASSERT_TRUE(engine.CreateArchive() & latch::Success);
        ASSERT_TRUE(engine.OpenArchive() & latch::Success);
        const std::string good = Path("src/docs/good.txt");
        // AddFile takes the stored path as its second argument. Every entry here reuses good.txt
        // under a path that climbs, starts at the root, or names a drive.
        EXPECT_TRUE(engine.AddFile(good, "docs", false) & latch::Success);
        EXPECT_TRUE(engine.AddFile(good, "..\\..\\evil-dir", false) & latch::Success);
        EXPECT_TRUE(engine.AddFile(good, "\\evil-root", false) & latch::Success);
        EXPECT_TRUE(engine.AddFile(good, "C:\\evil-drive", false) & latch::Success);
        EXPECT_TRUE(engine.AddFile(good, "docs\\..\\..\\..\\evil-mid", false) & latch::Success);
        // The engine may refuse this name itself; either way it must not escape.
        engine.AddFile(Path("src/docs/..\\evil-name.txt"), "", false);
        engine.CloseArchive();
    }
    // Names no host file can have, written as raw bytes.
    AppendRawEntry(archive_, password, "", "../evil-slash.txt", "evil via slash");
    AppendRawEntry(archive_, password, "sub", "..", "evil dot dot");
    AppendRawEntry(archive_, password, "/evil-abs", "x.txt", "evil absolute");

    const std::string out = Path("deep/down/out");
    // The destination sits two folders below the sandbox root, so an entry that climbs out of it
    // would land inside the sandbox, where the walk below can see it.
    const Outcome r = TvaPw("extract", "-o " + ShellQuote(out) + " " + ShellQuote(archive_));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    // Every hostile entry was read from the archive and named as refused.
    for (const char* shown :
         {"'..\\..\\evil-dir\\good.txt'", "'\\evil-root\\good.txt'", "'C:\\evil-drive\\good.txt'",
          "'../evil-slash.txt'", "'sub\\..'", "'/evil-abs\\x.txt'"}) {
        EXPECT_NE(r.err.find(std::string("refused to extract ") + shown), std::string::npos)
            << shown << "\n"
            << r.err;
    }
    EXPECT_EQ(ReadFile(out + "/docs/good.txt"), "good");
    // Nothing anywhere in the sandbox outside out/, and nothing at the root.
    for (auto it = fs::recursive_directory_iterator(Box().Root());
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string p = it->path().string();
        // Paths containing "evil" are allowed under src, where the source file lives. Anywhere
        // else they must lie under out.
        if (p.find("evil") != std::string::npos && p.rfind(Path("src"), 0) != 0) {
            EXPECT_EQ(p.rfind(out, 0), 0u) << "written outside: " << p;
        }
    }
    // Root-anchored entries must not have created anything at the filesystem root.
    for (const char* outside : {"/evil-root", "/evil-abs", "/evil-drive", "/evil-dir"}) {
        EXPECT_FALSE(fs::exists(outside)) << outside;
    }
    // Inside out/ only the good file was written.
    std::size_t written = 0;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator();
         ++it) {
        // Only docs/good.txt may exist as a regular file under out. This also rules out the
        // ..\evil-name.txt entry, if the engine stored it.
        written += it->is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(written, 1u);
}

TEST_F(TvaTest, ControlCharactersInNamesNeverBreakTheListings) {
    const std::string password = "s3cret pass";
    WriteFile("src/docs/plain.txt", "plain");
    Create();
    ASSERT_EQ(
        TvaPw("add", ShellQuote(archive_) + " " + ShellQuote(Path("src/docs/plain.txt"))).status,
        0);
    struct Case {
        std::string path; // stored bytes
        std::string name;
        std::string shownPath;
        std::string shownName;
    };
    // Each case pairs raw stored bytes with the text that must be shown. Every control byte
    // becomes '?', and 0xE9 reads back as é in UTF-8.
    const Case cases[] = {
        {"tab\there", "line\nbreak\r.txt", "tab?here", "line?break?.txt"},
        {"", "\x1b[2J\x1b[Hwiped", "", "?[2J?[Hwiped"},
        {"bell\x07", "del\x7f.txt", "bell?", "del?.txt"},
        // 0x8D has no Windows-1252 character: it reads back as the C1 control U+008D.
        {"up\x8d", "caf\xe9.txt", "up?", "caf\xc3\xa9.txt"},
        {"nul", std::string("a\0b", 3), "nul", "a?b"},
    };
    for (const Case& c : cases) {
        AppendRawEntry(archive_, password, c.path, c.name, "x");
    }

    const auto rows = Tsv();
    // Row 0 is plain.txt, followed by one row per case in the order appended: 1 + 5 = 6 rows.
    ASSERT_EQ(rows.size(), 1u + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 5u) << i;
        EXPECT_EQ(row[0], cases[i].shownPath) << i;
        EXPECT_EQ(row[1], cases[i].shownName) << i;
        // Each raw entry holds the single byte "x", so its size column is 1.
        EXPECT_EQ(row[2], "1") << i;
    }

    const Outcome table = TvaPw("list", ShellQuote(archive_));
    ASSERT_EQ(table.status, 0) << table.err;
    // The table form uses no tabs, so a tab here could only come from a name.
    for (const char bad : {'\t', '\r', '\x1b', '\x07', '\x7f', '\0'}) {
        EXPECT_EQ(table.out.find(bad), std::string::npos) << static_cast<int>(bad);
    }
    // The U+008D control from the fourth case must not reach the table in its two-byte UTF-8 form.
    EXPECT_EQ(table.out.find("\xc2\x8d"), std::string::npos);
    // A header, one line per entry and the total.
    EXPECT_EQ(static_cast<std::size_t>(std::count(table.out.begin(), table.out.end(), '\n')),
              std::size(cases) + 3);
    EXPECT_NE(table.out.find("?[2J?[Hwiped"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("line?break?.txt"), std::string::npos) << table.out;

    // Names quoted in messages stay on their line as well.
    const Outcome refused =
        TvaPw("extract", "-o " + ShellQuote(Path("out")) + " " + ShellQuote(archive_));
    // The extract status is not checked. What matters is that names quoted on stderr carry no
    // escape or carriage-return byte.
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find('\r'), std::string::npos) << refused.err;
}

} // namespace
