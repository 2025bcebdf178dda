// Engine lifecycle and whole-archive operations: create, open, close, password rules,
// property rules, cancel flags, temporary names, format and comment probes, copy,
// rename and delete.
#include "LatchServ.h"

#include "EngineTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace enginetest;

// Fixture pairing one LatchServ with a Recorder that logs its events as strings. Archives are made
// by a second engine in Create, so the fixture's engine starts each test with no archive set and
// nothing open.
class LatchServLifecycleTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so that Path and WriteFile, used by every test, work from the
        // start.
        kvtest::SandboxTest::SetUp();
        // The back pointer is set before the listener is attached, so no event can reach the
        // recorder while its engine is unset.
        recorder.engine = &engine;
        engine.SetListener(&recorder);
    }

    // Builds an archive with a throwaway LatchServ and returns its full path. EXPECT_EQ is used
    // rather than ASSERT_EQ because gtest's fatal assertions only compile in functions returning
    // void.
    std::string Create(const std::string& name, const std::string& password = "pw",
                       const std::string& comment = "") {
        LatchServ maker;
        maker.SetArchive(Path(name));
        maker.SetPassword(password);
        maker.SetComment(comment);
        EXPECT_EQ(maker.CreateArchive(), 33);
        return Path(name);
    }

    // ASSERT_EQ here only leaves this helper, so a test that calls it keeps running after a failed
    // open; later checks then fail on their own.
    void OpenAs(const std::string& path, const std::string& password = "pw") {
        engine.SetArchive(path);
        engine.SetPassword(password);
        ASSERT_EQ(engine.OpenArchive(), 9);
    }

    Recorder recorder;
    LatchServ engine;
};

TEST_F(LatchServLifecycleTest, CreateRefusals) {
    // With nothing set, 34 is the answer, the same as for a path with no password.
    EXPECT_EQ(engine.CreateArchive(), 34); // no path, no password
    engine.SetArchive(Path("a.tva"));
    EXPECT_EQ(engine.CreateArchive(), 34); // no password
    // 257 characters gives 38 while the 256 below gives 33, so 256 is the longest password
    // CreateArchive takes.
    engine.SetPassword(std::string(257, 'p'));
    EXPECT_EQ(engine.CreateArchive(), 38);
    engine.SetPassword(std::string(256, 'p'));
    EXPECT_EQ(engine.CreateArchive(), 33);
    // Creating leaves the engine closed, and a close event is raised on the way out.
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_TRUE(recorder.Has("Error:16:Closing archive..."));
    // The 256-character password is also accepted by OpenArchive on the file just made.
    OpenAs(Path("a.tva"), std::string(256, 'p'));
    // Path and password are both valid here; only the open archive makes CreateArchive refuse.
    EXPECT_EQ(engine.CreateArchive(), 34); // an archive is open
    engine.CloseArchive();
    // A read-only file is not replaced.
    const std::string kept = WriteFile("kept.tva", "keep me");
    // Mode 0444 removes write permission for everyone, including the owner.
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    engine.SetArchive(kept);
    EXPECT_EQ(engine.CreateArchive(), 34);
    // The contents are compared, not only the result, to show the file was not emptied or
    // truncated before the refusal.
    EXPECT_EQ(ReadFile(kept), "keep me");
}

