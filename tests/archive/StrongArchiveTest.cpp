// Strong archives end to end through their container: round trips of every operation,
// names, comment, passwords, removal, cancelling, locking, limits and a full disk.
#include "StrongArchive.h"
#include "StrongCommit.h"

#include "EngineTestSupport.h"
#include "LatchServ.h"
#include "Sandbox.h"
#include "StrongTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <numeric>

namespace {

using namespace strongtest;

// Each test runs once for every cipher listed in INSTANTIATE_TEST_SUITE_P below.
class StrongArchiveTest : public kvtest::SandboxTest,
                          public ::testing::WithParamInterface<strong::CipherId> {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        // A cipher this build cannot use skips the test instead of failing it.
        if (!StrongCipher::Available(Cipher())) {
            GTEST_SKIP() << StrongCipher::Name(Cipher()) << " is not available here";
        }
    }
    strong::CipherId Cipher() const { return GetParam(); }

    // The archive is made with cheap key settings and chunks of 512 bytes unless a test gives
    // another size. EXPECT lets the caller go on, and the full path is returned.
    std::string Create(StrongArchive& archive, const std::string& name = "a.tva",
                       std::uint32_t chunk = 512) {
        const std::string path = Path(name);
        const StrongResult made = archive.Create(path, "pw", Cheap(Cipher(), chunk));
        EXPECT_TRUE(made.Ok()) << made.what;
        return path;
    }

    // Temporary files the archive left in the folder.
    static std::vector<std::string> Leftovers(const std::string& folder) {
        std::vector<std::string> names;
        // A folder that cannot be opened yields an empty list.
        if (DIR* d = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                // Only names that start with ".~" count. "." and ".." do not match, since their
                // second character is not '~'.
                if (n.rfind(".~", 0) == 0) {
                    names.push_back(n);
                }
            }
            ::closedir(d);
        }
        return names;
    }
};

TEST_P(StrongArchiveTest, EntriesOfEverySizeAroundTheChunksComeBackByteForByte) {
    StrongArchive archive;
    const std::string path = Path("a.tva");
    StrongOpenOptions durable; // every commit flushed to the disk: the same archive
    durable.durable = true;
    // Creating with the durable options makes this archive flush every commit.
    ASSERT_TRUE(archive.Create(path, "pw", Cheap(Cipher()), durable).Ok());
    // 0 bytes, one byte, a chunk less one, one, one and a byte, and enough for several
    // batches of 256 chunks so that the workers take part.
    const std::size_t sizes[] = {0, 1, 511, 512, 513, 1024, 5000, 300000};
    std::vector<std::string> data;
    std::uint64_t previous = 0;
    for (const std::size_t size : sizes) {
        // Each entry's data is seeded with its size, so no two entries share contents.
        data.push_back(Data(size, static_cast<std::uint32_t>(size)));
        const std::uint64_t id =
            AddBytes(archive, "docs\\sub", "f" + std::to_string(size) + ".bin", data.back());
        // Ids rise strictly with each addition.
        EXPECT_GT(id, previous);
        previous = id;
    }
    // Closing and reopening makes the checks below read what reached the file, not state held in
    // memory.
    archive.Close();

    ASSERT_TRUE(archive.Open(path, "pw").Ok());
    // Entries come back in the order they were added, so index i matches sizes[i].
    ASSERT_EQ(archive.Entries().size(), std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const StrongEntry& e = archive.Entries()[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.path, "docs\\sub");
        EXPECT_EQ(e.name, "f" + std::to_string(sizes[i]) + ".bin");
        EXPECT_EQ(e.size, sizes[i]);
        // The attributes and modification time are the same for every entry, whatever its size.
        EXPECT_EQ(e.attributes, 32u);
        EXPECT_EQ(e.modifiedSeconds, 1078839425);
        EXPECT_EQ(e.modifiedNanoseconds, 250000000u);
        std::string out;
        const StrongResult extracted = ExtractBytes(archive, e.id, out);
        EXPECT_TRUE(extracted.Ok()) << extracted.what;
        // Comparing with == inside EXPECT_TRUE keeps gtest from printing both strings, up to
        // 300000 bytes, on a failure.
        EXPECT_TRUE(out == data[i]);
        EXPECT_TRUE(archive.Test(e.id).Ok());
    }
    const StrongProperties p = archive.Properties();
    EXPECT_EQ(p.cipher, Cipher());
    EXPECT_EQ(p.chunkSize, 512u);
    EXPECT_EQ(p.entryCount, std::size(sizes));
    EXPECT_EQ(p.kdf, StrongKeys::CheapestKdf());
    // The committed end equals the file size, so nothing lies past the last commit.
    EXPECT_EQ(p.committedEnd, ReadAll(path).size());
}

