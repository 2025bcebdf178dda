// Adding and extracting: round trips, times and attributes, replace rules, cancels,
// crash safety, truncated archives, programs with an archive inside, refused names.
#include "LatchServ.h"

#include "EngineTestSupport.h"
#include "FileTimes.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace enginetest;

// Each test gets one engine and one Recorder wired to each other both ways: the engine reports to
// the recorder, and the recorder passes each AllowCancel straight back through SetCancelAllowed.
// Tests follow the cancel rules by setting flags from inside onProgress, while the engine is
// mid-operation.
class LatchServAddExtractTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        // Without this link the Recorder only logs AllowCancel and never passes it to the engine.
        // The cancel tests depend on the engine seeing the host's answer.
        recorder.engine = &engine;
        engine.SetListener(&recorder);
        engine.SetWorkFolder(Path("work"));
    }

    // Uses a throwaway engine, so creating an archive adds no events to the recorder and leaves
    // the fixture engine with no archive open. The optional chunk argument lets tests pick how
    // many bytes go into each enciphered run and each progress block. EXPECT rather than ASSERT,
    // so the path is returned even when creation fails.
    std::string Create(const std::string& name, std::int32_t chunk = 32768) {
        LatchServ maker;
        maker.SetArchive(Path(name));
        maker.SetPassword("pw");
        maker.SetChunkSize(chunk);
        EXPECT_EQ(maker.CreateArchive(), 33);
        return Path(name);
    }

    // An ASSERT inside a void helper only returns from the helper, so a failed open lets the
    // calling test go on. 9 is the value OpenArchive returns throughout these tests when it
    // succeeds.
    void Open(const std::string& path) {
        engine.SetArchive(path);
        engine.SetPassword("pw");
        ASSERT_EQ(engine.OpenArchive(), 9);
    }

    // The path is read before CloseArchive. The directory is then rebuilt from the bytes on disk,
    // which shows that what was checked in memory was also written.
    void Reopen() {
        const std::string path = engine.Archive();
        engine.CloseArchive();
        Open(path);
    }

    // Returns nullptr when no entry matches; Find compares names and paths without regard to case.
    LEArchive::Record Entry(const std::string& name, const std::string& path) {
        return engine.Files()->Find(name, path);
    }

    Recorder recorder;
    LatchServ engine;
};

// The sizes cover an empty file, exactly one chunk, one byte past a chunk, several MiB with an odd
// remainder, a chunk of 2 MB, and a 1-byte file with 512-byte chunks.
TEST_F(LatchServAddExtractTest, RoundTripsByteForByte) {
    const struct {
        std::int32_t chunk;
        std::size_t size;
    } cases[] = {
        {32768, 0},      {32768, 32768}, {32768, 32769},     {1024, 3 * 1024 * 1024 + 7},
        {1000, 2500001}, {1000, 1000},   {2048000, 2048001}, {512, 1},
    };
    // Each data set takes a new seed, so the two files of a case, and the cases themselves, never
    // share contents.
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chunk) + "/" + std::to_string(c.size));
        const std::string archive = Create("rt.tva", c.chunk);
        const std::string data = Bytes(c.size, seed++);
        const std::string second = Bytes(100, seed++);
        const std::string source = WriteFile("in/data.bin", data);
        Open(archive);
        fs::create_directories(Path("out"));
        // Folders are given with backslashes; they are stored, and read back, exactly as given.
        ASSERT_EQ(engine.AddFile(source, "some\\folder", false), 65);
        ASSERT_EQ(engine.AddFile(WriteFile("in/next.bin", second), "", false), 65);
        Reopen();
        ASSERT_EQ(engine.Files()->Count(), 2u);
        const auto first = engine.Files()->Item(1);
        EXPECT_EQ(first->strName, "data.bin");
        EXPECT_EQ(first->strPath, "some\\folder");
        EXPECT_EQ(first->lngSize, static_cast<std::int32_t>(c.size));
        // lngEntryStart counts from 1: the entry begins right after the 404-byte archive header,
        // at file offset 404.
        EXPECT_EQ(first->lngEntryStart, 405);
        // The segment starts after the 22 fixed header bytes, the 11-byte path "some\folder" and
        // the 8-byte name: 405 + 41 = 446.
        EXPECT_EQ(first->lngSegmentStart, 405 + 22 + 11 + 8);
        const std::string stored = ReadFile(archive);
        // No padding per chunk. For example, size 32769 gives 404 + 41 + 32769 + (22 + 8 for
        // next.bin, no path) + 100 = 33344 bytes.
        ASSERT_EQ(stored.size(), 404u + 22 + 11 + 8 + c.size + 22 + 8 + 100);
        if (c.size > 16) {
            // File offset 445 is the first data byte of the first entry; it must not equal the
            // plaintext.
            EXPECT_NE(stored.substr(404 + 41, 16), data.substr(0, 16)); // enciphered
        }
        ASSERT_EQ(engine.ExtractFile(*first, Path("out/data.bin")), 129);
        EXPECT_EQ(ReadFile(Path("out/data.bin")), data);
        ASSERT_EQ(engine.ExtractFile(*engine.Files()->Item(2), Path("out/next.bin")), 129);
        EXPECT_EQ(ReadFile(Path("out/next.bin")), second);
        // The size check above relies on each case starting from a fresh rt.tva and an empty out
        // folder.
        engine.CloseArchive();
        fs::remove_all(Path("out"));
    }
}