TEST_F(LatchServLifecycleTest, OpenSuccessEventsAndCloseTwice) {
    const std::string path = Create("a.tva");
    OpenAs(path);
    // Each labelled event is later matched by an event with the same code and empty text, and the
    // refresh pair with its cancel toggles sits inside the opening pair.
    const std::vector<std::string> expected = {"Error:8:Opening archive...",
                                               "AllowCancel:false",
                                               "Error:256:Refreshing Archive...",
                                               "Error:256:",
                                               "AllowCancel:true",
                                               "Error:8:"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(engine.Files()->Count(), 0u);
    EXPECT_EQ(engine.TotalFilesSize(), 0);
    recorder.events.clear();
    // A second close on a closed engine returns 18 instead of 17 but still raises the same pair of
    // events, as the list below shows.
    EXPECT_EQ(engine.CloseArchive(), 17);
    EXPECT_EQ(engine.CloseArchive(), 18);
    const std::vector<std::string> closes = {
        "Error:16:Closing archive...", "Error:16:", "Error:16:Closing archive...", "Error:16:"};
    EXPECT_EQ(recorder.events, closes);
}

TEST_F(LatchServLifecycleTest, PasswordRules) {
    // An all-zero key table, so that no wrong password can pass by chance.
    const std::string path = Create("a.tva", "secret");
    // Writing at offsets up to 399 assumes the archive is at least 400 bytes;
    // DeleteArchiveAndProperties shows a fresh one is 404.
    std::string bytes = ReadFile(path);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[140 + i] = '\0';
    }
    // Fills the 256 bytes from offset 144 with the password repeated: i = 7 puts "secret"[7 % 6],
    // which is 'e', at offset 151.
    for (std::size_t i = 0; i < 256; ++i) {
        bytes[144 + i] = "secret"[i % 6];
    }
    // Create returned Path("a.tva"), so this overwrites the same file.
    WriteFile("a.tva", bytes);
    const struct {
        std::string password;
        std::int32_t result;
    } cases[] = {
        {std::string(257, 's'), 14}, // refused before the file is touched
        {"", 10},
        {"secret!", 14}, // length differs
        {"SECRET", 14},  // same length, wrong
    };
    // The right password still opens the patched file, so each failure below is due to the
    // password alone.
    OpenAs(path, "secret");
    engine.CloseArchive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // The archive and password are set again each time because a failed open leaves the engine
        // closed.
        engine.SetArchive(path);
        engine.SetPassword(c.password);
        EXPECT_EQ(engine.OpenArchive(), c.result);
        EXPECT_FALSE(engine.IsOpen());
    }
    // An over-long password is refused before any event is raised, while a wrong one of the right
    // length raises both an open error and a close.
    recorder.events.clear();
    engine.SetPassword(std::string(257, 's'));
    EXPECT_EQ(engine.OpenArchive(), 14);
    EXPECT_TRUE(recorder.events.empty());
    engine.SetPassword("SECRET");
    EXPECT_EQ(engine.OpenArchive(), 14);
    EXPECT_TRUE(recorder.Has("Error:8:Error during archive opening."));
    EXPECT_TRUE(recorder.Has("Error:16:Closing archive..."));
}

TEST_F(LatchServLifecycleTest, CodeUnitsDifferingInTheHighByteOpenTheSameArchive) {
    // U+0141 and U+0041 share their low byte.
    const std::string path = Create("a.tva", "x\xC5\x81y");
    OpenAs(path, "xAy");
    EXPECT_EQ(engine.CloseArchive(), 17);
    OpenAs(path, "x\xC5\x81y");
}

TEST_F(LatchServLifecycleTest, TextFileIsNotAnArchive) {
    const std::string path = WriteFile("notes.txt", "just some words, no archive here\n");
    engine.SetArchive(path);
    engine.SetPassword("pw");
    // Format 2 and an empty comment come back for a file that is not an archive, without a
    // password.
    EXPECT_EQ(engine.GetFormat(), 2);
    EXPECT_EQ(engine.GetComment(), "");
    EXPECT_EQ(engine.OpenArchive(), 266);
    EXPECT_FALSE(engine.IsOpen());
    // A failed open leaves the text file byte for byte as it was.
    EXPECT_EQ(ReadFile(path), "just some words, no archive here\n");
    // CreateArchive overwrites a writable file that is not an archive, and GetFormat then reports
    // 1.
    EXPECT_EQ(engine.CreateArchive(), 33);
    EXPECT_EQ(ReadFile(path).substr(0, 4), "TVA1");
    EXPECT_EQ(engine.GetFormat(), 1);
    // A missing file and a header cut short are refused too.
    engine.SetArchive(Path("missing.tva"));
    EXPECT_EQ(engine.GetFormat(), 2);
    // A missing file gives 10 from OpenArchive, not the 266 of a file with the wrong contents.
    EXPECT_EQ(engine.OpenArchive(), 10);
    // A FIFO must not hang the probe or the open.
    ASSERT_EQ(::mkfifo(Path("pipe.tva").c_str(), 0600), 0);
    engine.SetArchive(Path("pipe.tva"));
    EXPECT_EQ(engine.GetFormat(), 2);
    EXPECT_EQ(engine.OpenArchive(), 10);
    // Cut to 300 bytes, the file still passes GetFormat (1) but fails OpenArchive with 266.
    engine.SetArchive(WriteFile("short.tva", ReadFile(path).substr(0, 300)));
    EXPECT_EQ(engine.GetFormat(), 1);
    EXPECT_EQ(engine.OpenArchive(), 266);
}