TEST_P(StrongArchiveTest, LargeFileThroughDescriptorsAndWorkersWithTheDefaultChunks) {
    // (5 << 20) + 7 is 5242887 bytes, so the last chunk of the default size is only partly filled.
    const std::string data = Data((5u << 20) + 7, 9);
    WriteAll(Path("big.bin"), data);
    // One pass runs on a single thread and one on three workers. Each pass creates big.tva anew.
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        StrongArchive archive;
        StrongOpenOptions options;
        options.threads = threads;
        ASSERT_TRUE(
            archive
                .Create(Path("big.tva"), "pw", Cheap(Cipher(), strong::DefaultChunkSize), options)
                .Ok());
        // The data is read through a file descriptor, which is closed once Add returns.
        const int in = ::open(Path("big.bin").c_str(), O_RDONLY);
        ASSERT_GE(in, 0);
        FdSource source(in);
        std::vector<std::uint64_t> seen;
        std::uint64_t id = 0;
        const StrongResult added = archive.Add(
            Meta("", "big.bin", data.size()), source,
            [&](std::uint64_t done, std::uint64_t total) {
                EXPECT_EQ(total, data.size());
                seen.push_back(done);
                return true;
            },
            &id);
        ::close(in);
        ASSERT_TRUE(added.Ok()) << added.what;
        // Progress after each batch of about 1 MiB, rising, ending at the size.
        ASSERT_GE(seen.size(), 5u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), data.size());

        // O_TRUNC empties out.bin for each pass, and Extract writes the entry to the descriptor.
        const int out = ::open(Path("out.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(out, 0);
        const StrongResult extracted = archive.Extract(id, out);
        ::close(out);
        EXPECT_TRUE(extracted.Ok()) << extracted.what;
        EXPECT_TRUE(ReadAll(Path("out.bin")) == data);
    }
}

TEST_P(StrongArchiveTest, AnyUtf8NameIsStoredAndNothingReadableIsLeftInTheFile) {
    StrongArchive archive;
    const std::string path = Create(archive);
    // Both the name and the folder hold non-ASCII UTF-8.
    const std::string name = "\xC3\x9C"
                             "bersicht \xE2\x9C\x93 \xF0\x9F\x93\x81.txt";
    const std::string folder = "Berichte\\\xE6\x97\xA5\xE6\x9C\xAC";
    AddBytes(archive, folder, name, "secret contents of the report");
    ASSERT_TRUE(archive.SetComment("quarterly figures").Ok());
    archive.Close();

    // ASCII parts of the name, the folder, the contents and the comment are searched for in the
    // raw file. None of them may appear there in plain text.
    const std::string bytes = ReadAll(path);
    for (const std::string& plain : {std::string("bersicht"), std::string("Berichte"),
                                     std::string("secret contents"), std::string("quarterly")}) {
        EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
    }
    ASSERT_TRUE(archive.Open(path, "pw").Ok());
    ASSERT_EQ(archive.Entries().size(), 1u);
    EXPECT_EQ(archive.Entries()[0].name, name);
    EXPECT_EQ(archive.Entries()[0].path, folder);
    EXPECT_EQ(archive.Comment(), "quarterly figures");
}

