// Removing entries: single and marked removal, merged cuts, progress and cancel points,
// read-only archives, long names, and the directory refresh.
#include "LatchServ.h"

#include "EngineTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace enginetest;

// Fixture with an open, empty archive built with chunk size 1000. The work folder is set but never
// created here, so tests can check whether a removal used it; out receives extracted files.
class LatchServRemoveTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        recorder.engine = &engine;
        engine.SetListener(&recorder);
        engine.SetWorkFolder(Path("work"));
        fs::create_directories(Path("out"));
        LatchServ maker;
        maker.SetArchive(Path("a.tva"));
        maker.SetPassword("pw");
        maker.SetChunkSize(1000);
        // A separate engine creates the archive, so the fixture's engine opens it fresh.
        EXPECT_EQ(maker.CreateArchive(), 33);
        engine.SetArchive(Path("a.tva"));
        engine.SetPassword("pw");
        ASSERT_EQ(engine.OpenArchive(), 9);
    }

    // Adds name with the given contents under folder; returns the entry's stored bytes.
    void Add(const std::string& name, const std::string& contents, const std::string& folder = "") {
        // ASSERT_EQ in this void helper only returns from the helper; the test goes on.
        ASSERT_EQ(engine.AddFile(WriteFile("in/" + name, contents), folder, false), 65);
    }

    // Offsets in LEAFile are 1-based, hence the minus one. The slice runs from the entry's start
    // to the end of its data segment: entry start 11, segment start 31, length 5 gives substr(10,
    // 25).
    std::string EntryBytes(const LEAFile& entry) {
        const std::string all = ReadFile(Path("a.tva"));
        const auto start = static_cast<std::size_t>(entry.lngEntryStart - 1);
        const auto end =
            static_cast<std::size_t>(entry.lngSegmentStart - 1 + entry.lngSegmentLength);
        return all.substr(start, end - start);
    }

    // Names come back in listing order, which the tests compare against.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& f : *engine.Files()) {
            names.push_back(f->strName);
        }
        return names;
    }

    // Every entry whose name matches is marked, whatever its folder.
    void Mark(const std::vector<std::string>& names) {
        for (const auto& f : *engine.Files()) {
            if (std::find(names.begin(), names.end(), f->strName) != names.end()) {
                f->lngSign = 1;
            }
        }
    }

    Recorder recorder;
    LatchServ engine;
};

TEST_F(LatchServRemoveTest, OnlyEntryLeavesTheHeader) {
    Add("only.txt", std::string(5000, 'o'));
    recorder.events.clear();
    // Removing the only entry brings the file back to the 404 bytes of an empty archive.
    ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(1), false), 513);
    EXPECT_EQ(fs::file_size(Path("a.tva")), 404u);
    EXPECT_EQ(engine.Files()->Count(), 0u);
    EXPECT_EQ(recorder.events.front(), "AllowCancel:false");
    EXPECT_EQ(recorder.events[1], "Progress:0:512:");
    EXPECT_TRUE(recorder.Has("Error:256:Refreshing Archive..."));
    EXPECT_EQ(recorder.events.back(), "Complete:512");
    // The rebuild copy lay beside the archive and is gone; the work folder was not needed.
    for (const auto& e : fs::directory_iterator(Box().Root())) {
        EXPECT_EQ(e.path().filename().string().find("~rebuild"), std::string::npos) << e.path();
    }
    EXPECT_FALSE(fs::exists(Path("work")));
}

TEST_F(LatchServRemoveTest, LastEntryAndMissingEntry) {
    Add("a", "first");
    const auto size = fs::file_size(Path("a.tva"));
    Add("b", "second");
    ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(2), false), 513);
    // Removing the last entry gives back the size from before it was added.
    EXPECT_EQ(fs::file_size(Path("a.tva")), size);
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    LEAFile ghost;
    ghost.strName = "ghost";
    // An entry that is not in the archive gives 514 and an error naming it.
    EXPECT_EQ(engine.RemoveFile(ghost, false), 514);
    EXPECT_TRUE(
        recorder.Has("Error:512:Can not delete 'ghost' from the archive. Error during deletion."));
    // With the listing set to null, the same call gives 546; RefreshArchive then rebuilds the
    // listing from the file, showing 1 entry.
    engine.SetFiles(nullptr);
    EXPECT_EQ(engine.RemoveFile(ghost, true), 546);
    EXPECT_EQ(engine.RefreshArchive(), 1);
    EXPECT_EQ(engine.Files()->Count(), 1u);
}