TEST_F(LatchServLifecycleTest, PropertyWritesWhileOpen) {
    const std::string path = Create("a.tva", "pw", "first");
    // The chunk size set while closed is kept until the open replaces it.
    engine.SetChunkSize(1000);
    EXPECT_EQ(engine.ChunkSize(), 1000);
    OpenAs(path);
    // Create never set a chunk size, so 32768 is what the new header holds.
    EXPECT_EQ(engine.ChunkSize(), 32768); // the header's
    engine.SetArchive(Path("other.tva"));
    engine.SetPassword("other");
    engine.SetComment("changed");
    engine.SetChunkSize(4096);
    // None of the four writes above takes effect while the archive is open; every getter still
    // reports the open archive.
    EXPECT_EQ(engine.Archive(), path);
    EXPECT_EQ(engine.Password(), "pw");
    EXPECT_EQ(engine.Comment(), "first");
    EXPECT_EQ(engine.ChunkSize(), 32768);
    engine.CloseArchive();
    engine.SetComment("changed");
    EXPECT_EQ(engine.Comment(), "changed");
    const struct {
        std::int32_t set;
        std::int32_t read;
    } chunks[] = {{511, 32768}, {512, 512}, {2048000, 2048000}, {2048001, 32768}, {0, 32768}};
    for (const auto& c : chunks) {
        engine.SetChunkSize(c.set);
        EXPECT_EQ(engine.ChunkSize(), c.read) << c.set;
    }
}

// The three flags are linked. The urgent flag sets the other two; clearing the request flag also
// clears the urgent one but leaves CancelAllowed; setting the request flag does not set urgent;
// and clearing CancelAllowed leaves a pending request in place.
TEST_F(LatchServLifecycleTest, CancelFlagRules) {
    EXPECT_FALSE(engine.UrgentCancel());
    EXPECT_FALSE(engine.RequestCancel());
    EXPECT_FALSE(engine.CancelAllowed());
    engine.SetUrgentCancel(true);
    EXPECT_TRUE(engine.UrgentCancel());
    EXPECT_TRUE(engine.RequestCancel());
    EXPECT_TRUE(engine.CancelAllowed());
    engine.SetRequestCancel(false);
    EXPECT_FALSE(engine.UrgentCancel());
    EXPECT_FALSE(engine.RequestCancel());
    EXPECT_TRUE(engine.CancelAllowed());
    engine.SetRequestCancel(true);
    EXPECT_FALSE(engine.UrgentCancel());
    engine.SetCancelAllowed(false);
    EXPECT_TRUE(engine.RequestCancel());
}