// Operation code 64 marks every add event. With 1024-byte chunks, 3 MiB makes three blocks of 1
// MiB.
TEST_F(LatchServAddExtractTest, AddEventsAndPercentages) {
    Open(Create("a.tva", 1024));
    const std::string source = WriteFile("in/three.bin", Bytes(3 * 1024 * 1024, 5));
    recorder.events.clear();
    ASSERT_EQ(engine.AddFile(source, "", false), 65);
    std::vector<std::string> progress;
    for (const auto& e : recorder.events) {
        if (e.rfind("Progress:", 0) == 0) {
            // Keeps only the part up to and including ":64:", so the percentages are compared
            // without the message text.
            progress.push_back(e.substr(0, e.find(":64:") + 4));
        }
    }
    // One progress event per block of 1 MiB (1024 chunks of 1024 bytes).
    const std::vector<std::string> expected = {
        "Progress:0:64:", "Progress:0:64:", "Progress:33:64:", "Progress:67:64:",
        "Progress:100:64:"};
    // After two starting 0 percent events, one event per block: 1/3 and 2/3 round to 33 and 67.
    // Truncating would give 66.
    EXPECT_EQ(progress, expected);
    // Cancel is disallowed while the archive is being prepared and allowed again before the copy.
    // The run ends with AllowCancel:true and then Complete.
    EXPECT_EQ(recorder.events.front(), "AllowCancel:false");
    EXPECT_EQ(recorder.events[1], "Progress:0:64:");
    EXPECT_EQ(recorder.events[2], "Progress:0:64:Initializing archive...");
    EXPECT_EQ(recorder.events[3], "AllowCancel:true");
    EXPECT_EQ(recorder.events.back(), "Complete:64");
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], "AllowCancel:true");
    EXPECT_TRUE(recorder.HasPrefix("Progress:100:64:Adding '"));

    // A 0-byte file reports 0 percent only.
    recorder.events.clear();
    // A 0-byte file makes no block events at all, so AllowCancel:true comes twice in a row.
    ASSERT_EQ(engine.AddFile(WriteFile("in/empty", ""), "", false), 65);
    const std::vector<std::string> empty = {
        "AllowCancel:false", "Progress:0:64:",   "Progress:0:64:Initializing archive...",
        "AllowCancel:true",  "AllowCancel:true", "Complete:64"};
    EXPECT_EQ(recorder.events, empty);
    // Adding three.bin again to the same folder without replace returns 2050, not the 65 of
    // success.
    EXPECT_EQ(engine.AddFile(source, "", false), 2050);
    engine.CloseArchive();
    // With the archive closed, AddFile returns 74, even when replace is asked for.
    EXPECT_EQ(engine.AddFile(source, "", true), 74);
}

// A read-only source must come back read-only, with the same modification time, and a 0-byte file
// keeps its time as well.
TEST_F(LatchServAddExtractTest, TimesAndAttributesRestored) {
    Open(Create("a.tva"));
    const std::time_t stamp = kvtest::LocalTime(2004, 3, 9, 14, 37, 5);
    const std::string source = WriteFile("in/ro.txt", "read me only");
    ASSERT_TRUE(platform::FileTimes::SetAll(source, platform::FileTimes::ToDate(stamp)));
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    const std::string empty = WriteFile("in/zero", "");
    ASSERT_TRUE(platform::FileTimes::SetAll(empty, platform::FileTimes::ToDate(stamp)));
    ASSERT_EQ(engine.AddFile(source, "", false), 65);
    ASSERT_EQ(engine.AddFile(empty, "", false), 65);
    Reopen();
    const auto ro = Entry("ro.txt", "");
    ASSERT_NE(ro, nullptr);
    // Bit 1 of intAttributes is what records that the source was read-only.
    EXPECT_EQ(ro->intAttributes & 1, 1);
    const std::string target = Path("out/ro.txt");
    fs::create_directories(Path("out"));
    // The second round extracts over the read-only file left by the first; that must succeed and
    // leave it read-only again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(engine.ExtractFile(*ro, target), 129);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // Compared to the second, so the stored time must survive the round trip exactly.
        EXPECT_EQ(st.st_mtime, stamp);
        EXPECT_EQ(st.st_mode & 0200, 0u); // read-only again
        EXPECT_EQ(ReadFile(target), "read me only");
    }
    ASSERT_EQ(engine.ExtractFile(*Entry("zero", ""), Path("out/zero")), 129);
    struct stat st {};
    ASSERT_EQ(::stat(Path("out/zero").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mtime, stamp);
}