TEST_P(StrongArchiveTest, NamesAndCommentsThatCannotBeStoredAreRefusedAndChangeNothing) {
    StrongArchive archive;
    const std::string path = Create(archive);
    AddBytes(archive, "", "kept.txt", "kept");
    const std::string before = ReadAll(path);
    const struct {
        std::string path;
        std::string name;
    } bad[] = {
        {"", ""},                      // no name
        {"", "a\\b"},                  // a separator inside a name
        {"", "a/b"},                   //
        {"", std::string("a\0b", 3)},  // NUL
        {"", "caf\xE9"},               // Latin-1, not UTF-8
        {"", "\xC0\xAF"},              // overlong
        {"", "\xED\xA0\x80"},          // a UTF-16 surrogate
        {"x\xFFy", "ok.txt"},          // a folder that is not UTF-8
        {"", std::string(32768, 'n')}, // too long
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        StringSource source("data");
        // The declared size of 4 matches "data", so only the path or name can be at fault.
        EXPECT_EQ(archive.Add(Meta(b.path, b.name, 4), source).status,
                  StrongStatus::InvalidArgument);
    }
    EXPECT_EQ(archive.SetComment(std::string(513, 'c')).status, StrongStatus::InvalidArgument);
    EXPECT_EQ(archive.SetComment("caf\xE9").status, StrongStatus::InvalidArgument);
    // The refused calls left the file byte for byte as it was.
    EXPECT_TRUE(ReadAll(path) == before);
    EXPECT_TRUE(archive.SetComment(std::string(512, 'c')).Ok());
}

TEST_P(StrongArchiveTest, WrongPasswordIsToldApartFromDamageAndLeavesItClosed) {
    StrongArchive archive;
    const std::string path = Create(archive);
    AddBytes(archive, "", "a.txt", "alpha");
    archive.Close();
    // Passwords that differ by case, by a trailing space, by being a prefix or by length all
    // report WrongPassword, not damage.
    for (const char* wrong : {"PW", "pw ", "p", "a much longer password than the right one"}) {
        const StrongResult opened = archive.Open(path, wrong);
        EXPECT_EQ(opened.status, StrongStatus::WrongPassword) << wrong;
        EXPECT_FALSE(archive.IsOpen());
    }
    // An empty password is refused as an invalid argument before any password check is made.
    EXPECT_EQ(archive.Open(path, "").status, StrongStatus::InvalidArgument);
    EXPECT_TRUE(archive.Open(path, "pw").Ok());
}

TEST_P(StrongArchiveTest, ChangingThePasswordRewritesOnlyTheKeysAndKeepsEveryEntry) {
    StrongArchive archive;
    const std::string path = Create(archive);
    const std::string a = Data(3000, 1);
    const std::string b = Data(700, 2);
    AddBytes(archive, "d", "a.bin", a);
    AddBytes(archive, "", "b.bin", b);
    const std::string before = ReadAll(path);
    ASSERT_TRUE(archive.ChangePassword("new secret", StrongKeys::CheapestKdf()).Ok());
    archive.Close();

    const std::string after = ReadAll(path);
    // A password change neither grows nor shrinks the file.
    ASSERT_EQ(after.size(), before.size());
    // Every byte that differs must lie between the start of key slot 0 and the end of key slot 1.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            ASSERT_GE(i, strong::KeySlotOffset[0]) << i;
            ASSERT_LT(i, strong::KeySlotOffset[1] + strong::KeySlotSize) << i;
        }
    }
    // Once the change is done, the old password no longer opens the archive.
    EXPECT_EQ(archive.Open(path, "pw").status, StrongStatus::WrongPassword);
    ASSERT_TRUE(archive.Open(path, "new secret").Ok());
    std::string out;
    ASSERT_EQ(archive.Entries().size(), 2u);
    EXPECT_TRUE(ExtractBytes(archive, archive.Entries()[0].id, out).Ok());
    EXPECT_TRUE(out == a);
    EXPECT_TRUE(ExtractBytes(archive, archive.Entries()[1].id, out).Ok());
    EXPECT_TRUE(out == b);
    // And once more, back into the other slot.
    ASSERT_TRUE(archive.ChangePassword("third", StrongKeys::CheapestKdf()).Ok());
    archive.Close();
    EXPECT_EQ(archive.Open(path, "new secret").status, StrongStatus::WrongPassword);
    EXPECT_TRUE(archive.Open(path, "third").Ok());
}