TEST_F(LatchServLifecycleTest, TemporaryNames) {
    // The test takes TMPDIR as the folder the engine falls back to.
    const std::string tmp = std::getenv("TMPDIR");
    // A work folder is created when missing, and names count up from 0.
    engine.SetWorkFolder(Path("work/deep"));
    EXPECT_EQ(engine.WorkFileName(true), Path("work/deep/~work0.bin"));
    EXPECT_EQ(engine.WorkFileName(false), Path("work/deep/~work1.bin"));
    // A work folder that cannot be created: the system temporary folder.
    WriteFile("plain-file", "x");
    // A directory cannot be created below a regular file, so this folder cannot be made.
    engine.SetWorkFolder(Path("plain-file/sub"));
    EXPECT_EQ(engine.WorkFileName(true), tmp + "/~work0.bin");
    // The fallback keeps its count across SetWorkFolder: after ~work0.bin there, the next name is
    // ~work1.bin.
    engine.SetWorkFolder("");
    EXPECT_EQ(engine.WorkFileName(false), tmp + "/~work1.bin");
    EXPECT_TRUE(std::filesystem::exists(tmp + "/~work0.bin"));
}

TEST_F(LatchServLifecycleTest, CommentProbeAndChange) {
    const std::string path = Create("a.tva", "pw", "Holiday photos \xE2\x82\xAC");
    engine.SetArchive(path);
    // GetComment reads the header only; no password is set on the engine.
    EXPECT_EQ(engine.GetComment(), "Holiday photos \xE2\x82\xAC"); // no password needed
    EXPECT_FALSE(engine.ChangeComment("while closed"));
    // The stored comment is single-byte: the three-byte UTF-8 sign at its end takes one byte on
    // disk, so 15 characters span 16 bytes from offset 12.
    EXPECT_EQ(ReadFile(path).substr(12, 16), "Holiday photos \x80");
    OpenAs(path);
    EXPECT_TRUE(engine.ChangeComment("new one"));
    EXPECT_EQ(engine.Comment(), "new one");
    // A refused comment leaves the previous one in place.
    EXPECT_FALSE(engine.ChangeComment("\xCE\xA9")); // no single-byte form
    engine.CloseArchive();
    const std::string bytes = ReadFile(path);
    // After close, the header holds the comment's length, 7, at offset 8, and the text padded with
    // spaces to 128 bytes from offset 12.
    EXPECT_EQ(I32At(bytes, 8), 7);
    EXPECT_EQ(bytes.substr(12, 128), "new one" + std::string(121, ' '));
    EXPECT_EQ(engine.GetComment(), "new one");
}

TEST_F(LatchServLifecycleTest, CorruptedDirectoryFailsTheOpen) {
    const std::string path = Create("a.tva");
    std::string bytes = ReadFile(path);
    // The four bytes are appended after the header and followed by text, so the directory read
    // after the header hits them.
    bytes += std::string("\xF0\xFF\xFF\xFF", 4) + "garbage-after-a-negative-length";
    WriteFile("a.tva", bytes);
    engine.SetArchive(path);
    engine.SetPassword("pw");
    // The damage is reported as a fatal error and the open fails with 10, leaving the engine
    // closed.
    EXPECT_EQ(engine.OpenArchive(), 10);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_TRUE(
        recorder.Has("FatalError:256:Fatal Error: Archive was corrupted, data lost possible."));
    EXPECT_TRUE(recorder.Has("Error:8:Error during archive opening."));
}

TEST_F(LatchServLifecycleTest, CopyArchive) {
    const std::string path = Create("a.tva");
    OpenAs(path);
    // Only the target's folder counts; the archive's own name is kept, so a copy into its own
    // folder would be onto itself and fails.
    EXPECT_FALSE(engine.CopyArchive(Path("elsewhere.tva"))); // same folder: itself
    EXPECT_TRUE(recorder.Has("Error:256:Archive was not copied to '" + path + "'."));
    std::filesystem::create_directories(Path("backup"));
    // The file name given is ignored: the copy lands at backup/a.tva, and its bytes match the
    // original.
    EXPECT_TRUE(engine.CopyArchive(Path("backup/ignored-name.tva")));
    EXPECT_TRUE(recorder.Has("Error:256:Archive was copied to '" + Path("backup/a.tva") + "'."));
    EXPECT_EQ(ReadFile(Path("backup/a.tva")), ReadFile(path));
    // A target folder that does not exist makes the copy fail.
    EXPECT_FALSE(engine.CopyArchive(Path("no-such-folder/x.tva")));
}