// Names and paths match without regard to case: "A.TXT" in "DOCS" is the entry that "a.txt" in
// "docs" would replace.
TEST_F(LatchServAddExtractTest, ReplaceRules) {
    Open(Create("a.tva"));
    const std::string upper = WriteFile("one/A.TXT", "old contents");
    const std::string lower = WriteFile("two/a.txt", "new contents, longer");
    ASSERT_EQ(engine.AddFile(upper, "DOCS", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("one/keep.txt", "keep"), "", false), 65);
    // GetOverwriteProperties returns the entry an addition would replace, and an empty record when
    // there is none.
    const LEAFile before = engine.GetOverwriteProperties(lower, "docs");
    EXPECT_EQ(before.strName, "A.TXT");
    EXPECT_EQ(before.lngSize, 12);
    EXPECT_EQ(engine.GetOverwriteProperties(lower, "other").strName, "");
    EXPECT_EQ(engine.AddFile(lower, "docs", false), 2050);
    recorder.events.clear();
    ASSERT_EQ(engine.AddFile(lower, "docs", true), 65);
    EXPECT_TRUE(recorder.Has("Progress:100:64:Updating Archive..."));
    EXPECT_EQ(recorder.events.back(), "Complete:64");
    // The old entry is removed and the new one appended, so keep.txt moves to first place. The new
    // entry takes the new spelling of both name and folder.
    ASSERT_EQ(engine.Files()->Count(), 2u);
    EXPECT_EQ(engine.Files()->Item(1)->strName, "keep.txt");
    EXPECT_EQ(engine.Files()->Item(2)->strName, "a.txt");
    EXPECT_EQ(engine.Files()->Item(2)->strPath, "docs");
    Reopen();
    ASSERT_EQ(engine.Files()->Count(), 2u);
    fs::create_directories(Path("out"));
    ASSERT_EQ(engine.ExtractFile(*engine.Files()->Item(2), Path("out/a.txt")), 129);
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "new contents, longer");
}

// The three cases request a cancel in the update step with and without contents, and in the setup
// step of a 0-byte copy.
TEST_F(LatchServAddExtractTest, ReplacementCompletesWhateverTheCancelFlagsSay) {
    // The new entry is complete when the old one is removed; stopping the removal there
    // would leave both.
    const struct {
        std::string contents;
        std::string cancelOn;
    } cases[] = {
        {"new contents", "Updating Archive..."},
        {"", "Updating Archive..."},
        {"", "Initializing archive..."}, // a 0-byte copy never tests for a cancel
    };
    fs::create_directories(Path("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelOn + "/" + std::to_string(c.contents.size()));
        Open(Create("r.tva"));
        ASSERT_EQ(engine.AddFile(WriteFile("old/f.txt", "old contents"), "d", false), 65);
        ASSERT_EQ(engine.AddFile(WriteFile("old/other", "other"), "", false), 65);
        // The Recorder logs each event before it calls onProgress, so the cancel request arrives
        // while that step is running.
        recorder.onProgress = [&](const std::string& text) {
            if (text == c.cancelOn) {
                engine.SetRequestCancel(true);
            }
        };
        recorder.events.clear();
        EXPECT_EQ(engine.AddFile(WriteFile("new/f.txt", c.contents), "d", true), 65);
        // Both are reset so that the next case, and Reopen, run without a pending cancel.
        recorder.onProgress = nullptr;
        engine.SetRequestCancel(false);
        EXPECT_FALSE(recorder.HasPrefix("Error:64:"));
        EXPECT_EQ(recorder.events.back(), "Complete:64");
        // Exactly one f.txt in d remains, beside other: not both the old and the new.
        ASSERT_EQ(engine.Files()->Count(), 2u);
        Reopen();
        ASSERT_EQ(engine.Files()->Count(), 2u);
        const auto entry = Entry("f.txt", "d");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->lngSize, static_cast<std::int32_t>(c.contents.size()));
        ASSERT_EQ(engine.ExtractFile(*entry, Path("out/f.txt")), 129);
        EXPECT_EQ(ReadFile(Path("out/f.txt")), c.contents);
        engine.CloseArchive();
    }
}