TEST_P(StrongArchiveTest, PasswordChangeStoppedBeforeTheOldKeyWasWipedIsFinishedByTheNewPassword) {
    StrongArchive archive;
    const std::string path = Create(archive);
    AddBytes(archive, "", "a.txt", "alpha");
    const std::string old = ReadAll(path);
    ASSERT_TRUE(archive.ChangePassword("new", StrongKeys::CheapestKdf()).Ok());
    archive.Close();
    // The state between the two writes of a change: the new key written, the old one
    // not yet wiped.
    std::string between = ReadAll(path);
    // Slot 0's bytes from before the change are put back, while the rest of the file stays as it
    // is after the change.
    between.replace(strong::KeySlotOffset[0], strong::KeySlotSize,
                    old.substr(strong::KeySlotOffset[0], strong::KeySlotSize));
    WriteAll(path, between);

    StrongOpenOptions readOnly;
    readOnly.writable = false;
    // In this state both the old and the new password open the archive read-only.
    EXPECT_TRUE(archive.Open(path, "pw", readOnly).Ok());
    EXPECT_TRUE(archive.Open(path, "new", readOnly).Ok());
    EXPECT_TRUE(archive.Open(path, "pw", readOnly).Ok()); // read-only opens change nothing
    // A writable open with the new password completes the change, so afterwards the old password
    // fails.
    ASSERT_TRUE(archive.Open(path, "new").Ok());
    archive.Close();
    EXPECT_EQ(archive.Open(path, "pw").status, StrongStatus::WrongPassword);
    ASSERT_TRUE(archive.Open(path, "new").Ok());
    EXPECT_EQ(archive.Entries().size(), 1u);
}

TEST_P(StrongArchiveTest, RemovingRebuildsBesideTheArchiveWithoutTheChosenEntries) {
    StrongArchive archive;
    const std::string path = Create(archive);
    std::vector<std::string> data;
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 5; ++i) {
        // The sizes are 400, 700, 1000, 1300 and 1600 bytes, each with its own seed.
        data.push_back(
            Data(400 + 300 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(i)));
        ids.push_back(AddBytes(archive, "", "f" + std::to_string(i), data.back()));
    }
    ::chmod(path.c_str(), 0600);
    // The lengths of entries 0, 2 and 3 are taken before removal, while those indexes still point
    // at those entries.
    const std::uint64_t keptLength =
        archive.Entries()[0].length + archive.Entries()[2].length + archive.Entries()[3].length;
    // Neighbours 3 and 4 and a single one, in any order.
    ASSERT_TRUE(archive.Remove({ids[4], ids[1]}).Ok());
    ASSERT_EQ(archive.Entries().size(), 3u);
    // The file holds the header plus the kept entries and nothing more.
    EXPECT_EQ(ReadAll(path).size(), strong::HeaderSize + keptLength);
    // Path("") is the sandbox root. No ".~" temporary may be left there once the rebuild has
    // finished.
    EXPECT_TRUE(Leftovers(Path("")).empty());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The archive keeps working: a new entry gets a new id, never an old one.
    const std::uint64_t later = AddBytes(archive, "", "later", "later data");
    // The new id is above the highest ever handed out, even though that entry was removed.
    EXPECT_GT(later, ids[4]);
    archive.Close();

    ASSERT_TRUE(archive.Open(path, "pw").Ok());
    const std::size_t kept[] = {0, 2, 3};
    // The three kept entries plus "later" make 4.
    ASSERT_EQ(archive.Entries().size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) {
        std::string out;
        EXPECT_EQ(archive.Entries()[k].id, ids[kept[k]]);
        EXPECT_TRUE(ExtractBytes(archive, ids[kept[k]], out).Ok());
        EXPECT_TRUE(out == data[kept[k]]);
    }
    // An id that was never used is reported as NotFound.
    EXPECT_EQ(archive.Remove({12345}).status, StrongStatus::NotFound);
    // Everything goes: a bare header.
    std::vector<std::uint64_t> all;
    for (const auto& e : archive.Entries()) {
        all.push_back(e.id);
    }
    // Removing every entry leaves only the header, as the size check below shows.
    ASSERT_TRUE(archive.Remove(all).Ok());
    EXPECT_TRUE(archive.Entries().empty());
    EXPECT_EQ(ReadAll(path).size(), strong::HeaderSize);
}