TEST_F(LatchServLifecycleTest, RenameAndMove) {
    const std::string path = Create("a.tva");
    OpenAs(path);
    std::filesystem::create_directories(Path("moved"));
    // With move true, the archive keeps its name and only the folder changes; the engine stays
    // open on the new path.
    EXPECT_TRUE(engine.RenameArchive(Path("moved/whatever.tva"), true));
    EXPECT_EQ(engine.Archive(), Path("moved/a.tva"));
    EXPECT_TRUE(recorder.Has("Error:256:Archive was moved to '" + Path("moved/a.tva") + "'."));
    EXPECT_TRUE(engine.IsOpen());
    // With move false, the full new path is used, name included.
    EXPECT_TRUE(engine.RenameArchive(Path("moved/b.tva"), false));
    EXPECT_EQ(engine.Archive(), Path("moved/b.tva"));
    EXPECT_TRUE(recorder.Has("Error:256:Archive was renamed to '" + Path("moved/b.tva") + "'."));
    EXPECT_FALSE(std::filesystem::exists(path));
    // RefreshArchive reads the directory through the new path, returning 1.
    EXPECT_EQ(engine.RefreshArchive(), 1);
    // A failed rename leaves the path and the open state unchanged.
    EXPECT_FALSE(engine.RenameArchive(Path("nowhere/c.tva"), false));
    EXPECT_EQ(engine.Archive(), Path("moved/b.tva"));
    EXPECT_TRUE(engine.IsOpen());
}

TEST_F(LatchServLifecycleTest, RenameNeverReplacesAFile) {
    const std::string path = Create("a.tva");
    const std::string bytes = ReadFile(path);
    std::filesystem::create_directories(Path("moved"));
    const struct {
        std::string newPath;
        bool move;
        std::string taken;
        std::string message;
    } cases[] = {
        {Path("taken.tva"), false, Path("taken.tva"),
         "Error:256:Archive was not renamed to '" + Path("taken.tva") + "'."},
        {Path("moved/any.tva"), true, Path("moved/a.tva"),
         "Error:256:Archive was not moved to '" + Path("moved/a.tva") + "'."},
    };
    OpenAs(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newPath);
        // WriteFile takes a name relative to the sandbox, so the Path("") prefix is cut off:
        // Path("taken.tva") becomes "taken.tva".
        WriteFile(c.taken.substr(Path("").size()), "keep me");
        recorder.events.clear();
        EXPECT_FALSE(engine.RenameArchive(c.newPath, c.move));
        // Exactly one event is raised for each refusal, naming the target that was taken.
        EXPECT_EQ(recorder.events, std::vector<std::string>{c.message});
        EXPECT_EQ(ReadFile(c.taken), "keep me");
        EXPECT_EQ(engine.Archive(), path);
        EXPECT_TRUE(engine.IsOpen());
        EXPECT_EQ(ReadFile(path), bytes);
        EXPECT_EQ(engine.RefreshArchive(), 1);
    }

    // The same across file systems, where the move is a copy: a tmpfs of its own.
    std::filesystem::create_directories(Path("other"));
    // The lambda returns 1, 2 or 3 to tell which step failed, and 0 when all hold. A move to
    // another file system must also refuse to replace, then succeed to a free name and remove the
    // source.
    const int status = WithSmallVolume(Path("other"), "1m", [&] {
        WriteFile("other/a.tva", "keep me");
        if (engine.RenameArchive(Path("other/x.tva"), true)) {
            return 1;
        }
        if (ReadFile(Path("other/a.tva")) != "keep me" || ReadFile(path) != bytes ||
            engine.Archive() != path || !engine.IsOpen()) {
            return 2;
        }
        if (!engine.RenameArchive(Path("other/b.tva"), false) ||
            ReadFile(Path("other/b.tva")) != bytes || std::filesystem::exists(path) ||
            engine.RefreshArchive() != 1) {
            return 3;
        }
        return 0;
    });
    // kNoSmallVolume means no volume could be mounted, so the test is skipped rather than failed.
    if (status == kNoSmallVolume) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    EXPECT_EQ(status, 0);
}