// A cancel requested at the first "Adding" event leaves the file byte for byte as it was. AddFile
// still returns 65, and the cancel shows only as an Error event whose text must match the engine's
// exactly.
TEST_F(LatchServAddExtractTest, CancelDuringAddLeavesArchiveAsBefore) {
    const std::string archive = Create("a.tva", 1024);
    Open(archive);
    ASSERT_EQ(engine.AddFile(WriteFile("in/first", "first"), "", false), 65);
    const std::string before = ReadFile(archive);
    recorder.onProgress = [&](const std::string& text) {
        if (text.rfind("Adding", 0) == 0) {
            engine.SetRequestCancel(true);
        }
    };
    ASSERT_EQ(engine.AddFile(WriteFile("in/big", Bytes(3 * 1024 * 1024, 9)), "", false), 65);
    EXPECT_TRUE(recorder.Has("Error:64:Addtion canceled by user."));
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(engine.Files()->Count(), 1u);
    // UrgentCancel stops it whatever the host allowed.
    recorder.onProgress = nullptr;
    // The request flag is cleared first, so that in the second run only UrgentCancel can be what
    // stops it.
    engine.SetRequestCancel(false);
    recorder.onProgress = [&](const std::string& text) {
        if (text.rfind("Adding", 0) == 0) {
            engine.SetUrgentCancel(true);
        }
    };
    // Reuses the 3 MiB file written for the first run.
    ASSERT_EQ(engine.AddFile(Path("in/big"), "", false), 65);
    EXPECT_EQ(ReadFile(archive), before);
}

// A cancelled extraction still returns 129, but it must not leave a partial target behind.
TEST_F(LatchServAddExtractTest, CancelDuringExtractLeavesNoTarget) {
    Open(Create("a.tva", 1024));
    ASSERT_EQ(engine.AddFile(WriteFile("in/big", Bytes(3 * 1024 * 1024, 3)), "", false), 65);
    fs::create_directories(Path("out"));
    recorder.onProgress = [&](const std::string& text) {
        if (text.rfind("Extracting", 0) == 0) {
            engine.SetRequestCancel(true);
        }
    };
    EXPECT_EQ(engine.ExtractFile(*engine.Files()->Item(1), Path("out/big")), 129);
    EXPECT_TRUE(recorder.Has("Error:128:Extraction canceled by user."));
    EXPECT_TRUE(fs::is_empty(Path("out")));
}