TEST_P(StrongArchiveTest, CancellingLeavesTheArchiveAsItWas) {
    StrongArchive archive;
    const std::string path = Create(archive);
    const std::uint64_t first = AddBytes(archive, "", "first", Data(2000, 1));
    AddBytes(archive, "", "kept", Data(1000, 3));
    const std::string before = ReadAll(path);

    // The callback answers false at its first call, so the 400000-byte addition stops partway.
    StringSource source(Data(400000, 2));
    const StrongResult added = archive.Add(Meta("", "big", 400000), source,
                                           [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(added.status, StrongStatus::Cancelled);
    // After the cancelled addition, the file and the entry count are as they were before.
    EXPECT_TRUE(ReadAll(path) == before);
    EXPECT_EQ(archive.Entries().size(), 2u);

    const StrongResult removed =
        archive.Remove({first}, [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(removed.status, StrongStatus::Cancelled);
    EXPECT_TRUE(ReadAll(path) == before);
    // A cancelled removal leaves no rebuild temporary behind.
    EXPECT_TRUE(Leftovers(Path("")).empty());

    // Extraction stops too, and says so.
    const StrongResult extracted = archive.Extract(
        first, *std::make_unique<StringSink>(), [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(extracted.status, StrongStatus::Cancelled);
    // After all three cancellations, the archive still takes new entries.
    AddBytes(archive, "", "second", "works");
    EXPECT_EQ(archive.Entries().size(), 3u);
}

TEST_P(StrongArchiveTest, DataEndingBeforeItsSizeIsRefusedAndChangesNothing) {
    StrongArchive archive;
    const std::string path = Create(archive);
    AddBytes(archive, "", "first", "1");
    const std::string before = ReadAll(path);
    StringSource source(Data(3000, 1));
    // The metadata declares 5000 bytes but the source ends after 3000.
    const StrongResult added = archive.Add(Meta("", "grown", 5000), source);
    EXPECT_EQ(added.status, StrongStatus::SourceChanged);
    // The result names the entry that failed.
    EXPECT_EQ(added.entry, "grown");
    EXPECT_TRUE(ReadAll(path) == before);
}

TEST_P(StrongArchiveTest, TvaOneAndStrongArchivesTellThemselvesApart) {
    LatchServ engine;
    engine.SetArchive(Path("old.tva"));
    engine.SetPassword("pw");
    ASSERT_EQ(engine.CreateArchive(), 33);
    WriteAll(Path("text.txt"), "just some text that is long enough to be read\n");

    StrongArchive archive;
    const std::string strongPath = Create(archive);
    archive.Close();
    EXPECT_TRUE(StrongArchive::IsStrongArchive(strongPath));
    EXPECT_FALSE(StrongArchive::IsStrongArchive(Path("old.tva")));
    EXPECT_FALSE(StrongArchive::IsStrongArchive(Path("text.txt")));
    // For a missing file, IsStrongArchive gives false while Open reports IoError, not
    // NotStrongArchive.
    EXPECT_FALSE(StrongArchive::IsStrongArchive(Path("missing.tva")));
    EXPECT_EQ(archive.Open(Path("old.tva"), "pw").status, StrongStatus::NotStrongArchive);
    EXPECT_EQ(archive.Open(Path("text.txt"), "pw").status, StrongStatus::NotStrongArchive);
    EXPECT_EQ(archive.Open(Path("missing.tva"), "pw").status, StrongStatus::IoError);

    // A TVA 1.0 reader refuses the strong archive as not one of its own.
    LatchServ reader;
    reader.SetArchive(strongPath);
    reader.SetPassword("pw");
    EXPECT_EQ(reader.GetFormat(), 2);
    EXPECT_EQ(reader.OpenArchive(), 266);
}

TEST_P(StrongArchiveTest, OneWriterAtATimeWhileReadersStillOpen) {
    StrongArchive writer;
    const std::string path = Create(writer);
    AddBytes(writer, "", "a", "alpha");
    StrongArchive second;
    // A second writable open is refused while the writer holds the archive.
    EXPECT_EQ(second.Open(path, "pw").status, StrongStatus::Locked);
    EXPECT_FALSE(second.IsOpen());
    StrongOpenOptions readOnly;
    readOnly.writable = false;
    // A read-only open is allowed next to the writer.
    ASSERT_TRUE(second.Open(path, "pw", readOnly).Ok());
    EXPECT_FALSE(second.Writable());
    StringSource source("b");
    // Every kind of change is refused on a read-only handle.
    EXPECT_EQ(second.Add(Meta("", "b", 1), source).status, StrongStatus::ReadOnly);
    EXPECT_EQ(second.SetComment("x").status, StrongStatus::ReadOnly);
    EXPECT_EQ(second.ChangePassword("x").status, StrongStatus::ReadOnly);
    EXPECT_EQ(second.Remove({1}).status, StrongStatus::ReadOnly);
    // Nor is it replaced by a new archive under its name.
    EXPECT_EQ(StrongArchive().Create(path, "pw", Cheap(Cipher())).status, StrongStatus::Locked);
    EXPECT_EQ(writer.Entries().size(), 1u);
    writer.Close();
    // Once the writer has closed, a writable open succeeds and sees the writer's entry.
    ASSERT_TRUE(second.Open(path, "pw").Ok());
    EXPECT_EQ(second.Entries().size(), 1u);
}

TEST_P(StrongArchiveTest, CostsAboveTheLimitsAndNewerVersionsAreRefused) {
    StrongArchive archive;
    StrongCreateOptions options = Cheap(Cipher());
    // The archive is created with an ops cost of 2 and a memory cost of 64 << 10, which is 65536.
    options.kdf = {2, 64 << 10};
    ASSERT_TRUE(archive.Create(Path("a.tva"), "pw", options).Ok());
    archive.Close();
    StrongOpenOptions tight;
    // A memory limit of 32 << 10, which is 32768, is below 65536, so the open is refused.
    tight.limits.maxMemLimit = 32 << 10;
    EXPECT_EQ(archive.Open(Path("a.tva"), "pw", tight).status, StrongStatus::Unsupported);
    // The options are reset, so only the ops limit applies next, and 1 is below 2.
    tight = {};
    tight.limits.maxOpsLimit = 1;
    EXPECT_EQ(archive.Open(Path("a.tva"), "pw", tight).status, StrongStatus::Unsupported);
    EXPECT_TRUE(archive.Open(Path("a.tva"), "pw").Ok());
    archive.Close();

    // A later major version (with a checksum that holds) is not read as damage.
    std::string bytes = ReadAll(Path("a.tva"));
    // Byte 8 is changed. The 16-byte sum over bytes 0 to 239 is then recomputed into bytes 240 to
    // 255, so the sum is not the check that fails.
    bytes[8] = 2;
    const auto sum = StrongKeys::Sum(AsBytes(std::string_view(bytes).substr(0, 240)));
    bytes.replace(240, 16, std::string(sum.begin(), sum.end()));
    WriteAll(Path("b.tva"), bytes);
    const StrongResult newer = archive.Open(Path("b.tva"), "pw");
    EXPECT_EQ(newer.status, StrongStatus::Unsupported);
    EXPECT_NE(newer.what.find("newer version"), std::string::npos) << newer.what;
}

TEST_P(StrongArchiveTest, AFullDiskFailsTheAdditionAndKeepsTheArchive) {
    const std::string folder = Path("small");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const strong::CipherId cipher = Cipher();
    // Every step inside has its own return code from 10 to 14, so the final status names the step
    // that failed. 0 means all passed, and kNoSmallVolume means no volume could be mounted.
    const int status = enginetest::WithSmallVolume(folder, "256k", [&] {
        StrongArchive archive;
        if (!archive.Create(folder + "/a.tva", "pw", Cheap(cipher)).Ok()) {
            return 10;
        }
        StringSource small(Data(10000, 1));
        if (!archive.Add(Meta("", "small", 10000), small).Ok()) {
            return 11;
        }
        StringSource big(Data(1 << 20, 2));
        // 1 MiB cannot fit next to the archive on a 256k volume.
        const StrongResult added = archive.Add(Meta("", "big", 1 << 20), big);
        if (added.status != StrongStatus::NoSpace) {
            return 12;
        }
        archive.Close();
        std::string out;
        // After reopening, only "small" is present and it reads back intact.
        if (!archive.Open(folder + "/a.tva", "pw").Ok() || archive.Entries().size() != 1 ||
            !ExtractBytes(archive, archive.Entries()[0].id, out).Ok() || out != Data(10000, 1)) {
            return 13;
        }
        StringSource again(Data(5000, 3));
        // The failed addition left room for a 5000-byte entry.
        return archive.Add(Meta("", "after", 5000), again).Ok() ? 0 : 14;
    });
    if (status == enginetest::kNoSmallVolume) {
        GTEST_SKIP() << "no small volume can be mounted here";
    }
    EXPECT_EQ(status, 0);
}

// Only a writer who holds the password can forge counters at their ends; changes are
// then refused, where wrapping round would make the next commit look older than the last
// (the addition silently gone) or reuse an entry id.
TEST_P(StrongArchiveTest, ForgedCountersAtTheirEndsRefuseChangesInsteadOfWrappingRound) {
    // The cases put the sequence at its maximum and one below it, and the next entry id at its
    // maximum.
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* counter;
        std::uint64_t sequence;
        std::uint64_t nextId;
    } cases[] = {{"sequence", most, 2}, {"sequence", most - 1, 2}, {"entry id", 5, most}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        // Random bytes that count up from 0: the archive id is bytes 00 to 0f, the master
        // key the next 32.
        auto next = std::make_shared<unsigned char>(0);
        StrongOpenOptions options;
        // Capturing the shared_ptr by value lets every copy of the callback advance one shared
        // counter.
        options.random = [next](unsigned char* data, std::size_t size) {
            for (std::size_t i = 0; i < size; ++i) {
                data[i] = (*next)++;
            }
        };
        StrongArchive archive;
        ASSERT_TRUE(archive.Create(Path("a.tva"), "pw", Cheap(Cipher()), options).Ok());
        AddBytes(archive, "", "a", "alpha");
        archive.Close();
        // The master key is rebuilt from the counting bytes, and from it the directory key that
        // opens and seals the commit slots.
        SecureBytes master(strong::KeySize);
        for (std::size_t i = 0; i < master.Size(); ++i) {
            master.Data()[i] = static_cast<unsigned char>(16 + i);
        }
        std::array<unsigned char, 16> id{};
        std::iota(id.begin(), id.end(), 0);
        const StrongCipher directory(Cipher(), StrongKeys::DirectoryKey(master).View());

        std::string bytes = ReadAll(Path("a.tva"));
        StrongCommit commit;
        bool opened = false;
        // Of the two commit slots, the one that opens with the highest sequence is kept.
        for (int slot = 0; slot < 2; ++slot) {
            StrongCommit found;
            if (found.Open(AsBytes(std::string_view(bytes).substr(strong::CommitSlotOffset[slot],
                                                                  strong::CommitSlotSize)),
                           directory, id, slot) &&
                found.sequence >= commit.sequence) {
                commit = found;
                opened = true;
            }
        }
        ASSERT_TRUE(opened);
        commit.nextId = c.nextId;
        for (int slot = 0; slot < 2; ++slot) {
            // Slot 0 gets c.sequence and slot 1 one less, e.g. max and max - 1 for the first case.
            commit.sequence = c.sequence - static_cast<std::uint64_t>(slot);
            const auto sealed = commit.Seal(directory, id, slot, {});
            bytes.replace(strong::CommitSlotOffset[slot], strong::CommitSlotSize,
                          std::string(sealed.begin(), sealed.end()));
        }
        WriteAll(Path("a.tva"), bytes);

        // Opening the forged archive still succeeds. Only changes are refused.
        ASSERT_TRUE(archive.Open(Path("a.tva"), "pw").Ok());
        StringSource source("b");
        EXPECT_EQ(archive.Add(Meta("", "b", 1), source).status, StrongStatus::Damaged);
        EXPECT_EQ(archive.SetComment("x").status, StrongStatus::Damaged);
        archive.Close();
        // The refused changes wrote nothing, so the file is still exactly the forged bytes.
        EXPECT_TRUE(ReadAll(Path("a.tva")) == bytes);
    }
}

// CipherTestName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Ciphers, StrongArchiveTest,
                         ::testing::Values(strong::CipherId::XChaCha20Poly1305,
                                           strong::CipherId::Aes256Gcm),
                         CipherTestName);

} // namespace