TEST_F(LatchServRemoveTest, MarkedRangesMergeAndSurvivorsStayByteForByte) {
    const struct {
        std::vector<std::string> marked;
        std::size_t cuts;
        std::vector<std::string> left;
    } cases[] = {
        {{"b", "c"}, 1, {"a", "d", "e"}},
        {{"b", "d"}, 2, {"a", "c", "e"}},
        {{"a", "b", "d", "e"}, 2, {"c"}},
        {{}, 0, {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cuts);
        // Each case empties the archive first, so the five entries are added fresh.
        while (engine.Files()->Count() > 0) {
            ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(1), true), 513);
        }
        for (const char* n : {"a", "b", "c", "d", "e"}) {
            // Sizes differ by character code: 'a' is 97, so a holds 1597 bytes.
            Add(n, std::string(1500 + static_cast<std::size_t>(n[0]), n[0]), "dir");
        }
        std::vector<std::string> survivorBytes;
        // Survivors' bytes are taken before the removal so the comparison below shows each
        // survivor moved unchanged.
        for (const auto& name : c.left) {
            survivorBytes.push_back(EntryBytes(*engine.Files()->Find(name, "dir")));
        }
        Mark(c.marked);
        recorder.events.clear();
        ASSERT_EQ(engine.RemoveFileFromSign(1, false), 513);
        // Progress events total entries plus marked plus cuts: for b,d that is 5 + 2 + 2 = 9, and
        // in ProgressPercentages 3 + 2 + 2 = 7.
        EXPECT_EQ(recorder.CountPrefix("Progress:"), 5 + c.marked.size() + c.cuts);
        std::size_t deleting = 0;
        for (const auto& e : recorder.events) {
            deleting += e.find(":512:Deleting '") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(deleting, c.cuts);
        EXPECT_EQ(Names(), c.left);
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(EntryBytes(*engine.Files()->Find(c.left[i], "dir")), survivorBytes[i]);
        }
        EXPECT_EQ(recorder.events.back(), "Complete:512");
        // The removal resets every remaining entry's mark to 0.
        for (const auto& f : *engine.Files()) {
            EXPECT_EQ(f->lngSign, 0);
        }
    }
}

TEST_F(LatchServRemoveTest, ProgressPercentages) {
    for (const char* n : {"a", "b", "c"}) {
        Add(n, n);
    }
    Mark({"a", "c"});
    recorder.events.clear();
    ASSERT_EQ(engine.RemoveFileFromSign(1, false), 513);
    std::vector<std::string> progress;
    for (const auto& e : recorder.events) {
        if (e.rfind("Progress:", 0) == 0) {
            progress.push_back(e);
        }
    }
    // Five initializing steps come first, then one Deleting step for each cut; a and c are not
    // adjacent, so each is cut alone, and the last step reaches 100.
    const std::vector<std::string> expected = {"Progress:7:512:Initializing archive...",
                                               "Progress:13:512:Initializing archive...",
                                               "Progress:20:512:Initializing archive...",
                                               "Progress:30:512:Initializing archive...",
                                               "Progress:40:512:Initializing archive...",
                                               "Progress:70:512:Deleting 'a' from the archive...",
                                               "Progress:100:512:Deleting 'c' from the archive..."};
    EXPECT_EQ(progress, expected);
}

TEST_F(LatchServRemoveTest, CancelBetweenRangesKeepsEarlierCuts) {
    for (const char* n : {"a", "b", "c", "d"}) {
        Add(n, std::string(3000, n[0]));
    }
    Mark({"a", "c"});
    // The callback runs as the second range begins, so the first cut is already done.
    recorder.onProgress = [&](const std::string& text) {
        // Removal never allows a plain cancel; the urgent one stops it between ranges.
        if (text == "Deleting 'c' from the archive...") {
            engine.SetUrgentCancel(true);
        }
    };
    // A canceled removal still returns 513, keeping the cut of a and leaving c in place.
    ASSERT_EQ(engine.RemoveFileFromSign(1, false), 513);
    EXPECT_TRUE(recorder.Has("Error:512:Deletion canceled by user."));
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "d"}));
    // Clearing the request also clears the urgent flag, as CancelFlagRules shows, before the
    // extraction runs.
    engine.SetRequestCancel(false);
    recorder.onProgress = nullptr;
    ASSERT_EQ(engine.ExtractFile(*engine.Files()->Find("c", ""), Path("out/c")), 129);
    // c, whose range was never cut, extracts intact.
    EXPECT_EQ(ReadFile(Path("out/c")), std::string(3000, 'c'));
}