// Operation code 128 marks extraction events.
TEST_F(LatchServAddExtractTest, ExtractEvents) {
    Open(Create("a.tva"));
    ASSERT_EQ(engine.AddFile(WriteFile("in/f.txt", "data"), "", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/zero", ""), "", false), 65);
    fs::create_directories(Path("out"));
    // The copy step adds its own AllowCancel events around the copy; an empty entry
    // reports one 100 percent like any other.
    for (const std::string name : {"f.txt", "zero"}) {
        SCOPED_TRACE(name);
        recorder.events.clear();
        ASSERT_EQ(engine.ExtractFile(*Entry(name, ""), Path("out/" + name)), 129);
        const std::vector<std::string> expected = {
            "AllowCancel:false", "Progress:0:128:Initializing archive to extract '" + name + "'...",
            "AllowCancel:true",  "AllowCancel:false",
            "AllowCancel:true",  "Progress:100:128:Extracting '" + name + "' from the archive...",
            "AllowCancel:true",  "AllowCancel:true",
            "Complete:128"};
        EXPECT_EQ(recorder.events, expected);
    }
    // The 0-byte entry really produced an empty file.
    EXPECT_EQ(fs::file_size(Path("out/zero")), 0u);
    // That progress event is a cancel point too.
    fs::remove(Path("out/zero"));
    // A cancel requested at the 100 percent event of a 0-byte entry still removes the target
    // already made. The Error comes before the final AllowCancel and Complete.
    recorder.onProgress = [&](const std::string& text) {
        if (text.rfind("Extracting", 0) == 0) {
            engine.SetRequestCancel(true);
        }
    };
    recorder.events.clear();
    ASSERT_EQ(engine.ExtractFile(*Entry("zero", ""), Path("out/zero")), 129);
    const std::vector<std::string> cancelled = {
        "AllowCancel:false", "Progress:0:128:Initializing archive to extract 'zero'...",
        "AllowCancel:true",  "AllowCancel:false",
        "AllowCancel:true",  "Progress:100:128:Extracting 'zero' from the archive...",
        "AllowCancel:true",  "Error:128:Extraction canceled by user.",
        "AllowCancel:true",  "Complete:128"};
    EXPECT_EQ(recorder.events, cancelled);
    EXPECT_FALSE(fs::exists(Path("out/zero")));
}

// Each failure leaves no f.txt behind.
TEST_F(LatchServAddExtractTest, ExtractFailures) {
    Open(Create("a.tva"));
    ASSERT_EQ(engine.AddFile(WriteFile("in/f.txt", "data"), "p", false), 65);
    const LEAFile entry = *engine.Files()->Item(1);
    // A target folder that does not exist gives 1154 and a fatal error. The error names the entry
    // as path, backslash, name.
    EXPECT_EQ(engine.ExtractFile(entry, Path("no/such/folder/f.txt")), 1154);
    EXPECT_TRUE(
        recorder.Has("FatalError:128:Cannot extract 'p\\f.txt', error durring extraction."));
    // Entries are matched by name and size, so a copy claiming 99 bytes finds none and gets 130.
    LEAFile stranger = entry;
    stranger.lngSize = 99;
    EXPECT_EQ(engine.ExtractFile(stranger, Path("f.txt")), 130);
    engine.SetFiles(nullptr);
    // With no directory set, extraction returns 162.
    EXPECT_EQ(engine.ExtractFile(entry, Path("f.txt")), 162);
    EXPECT_FALSE(fs::exists(Path("f.txt")));
}

// Eight zero bytes read as a path length of 0 and a name length of 0. That is the mark of an
// unfinished addition, so the open still lists one entry and no damage.
TEST_F(LatchServAddExtractTest, GarbageAfterLastEntryIsOverwritten) {
    const std::string archive = Create("a.tva");
    Open(archive);
    ASSERT_EQ(engine.AddFile(WriteFile("in/a", "aaaa"), "", false), 65);
    engine.CloseArchive();
    const std::size_t clean = ReadFile(archive).size();
    WriteFile("a.tva", ReadFile(archive) + std::string(8, '\0') + "left behind by a crash");
    Open(archive);
    ASSERT_EQ(engine.Files()->Count(), 1u);
    ASSERT_EQ(engine.AddFile(WriteFile("in/b", "bb"), "", false), 65);
    // The new 25-byte entry (22 + name "b" + 2 data bytes) replaces the 30 bytes of garbage, and
    // the file ends right after it.
    EXPECT_EQ(ReadFile(archive).size(), clean + 22 + 1 + 2);
    Reopen();
    ASSERT_EQ(engine.Files()->Count(), 2u);
    ASSERT_EQ(engine.ExtractFile(*Entry("b", ""), Path("b")), 129);
    EXPECT_EQ(ReadFile(Path("b")), "bb");
}

// The .exe variant wraps the archive in a 700-byte stub, with a trailer holding that stub length.
TEST_F(LatchServAddExtractTest, LeftoverOfAnUnfinishedAdditionIsCut) {
    // The result is the very file the same addition makes on the clean archive, however
    // the leftover and the new entry (25 bytes here) lie against the end and the trailer.
    const std::string stub = Bytes(700, 70);
    std::string trailer;
    PutI32(trailer, 700);
    const struct {
        bool exe;
        std::size_t leftover;
    } cases[] = {{false, 10}, {false, 27}, {false, 5000}, {true, 10},
                 {true, 27},  {true, 28},  {true, 31},    {true, 5000}};
    const std::string plain = ReadFile(Create("plain.tva"));
    const std::string source = WriteFile("in/b", "bb");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.exe) + "/" + std::to_string(c.leftover));
        const std::string name = c.exe ? "c.exe" : "c.tva";
        const std::string archive =
            c.exe ? WriteFile(name, stub + plain + trailer) : WriteFile(name, plain);
        Open(archive);
        ASSERT_EQ(engine.AddFile(WriteFile("in/a", "aaaa"), "", false), 65);
        engine.CloseArchive();
        const std::string clean = ReadFile(archive);
        Open(archive);
        ASSERT_EQ(engine.AddFile(source, "", false), 65);
        engine.CloseArchive();
        // expected is the file made by adding b to the undamaged archive that holds a.
        const std::string expected = ReadFile(archive);

        // What an addition leaves when it is killed: a header with name length 0, data.
        std::string leftover;
        // Path length 2, path "ab", name length 0, then random bytes up to the wanted size. For 10
        // that is 4 + 2 + 4, with no random bytes.
        PutI32(leftover, 2);
        leftover += "ab";
        PutI32(leftover, 0);
        leftover += Bytes(c.leftover - leftover.size(), 71);
        // In the .exe case the leftover goes before the 4-byte trailer, where the next entry would
        // go.
        const std::size_t body = clean.size() - (c.exe ? 4 : 0);
        WriteFile(name, clean.substr(0, body) + leftover + clean.substr(body));
        Open(archive);
        ASSERT_EQ(engine.Files()->Count(), 1u);
        ASSERT_EQ(engine.AddFile(source, "", false), 65);
        engine.CloseArchive();
        // The leftover is cut completely, whatever its size.
        EXPECT_EQ(ReadFile(archive), expected);
        Open(archive);
        EXPECT_EQ(engine.Files()->Count(), 2u);
        engine.CloseArchive();
    }
}