TEST_F(LatchServLifecycleTest, AnArchiveIsOpenInOneEngineAtATime) {
    const std::string path = Create("a.tva");
    OpenAs(path);
    Recorder otherEvents;
    LatchServ other;
    other.SetListener(&otherEvents);
    other.SetArchive(path);
    other.SetPassword("pw");
    const std::string inUse =
        "FatalError:8:The archive '" + path + "' is open in another program or window.";
    // The second engine's open fails with 10 and a fatal in-use message while the first holds the
    // archive.
    EXPECT_EQ(other.OpenArchive(), 10);
    EXPECT_TRUE(otherEvents.Has(inUse));
    EXPECT_TRUE(otherEvents.Has("Error:8:Error during archive opening."));
    EXPECT_FALSE(other.IsOpen());
    // GetFormat still succeeds on the held archive.
    EXPECT_EQ(other.GetFormat(), 1); // probes only read the header
    // Nor can another engine create an archive over it.
    LatchServ maker;
    maker.SetArchive(path);
    maker.SetPassword("other");
    // Password "other" differs from the held archive's, and CreateArchive refuses with 34.
    EXPECT_EQ(maker.CreateArchive(), 34);

    // The hold carries over to the file that replaces the archive after a removal, and
    // to the archive's new name.
    ASSERT_EQ(engine.AddFile(WriteFile("in/a.txt", "alpha"), "", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/b.txt", "beta"), "", false), 65);
    // Item is 1-based, so this removes a.txt and leaves b.txt.
    ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(1), true), 513);
    otherEvents.events.clear();
    // After the removal, the other engine is still refused with the same in-use message.
    EXPECT_EQ(other.OpenArchive(), 10);
    EXPECT_TRUE(otherEvents.Has(inUse));
    ASSERT_TRUE(engine.RenameArchive(Path("b.tva"), false));
    other.SetArchive(Path("b.tva"));
    EXPECT_EQ(other.OpenArchive(), 10);

    // Only after the first engine closes can the other open b.tva, and it sees the one remaining
    // entry.
    engine.CloseArchive();
    EXPECT_EQ(other.OpenArchive(), 9);
    ASSERT_EQ(other.Files()->Count(), 1u);
    EXPECT_EQ(other.Files()->Item(1)->strName, "b.txt");
}

TEST_F(LatchServLifecycleTest, DeleteWithNothingOpenStillCloses) {
    const std::string path = Create("a.tva");
    engine.SetArchive(path);
    recorder.events.clear();
    // Even with nothing open, DeleteArchive raises the close pair before failing, and the file and
    // path are kept.
    EXPECT_FALSE(engine.DeleteArchive(true));
    const std::vector<std::string> expected = {"Error:16:Closing archive...",
                                               "Error:16:", "Error:256:Archive was not deleted."};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(engine.Archive(), path);
}

TEST_F(LatchServLifecycleTest, DeleteArchiveAndProperties) {
    const std::string path = Create("a.tva");
    OpenAs(path);
    const ArchiveProperties p = engine.Properties();
    EXPECT_EQ(p.strPath, path);
    // A new archive with no entries is 404 bytes on disk.
    EXPECT_EQ(p.lngSize, 404);
    EXPECT_EQ(p.intAttributes & 1, 0);
    // With false, DeleteArchive refuses and leaves the file in place; true deletes it and clears
    // Archive.
    EXPECT_FALSE(engine.DeleteArchive(false));
    EXPECT_TRUE(recorder.Has("Error:256:Archive was not deleted."));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(engine.DeleteArchive(true));
    EXPECT_TRUE(recorder.Has("Error:256:Archive was deleted."));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(engine.Archive(), "");
    // After the delete nothing is open, so a second delete fails.
    EXPECT_FALSE(engine.DeleteArchive(true)); // nothing open
}

} // namespace