TEST_F(LatchServRemoveTest, LackOfSpaceFailsEveryRemoval) {
    // A 100 KiB volume holding a 60 KB archive has no room for the rebuilt copy.
    fs::create_directories(Path("vol"));
    const int status = WithSmallVolume(Path("vol"), "100k", [&] {
        // The fixture's archive is closed so the engine can open the one on the small volume.
        engine.CloseArchive();
        LatchServ maker;
        maker.SetArchive(Path("vol/a.tva"));
        maker.SetPassword("pw");
        if (maker.CreateArchive() != 33) {
            return 1;
        }
        engine.SetArchive(Path("vol/a.tva"));
        if (engine.OpenArchive() != 9 ||
            engine.AddFile(WriteFile("in/big", Bytes(60000, 1)), "", false) != 65 ||
            engine.AddFile(WriteFile("in/small", "small"), "", false) != 65) {
            return 2;
        }
        const std::string before = ReadFile(Path("vol/a.tva"));
        // The report lies outside vol, so the lack of space there cannot cut it short; each line
        // holds result, no-space event, unchanged file, entry count and last event.
        std::ofstream report(Path("report.txt"));
        for (const bool marked : {false, true}) {
            recorder.events.clear();
            std::int32_t result = 0;
            if (marked) {
                Mark({"small"});
                result = engine.RemoveFileFromSign(1, false);
            } else {
                result = engine.RemoveFile(*engine.Files()->Find("small", ""), false);
            }
            report << (marked ? "marked " : "single ") << result << " "
                   << recorder.Has("FatalError:1024:No free space on the traget disk.") << " "
                   << (ReadFile(Path("vol/a.tva")) == before) << " " << engine.Files()->Count()
                   << " " << recorder.events.back() << "\n";
        }
        // Replacing an entry removes the old one the same way; when that fails the new
        // one is undone.
        recorder.events.clear();
        // Overwrite is true, so the existing "small" must be removed first; the expected line
        // shows 66 with two entries and the file unchanged.
        const std::int32_t result = engine.AddFile(WriteFile("in/small", "newer"), "", true);
        report << "replace " << result << " "
               << recorder.Has("FatalError:1024:No free space on the traget disk.") << " "
               << (ReadFile(Path("vol/a.tva")) == before) << " " << engine.Files()->Count() << " "
               << recorder.events.back() << "\n";
        return 0;
    });
    if (status == kNoSmallVolume) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadFile(Path("report.txt")), "single 514 1 1 2 Complete:512\n"
                                            "marked 514 1 1 2 Complete:512\n"
                                            "replace 66 1 1 2 Complete:64\n");
}

TEST_F(LatchServRemoveTest, ClearOnlyRaisesNoEvent) {
    Add("a", "a");
    engine.Files()->Item(1)->lngSign = 3;
    const std::string before = ReadFile(Path("a.tva"));
    recorder.events.clear();
    // With true, only marks equal to the given value are cleared: sign 1 leaves the 3 alone, sign
    // 3 resets it, with no event and no change to the file.
    EXPECT_EQ(engine.RemoveFileFromSign(1, true), 513);
    EXPECT_EQ(engine.Files()->Item(1)->lngSign, 3);
    EXPECT_EQ(engine.RemoveFileFromSign(3, true), 513);
    EXPECT_EQ(engine.Files()->Item(1)->lngSign, 0);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(ReadFile(Path("a.tva")), before);
}