TEST_F(LatchServAddExtractTest, BytesTheDirectoryDoesNotDescribeAreKept) {
    // The new entry goes after the last entry of Files and overwrites what lies there;
    // everything after it stays as it was.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        const std::string archive = Create("a.tva");
        Open(archive);
        ASSERT_EQ(engine.AddFile(WriteFile("in/a", "aaaa"), "", false), 65);
        ASSERT_EQ(engine.AddFile(WriteFile("in/b", Bytes(300, 1)), "", false), 65);
        ASSERT_EQ(engine.AddFile(WriteFile("in/c", Bytes(5000, 2)), "", false), 65);
        // lngEntryStart counts from 1, so this is the file offset of b's header.
        const auto second = static_cast<std::size_t>(engine.Files()->Item(2)->lngEntryStart - 1);
        if (damaged) {
            // A refresh that stops at damage lists only the entries before it.
            std::fstream io(archive, std::ios::in | std::ios::out | std::ios::binary);
            // Overwrites the first four bytes of b's header, so the refresh stops at b and reports
            // damage with 2.
            io.seekp(static_cast<std::streamoff>(second));
            io.write("\xF0\xFF\xFF\xFF", 4);
            io.close();
            EXPECT_EQ(engine.RefreshArchive(), 2);
        } else {
            // The host replaced the directory with part of it.
            auto part = std::make_shared<LEArchive>();
            part->Add(engine.Files()->Item(1));
            engine.SetFiles(part);
        }
        ASSERT_EQ(engine.Files()->Count(), 1u);
        const std::string before = ReadFile(archive);
        ASSERT_EQ(engine.AddFile(WriteFile("in/d", "dd"), "", false), 65);
        const std::string after = ReadFile(archive);
        // d takes 22 + 1 + 2 = 25 bytes of the 323 that b occupied, so the file size is unchanged
        // and every byte from there on stays.
        const std::size_t newEnd = second + 22 + 1 + 2;
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(newEnd), before.substr(newEnd));
        EXPECT_EQ(engine.Files()->Count(), 2u);
        ASSERT_EQ(engine.ExtractFile(*Entry("d", ""), Path("d")), 129);
        EXPECT_EQ(ReadFile(Path("d")), "dd");
        engine.CloseArchive();
    }
}

TEST_F(LatchServAddExtractTest, InterruptedArchivesOpenWithCompleteEntries) {
    // With 512-byte chunks, the 2000 bytes of b span several chunks.
    const std::string archive = Create("a.tva", 512);
    Open(archive);
    ASSERT_EQ(engine.AddFile(WriteFile("in/a.txt", "complete entry"), "dir", false), 65);
    // afterA is both the size of the file up to a and the file offset of b's header. atB is the
    // same position counted from 1, as messages show it.
    const std::size_t afterA = ReadFile(archive).size();
    ASSERT_EQ(engine.AddFile(WriteFile("in/b.bin", Bytes(2000, 4)), "dir", false), 65);
    engine.CloseArchive();
    const std::string full = ReadFile(archive);
    // 22 fixed bytes, plus "dir" (3) and "b.bin" (5).
    const std::size_t headerB = 22 + 3 + 5;
    fs::create_directories(Path("out"));
    // The state an addition is in while it runs: its name length still 0.
    std::string pending = full;
    // The name length of b follows its 4-byte path length and the 3-byte path.
    PutI32At(pending, afterA + 4 + 3, 0);
    // Too few bytes to tell whether an addition completed is a clean end; an entry whose
    // name length is set had completed, and any of it missing is damage.
    const std::string lead = "FatalError:256:Fatal Error: Archive was cut short, data lost "
                             "possible: ";
    const std::string atB = std::to_string(afterA + 1);
    const struct {
        std::string bytes;
        std::size_t entries;
        bool secondDamaged;
        std::string warning;
    } cases[] = {
        {full.substr(0, afterA + 3), 1, false, ""}, // inside the path length
        {full.substr(0, afterA + 9), 1, false, ""}, // inside the name length
        {full.substr(0, afterA + 13), 1, false,
         lead + "it ends inside the name of the entry at byte " + atB + " ('dir\\b....')."},
        {full.substr(0, afterA + headerB - 1), 1, false,
         lead + "it ends inside the entry header of 'dir\\b.bin'."},
        {full.substr(0, afterA + headerB + 700), 2, true,
         lead + "the data of 'dir\\b.bin' runs past its end."},
        {pending.substr(0, afterA + headerB + 700), 1, false, ""},
        {pending, 1, false, ""},
        {full + "\x01\x02", 2, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        WriteFile("a.tva", c.bytes);
        recorder.events.clear();
        Open(archive);
        ASSERT_EQ(engine.Files()->Count(), c.entries);
        // One fatal warning exactly when damage is expected; Damage() is set in the same cases.
        EXPECT_EQ(recorder.CountPrefix("FatalError:"), c.warning.empty() ? 0u : 1u);
        EXPECT_EQ(engine.Damage().has_value(), !c.warning.empty());
        if (!c.warning.empty()) {
            EXPECT_TRUE(recorder.Has(c.warning)) << recorder.events.back();
            // RefreshArchive returns 2 on damage and 1 otherwise.
            EXPECT_EQ(engine.RefreshArchive(), 2);
        } else {
            EXPECT_EQ(engine.RefreshArchive(), 1);
        }
        // The complete entry before the cut always extracts.
        ASSERT_EQ(engine.ExtractFile(*Entry("a.txt", "dir"), Path("out/a.txt")), 129);
        EXPECT_EQ(ReadFile(Path("out/a.txt")), "complete entry");
        if (c.secondDamaged) {
            EXPECT_EQ(engine.ExtractFile(*Entry("b.bin", "dir"), Path("out/b.bin")), 130);
            EXPECT_FALSE(fs::exists(Path("out/b.bin")));
        }
        engine.CloseArchive();
    }
}

TEST_F(LatchServAddExtractTest, AnAdditionTakesThePlaceOfAnEntryCutInItsHeader) {
    // What is left of an entry cut inside its header holds none of its data: the next
    // addition overwrites it and drops the rest, and the archive is whole again.
    const std::string archive = Create("a.tva");
    Open(archive);
    ASSERT_EQ(engine.AddFile(WriteFile("in/a.txt", "alpha"), "", false), 65);
    const std::size_t afterA = ReadFile(archive).size();
    ASSERT_EQ(
        engine.AddFile(WriteFile("in/a-much-longer-name.bin", Bytes(900, 3)), "deep\\path", false),
        65);
    engine.CloseArchive();
    const std::string full = ReadFile(archive);
    WriteFile("clean.tva", full.substr(0, afterA));
    Open(Path("clean.tva"));
    ASSERT_EQ(engine.AddFile(WriteFile("in/c", "c"), "", false), 65);
    engine.CloseArchive();
    const std::string expected = ReadFile(Path("clean.tva"));

    // The header of the second entry is 22 + 9 ("deep\path") + 22 (name) = 53 bytes. Cutting 40
    // bytes in leaves part of it and none of its data.
    WriteFile("a.tva", full.substr(0, afterA + 40));
    Open(archive);
    ASSERT_TRUE(engine.Damage().has_value());
    // Reuses in/c. The addition clears the damage state and produces exactly the file made from
    // the clean copy.
    ASSERT_EQ(engine.AddFile(Path("in/c"), "", false), 65);
    EXPECT_FALSE(engine.Damage().has_value());
    engine.CloseArchive();
    EXPECT_EQ(ReadFile(archive), expected);
    recorder.events.clear();
    Open(archive);
    EXPECT_FALSE(engine.Damage().has_value());
    EXPECT_FALSE(recorder.HasPrefix("FatalError:"));
    EXPECT_EQ(engine.Files()->Count(), 2u);
}

// The archive sits between a 1000-byte stub and a 4-byte trailer holding that stub length;
// GetFormat reports 1 for it.
TEST_F(LatchServAddExtractTest, ArchiveInsideAProgram) {
    const std::string plain = ReadFile(Create("plain.tva"));
    const std::string stub = Bytes(1000, 77);
    std::string trailer(4, '\0');
    PutI32At(trailer, 0, 1000);
    const std::string exe = WriteFile("prog.exe", stub + plain + trailer);
    engine.SetArchive(exe);
    EXPECT_EQ(engine.GetFormat(), 1);
    Open(exe);
    ASSERT_EQ(engine.AddFile(WriteFile("in/one.txt", "first file"), "", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/two.txt", Bytes(70000, 1)), "x", false), 65);
    // Entry positions count from the start of the whole file: 1000 + 405.
    EXPECT_EQ(engine.Files()->Item(1)->lngEntryStart, 1405);
    EXPECT_EQ(ReadFile(exe).substr(ReadFile(exe).size() - 4), trailer);
    // The archive size counts neither the stub nor the trailer.
    EXPECT_EQ(engine.Properties().lngSize, static_cast<std::int64_t>(ReadFile(exe).size()) - 1004);
    Reopen();
    ASSERT_EQ(engine.Files()->Count(), 2u);
    ASSERT_EQ(engine.ExtractFile(*Entry("two.txt", "x"), Path("two.txt")), 129);
    EXPECT_EQ(ReadFile(Path("two.txt")), Bytes(70000, 1));
    // Marks one.txt with sign 1, so RemoveFileFromSign(1) removes it; 513 is the removal success
    // value.
    engine.Files()->Item(1)->lngSign = 1;
    ASSERT_EQ(engine.RemoveFileFromSign(1, false), 513);
    ASSERT_EQ(engine.RemoveFile(*Entry("two.txt", "x"), false), 513);
    // Removing both entries shrinks the file back to stub, empty archive and trailer, byte for
    // byte.
    EXPECT_EQ(ReadFile(exe), stub + plain + trailer);
    ASSERT_EQ(engine.AddFile(Path("in/one.txt"), "", false), 65);
    EXPECT_EQ(ReadFile(exe).substr(0, 1000), stub);
    EXPECT_EQ(ReadFile(exe).substr(ReadFile(exe).size() - 4), trailer);
    // Cancelling an addition restores the trailer too.
    const std::string before = ReadFile(exe);
    recorder.onProgress = [&](const std::string& text) {
        if (text.rfind("Adding", 0) == 0) {
            engine.SetUrgentCancel(true);
        }
    };
    // An urgent cancel leaves the whole file, the trailer included, as it was.
    ASSERT_EQ(engine.AddFile(Path("in/two.txt"), "", false), 65);
    EXPECT_EQ(ReadFile(exe), before);
    engine.CloseArchive();
    engine.SetRequestCancel(false);
    Open(exe);
    // After reopening, only one.txt is there.
    EXPECT_EQ(engine.Files()->Count(), 1u);
}

TEST_F(LatchServAddExtractTest, RefusedAdditions) {
    const std::string archive = Create("a.tva");
    Open(archive);
    const std::string before = ReadFile(archive);
    // Refused for a name code page 1252 cannot store, a folder it cannot store, a missing source,
    // and a path ending in a separator, which gives an empty name.
    const struct {
        std::string source;
        std::string folder;
        std::string fatal;
    } cases[] = {
        {WriteFile("in/\xE6\x97\xA5\xE6\x9C\xAC.txt", "x"), "", "code page 1252 cannot store"},
        {WriteFile("in/plain.txt", "x"), "\xCE\xA9", "code page 1252 cannot store"},
        {Path("in/missing.txt"), "", "error durring addtion."},
        {Path("in") + "/", "", "its name is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        recorder.events.clear();
        // 66 is the refusal value. Each refusal also brings an Error and a FatalError, still ends
        // with Complete, and leaves the archive untouched.
        EXPECT_EQ(engine.AddFile(c.source, c.folder, false), 66);
        EXPECT_TRUE(recorder.HasPrefix("Error:64:Cannot add '"));
        const auto fatal =
            std::find_if(recorder.events.begin(), recorder.events.end(),
                         [](const std::string& e) { return e.rfind("FatalError:64:", 0) == 0; });
        ASSERT_NE(fatal, recorder.events.end());
        EXPECT_NE(fatal->find(c.fatal), std::string::npos) << *fatal;
        EXPECT_EQ(recorder.events.back(), "Complete:64");
        EXPECT_EQ(ReadFile(archive), before);
    }
    // Files too large for a 32-bit length are refused before anything is written.
    const std::string huge = Path("in/huge.bin");
    // 2^31 bytes, one more than the largest 32-bit signed length.
    ASSERT_EQ(::truncate(WriteFile("in/huge.bin", "").c_str(), (std::int64_t{1} << 31)), 0);
    EXPECT_EQ(engine.AddFile(huge, "", false), 66);
    EXPECT_TRUE(recorder.HasPrefix("FatalError:64:Cannot add '"));
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(engine.Files()->Count(), 0u);
}

TEST_F(LatchServAddExtractTest, ReadOnlyArchiveRefusesAdditions) {
    const std::string archive = Create("a.tva");
    // The archive itself opens normally; only the addition is refused.
    ASSERT_EQ(::chmod(archive.c_str(), 0444), 0);
    Open(archive);
    const std::string before = ReadFile(archive);
    EXPECT_EQ(engine.AddFile(WriteFile("in/x", "x"), "", false), 66);
    EXPECT_TRUE(recorder.HasPrefix("FatalError:64:Cannot add '"));
    const bool readOnlyMessage =
        std::any_of(recorder.events.begin(), recorder.events.end(), [](const std::string& e) {
            return e.find("archive attribute was read-only or archive was locked.") !=
                   std::string::npos;
        });
    EXPECT_TRUE(readOnlyMessage);
    EXPECT_EQ(ReadFile(archive), before);
}

} // namespace