TEST_F(LatchServRemoveTest, ReadOnlyArchiveIsLeftUnchanged) {
    Add("a", "a");
    Add("b", "b");
    engine.CloseArchive();
    ASSERT_EQ(::chmod(Path("a.tva").c_str(), 0444), 0);
    // Reopening is needed after chmod; the open itself still succeeds on a read-only file.
    ASSERT_EQ(engine.OpenArchive(), 9);
    const std::string before = ReadFile(Path("a.tva"));
    Mark({"a"});
    recorder.events.clear();
    // A marked removal fails with 514, raises a fatal and an error message, and still ends with a
    // completion event.
    EXPECT_EQ(engine.RemoveFileFromSign(1, false), 514);
    EXPECT_TRUE(recorder.Has("FatalError:512:Can not delete 'a', archive attribute was read-only "
                             "or archive was locked."));
    EXPECT_TRUE(recorder.Has("Error:512:Can not delete 'a', error durring deletion."));
    EXPECT_EQ(recorder.events.back(), "Complete:512");
    EXPECT_EQ(engine.RemoveFile(*engine.Files()->Item(2), false), 514);
    EXPECT_TRUE(recorder.Has("Error:512:Can not delete 'b' from the archive. Archive attribute was "
                             "read-only or archive was locked."));
    EXPECT_EQ(ReadFile(Path("a.tva")), before);
    // The comment cannot be changed either while the file is read-only.
    EXPECT_FALSE(engine.ChangeComment("nope"));
}

TEST_F(LatchServRemoveTest, LongNamesAreListedShortAndStaySound) {
    const std::string folder(200, 'p');
    const std::string name = std::string(56, 'n') + ".txt";
    Add("before", "before");
    Add(name, "long one", folder);
    Add("after", "after");
    engine.CloseArchive();
    ASSERT_EQ(engine.OpenArchive(), 9);
    const auto listed = engine.Files()->Item(2);
    // The listing keeps 38 of the 56 'n's plus the extension, while the 200-character folder is
    // kept whole.
    EXPECT_EQ(listed->strName, std::string(38, 'n') + ".txt");
    EXPECT_EQ(listed->strPath, folder);
    // Cutting around it uses the stored lengths, not the listed name.
    ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(1), false), 513);
    Add("later", "later");
    engine.Files()->Find("after", "")->lngSign = 1;
    ASSERT_EQ(engine.RemoveFileFromSign(1, false), 513);
    engine.CloseArchive();
    ASSERT_EQ(engine.OpenArchive(), 9);
    ASSERT_EQ(Names(), (std::vector<std::string>{std::string(38, 'n') + ".txt", "later"}));
    ASSERT_EQ(engine.ExtractFile(*engine.Files()->Item(1), Path("out/long")), 129);
    EXPECT_EQ(ReadFile(Path("out/long")), "long one");
    // The long-named entry itself is then removed, and the entry after it still extracts.
    ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(1), false), 513);
    ASSERT_EQ(Names(), std::vector<std::string>{"later"});
    ASSERT_EQ(engine.ExtractFile(*engine.Files()->Item(1), Path("out/later")), 129);
    EXPECT_EQ(ReadFile(Path("out/later")), "later");
}

TEST_F(LatchServRemoveTest, LongNamesAreFoundByTheirFullName) {
    const std::string folder(200, 'p');
    const std::string name = std::string(56, 'n') + ".txt";
    const std::string source = WriteFile("in/" + name, "first");
    ASSERT_EQ(engine.AddFile(source, folder, false), 65);
    engine.CloseArchive();
    ASSERT_EQ(engine.OpenArchive(), 9);
    // strStoredName keeps the full 60-character name even where strName is shortened.
    ASSERT_EQ(engine.Files()->Item(1)->strStoredName, name);
    // The same file again is the same entry, whether or not the listing shortens it.
    EXPECT_EQ(engine.AddFile(source, folder, false), 2050);
    EXPECT_EQ(engine.GetOverwriteProperties(source, folder).lngSize, 5);
    WriteFile("in/" + name, "second!");
    // With overwrite the entry is replaced, the count stays 1, and the 7 bytes of "second!"
    // extract.
    ASSERT_EQ(engine.AddFile(source, folder, true), 65);
    ASSERT_EQ(engine.Files()->Count(), 1u);
    ASSERT_EQ(engine.ExtractFile(*engine.Files()->Item(1), Path("out/long")), 129);
    EXPECT_EQ(ReadFile(Path("out/long")), "second!");
}

} // namespace
