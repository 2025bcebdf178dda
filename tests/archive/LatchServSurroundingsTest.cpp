// What lies around an archive: links in an extraction folder, links to the archive,
// the modes and places of the copies a rebuild makes, and what killed runs left behind.
#include "LatchServ.h"

#include "EngineTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace enginetest;

// Every test gets a fresh sandbox, one engine whose events land in the Recorder, and a work folder
// inside the sandbox. The helpers make, open and inspect archives, all with the password "pw".
class LatchServSurroundingsTest : public kvtest::SandboxTest {
protected:
    // The base SetUp runs first so that Path() already resolves inside the new sandbox. The
    // listener is set before any test step, so events from the very first call are recorded.
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        recorder.engine = &engine;
        engine.SetListener(&recorder);
        engine.SetWorkFolder(Path("work"));
    }

    // A separate LatchServ makes the archive, so the fixture's engine is still unopened when the
    // test starts. EXPECT lets the test go on after a failed create, and the full path is returned
    // for later calls.
    std::string Create(const std::string& name) {
        LatchServ maker;
        maker.SetArchive(Path(name));
        maker.SetPassword("pw");
        EXPECT_EQ(maker.CreateArchive(), 33);
        return Path(name);
    }

    // The ASSERT here only returns from this helper, not from the calling test, so a test goes on
    // after a failed open.
    void Open(const std::string& path) {
        engine.SetArchive(path);
        engine.SetPassword("pw");
        ASSERT_EQ(engine.OpenArchive(), 9);
    }

    // Each entry is read through its own LatchServ, so the set reflects what is on disk and not
    // the fixture engine's state. A stored path is joined to the name with a backslash, e.g. path
    // "sub" and name "x.txt" give "sub\x.txt". An empty path gives the bare name.
    std::set<std::string> Entries(const std::string& path) {
        LatchServ reader;
        reader.SetArchive(path);
        reader.SetPassword("pw");
        EXPECT_EQ(reader.OpenArchive(), 9);
        std::set<std::string> names;
        for (const auto& f : *reader.Files()) {
            names.insert(f->strPath.empty() ? f->strName : f->strPath + "\\" + f->strName);
        }
        return names;
    }

    // Only the direct children are listed, with no recursion. A folder that does not exist makes
    // directory_iterator throw.
    static std::set<std::string> Listing(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }

    // lstat reports on a link itself, not on its target. The 07777 mask drops the file-type bits,
    // so a regular file with rw for the owner only yields 0600.
    static unsigned ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    // The recorder is declared before the engine, so it is built first and destroyed last, and it
    // outlives the engine that holds a pointer to it.
    Recorder recorder;
    LatchServ engine;
};

// dest/sub is a link to elsewhere. Entries under "sub" must be refused, entries outside it
// extracted, and nothing may be created behind the link.
TEST_F(LatchServSurroundingsTest, ExtractionNeverFollowsALinkBelowTheDestination) {
    const std::string archive = Create("a.tva");
    Open(archive);
    ASSERT_EQ(engine.AddFile(WriteFile("in/sub/x.txt", "x"), "sub", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/sub/deeper/y.txt", "y"), "sub\\deeper", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/top.txt", "top"), "", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/ok/z.txt", "z"), "ok\\inner", false), 65);
    fs::create_directories(Path("elsewhere"));
    fs::create_directories(Path("dest"));
    // The link exists before any extraction, so the engine meets it while making the folders on
    // the way to each target.
    fs::create_directory_symlink(Path("elsewhere"), Path("dest/sub"));
    const std::string destination = Path("dest");

    // Each case gives the entry's archive path and name (backslash separators), its destination
    // below dest (forward slashes), and whether it should be written.
    const struct {
        std::string path;
        std::string name;
        std::string relative;
        bool extracted;
    } cases[] = {
        {"sub", "x.txt", "sub/x.txt", false},
        {"sub\\deeper", "y.txt", "sub/deeper/y.txt", false},
        {"", "top.txt", "top.txt", true},
        {"ok\\inner", "z.txt", "ok/inner/z.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        // The events are cleared for each case, so the HasPrefix checks see only this case's
        // messages.
        recorder.events.clear();
        // Find takes the name first and the archive path second.
        const auto entry = engine.Files()->Find(c.name, c.path);
        ASSERT_TRUE(entry);
        const std::int32_t result = engine.ExtractFileBelow(*entry, destination, c.relative);
        if (c.extracted) {
            EXPECT_EQ(result, 129);
            // symlink_status looks at the final path itself, so a link left there would fail even
            // if it pointed at a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("dest/" + c.relative))));
        } else {
            EXPECT_EQ(result, 130);
            // For "sub\deeper\y.txt" the message still names dest/sub. The refusal reports the
            // first linked folder on the way, not the deepest one.
            EXPECT_TRUE(recorder.HasPrefix("FatalError:128:Cannot extract 'sub\\"));
            EXPECT_TRUE(recorder.HasPrefix("FatalError:128:Cannot extract '" + c.path + "\\" +
                                           c.name + "': the folder '" + destination +
                                           "/sub' is a symbolic link"))
                << recorder.events.back();
        }
    }
    // Nothing reached the folder behind the link, not even a folder made on the way.
    EXPECT_TRUE(Listing(Path("elsewhere")).empty());
    // The link is left standing, neither removed nor replaced by a real folder.
    EXPECT_TRUE(fs::is_symlink(Path("dest/sub")));
    EXPECT_EQ(ReadFile(Path("dest/ok/inner/z.txt")), "z");
}

// dest/x.txt is a link to victim.txt. Both extraction calls must replace the link with a regular
// file and leave the linked file's contents untouched.
TEST_F(LatchServSurroundingsTest, ALinkStandingAtTheTargetIsReplacedNotWrittenThrough) {
    const std::string archive = Create("a.tva");
    Open(archive);
    ASSERT_EQ(engine.AddFile(WriteFile("in/x.txt", "new data"), "", false), 65);
    const std::string victim = WriteFile("victim.txt", "precious");
    fs::create_directories(Path("dest"));
    fs::create_symlink(victim, Path("dest/x.txt"));
    // One pass goes through ExtractFile with a full target path, the other through
    // ExtractFileBelow with a folder and a relative path.
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below);
        // Item(1) is the only entry added to this archive.
        const auto entry = engine.Files()->Item(1);
        const std::int32_t result = below ? engine.ExtractFileBelow(*entry, Path("dest"), "x.txt")
                                          : engine.ExtractFile(*entry, Path("dest/x.txt"));
        EXPECT_EQ(result, 129);
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("dest/x.txt"))));
        EXPECT_EQ(ReadFile(Path("dest/x.txt")), "new data");
        // The link is put back after each pass, so the second pass meets the same situation as the
        // first.
        fs::remove(Path("dest/x.txt"));
        fs::create_symlink(victim, Path("dest/x.txt"));
    }
}

// While a rebuild runs, every file other than the archive in store, work or tmp must have mode
// 0600. Exactly one such file may appear, and it must sit beside the archive.
TEST_F(LatchServSurroundingsTest, RebuildCopiesArePrivateAndBesideTheArchive) {
    fs::create_directories(Path("store"));
    const std::string archive = Create("store/a.tva");
    // The archive is made private before any change, so a copy that carries its mode over can be
    // checked against 0600.
    ASSERT_EQ(::chmod(archive.c_str(), 0600), 0);
    // Under umask 022 a file created with 0666 ends up 0644, so a 0600 copy shows its mode was not
    // left to the umask.
    const mode_t mask = ::umask(022);
    Open(archive);
    ASSERT_EQ(engine.AddFile(WriteFile("in/x.txt", "x"), "", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/y.txt", "y"), "", false), 65);
    std::vector<std::string> seen;
    // The scan runs only on progress texts that start with "Deleting" (rfind at position 0 is a
    // prefix test), while the rebuild copy is expected to exist.
    recorder.onProgress = [&](const std::string& text) {
        if (text.rfind("Deleting", 0) != 0) {
            return;
        }
        // Folders that do not exist are skipped, so listing them cannot throw.
        for (const std::string& folder : {Path("store"), Path("work"), Path("tmp")}) {
            if (!fs::is_directory(folder)) {
                continue;
            }
            for (const std::string& name : Listing(folder)) {
                const std::string path = folder + "/" + name;
                if (path != archive) {
                    seen.push_back(path);
                    EXPECT_EQ(ModeOf(path), 0600u) << path;
                }
            }
        }
    };
    // Entry 1 gets sign 1, so RemoveFileFromSign(1, ...) selects it and triggers the rebuild.
    engine.Files()->Item(1)->lngSign = 1;
    EXPECT_EQ(engine.RemoveFileFromSign(1, false), 513);
    ::umask(mask);
    // Over all the "Deleting" callbacks, exactly one path other than the archive was seen.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Path("store/.a.tva.~rebuild0.part"));
    EXPECT_EQ(ModeOf(archive), 0600u);
    // Once the rebuild has finished, the copy is gone and only the archive remains in store.
    EXPECT_EQ(Listing(Path("store")), (std::set<std::string>{"a.tva"}));

    // A copy of the archive is as private as the archive.
    fs::create_directories(Path("copies"));
    // The trailing slash gives a folder as the target, and the copy keeps the name a.tva.
    ASSERT_TRUE(engine.CopyArchive(Path("copies/")));
    EXPECT_EQ(ModeOf(Path("copies/a.tva")), 0600u);
}

// Open must delete only files named exactly ".a.tva.~rebuild<digits>.part" that are plain files.
// Near names, another archive's copies, a link and a folder must stay.
TEST_F(LatchServSurroundingsTest, LeftoversOfKilledRebuildsGoWhenTheArchiveOpens) {
    fs::create_directories(Path("store"));
    const std::string archive = Create("store/a.tva");
    Create("store/b.tva");
    const std::string whole = std::string(5000, 'c');
    // The two leftovers differ only in their counter, 0 and 17, so counters of more than one digit
    // match too.
    const std::vector<std::string> leftovers = {".a.tva.~rebuild0.part", ".a.tva.~rebuild17.part"};
    for (const std::string& name : leftovers) {
        WriteFile("store/" + name, whole);
    }
    // Names that only look alike, another archive's copy, and what is not a plain file.
    const std::set<std::string> kept = {"a.tva",
                                        "b.tva",
                                        ".b.tva.~rebuild0.part",
                                        ".a.tva.~rebuild1.part.keep",
                                        ".a.tva.~rebuildx.part",
                                        "a.tva.~rebuild2.part",
                                        ".a.tva.~rebuild3.part",
                                        ".a.tva.~rebuild4.part"};
    WriteFile("store/.b.tva.~rebuild0.part", whole);
    WriteFile("store/.a.tva.~rebuild1.part.keep", whole);
    WriteFile("store/.a.tva.~rebuildx.part", whole);
    WriteFile("store/a.tva.~rebuild2.part", whole);
    // The link's target lies outside store and must keep its contents, so the link may not be
    // followed.
    fs::create_symlink(WriteFile("target.txt", "t"), Path("store/.a.tva.~rebuild3.part"));
    fs::create_directories(Path("store/.a.tva.~rebuild4.part"));

    // Opening a copy elsewhere, or only probing, removes nothing.
    EXPECT_EQ(engine.GetFormat(), 2);
    engine.SetArchive(archive);
    EXPECT_EQ(engine.GetFormat(), 1);
    // 8 kept names plus 2 leftovers give 10 entries, so neither call removed anything.
    EXPECT_EQ(Listing(Path("store")).size(), kept.size() + leftovers.size());

    // Only a real open of a.tva cleans up, removing just the two leftovers.
    Open(archive);
    EXPECT_EQ(Listing(Path("store")), kept);
    EXPECT_EQ(ReadFile(Path("target.txt")), "t");
}

// The archive is reached through a symbolic link. Rebuilds must write into the real file and leave
// the link in place, with no stray copies beside either.
TEST_F(LatchServSurroundingsTest, AnArchiveReachedThroughALinkStaysOneArchive) {
    fs::create_directories(Path("store"));
    const std::string real = Create("store/real.tva");
    const std::string link = Path("vault.tva");
    // The relative link target is resolved against the link's own folder, which is the sandbox
    // root.
    fs::create_symlink("store/real.tva", link);
    Open(link);
    ASSERT_EQ(engine.AddFile(WriteFile("in/x.txt", "x"), "", false), 65);
    ASSERT_EQ(engine.AddFile(WriteFile("in/y.txt", "y"), "", false), 65);
    // Item(1) is x.txt, the first entry added.
    ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(1), false), 513);
    ASSERT_EQ(engine.AddFile(WriteFile("in/y.txt", "y2"), "", true), 65); // replaces: a rebuild
    // After x.txt is removed and y.txt replaced, Item(1) is y.txt.
    engine.Files()->Item(1)->lngSign = 1;
    ASSERT_EQ(engine.RemoveFileFromSign(1, false), 513);
    ASSERT_EQ(engine.AddFile(WriteFile("in/z.txt", "z"), "", false), 65);
    // Archive() still reports the link path, not the resolved file.
    EXPECT_EQ(engine.Archive(), link);
    engine.CloseArchive();
    EXPECT_TRUE(fs::is_symlink(link));
    // Tracing the steps: x.txt removed, y.txt replaced and then removed by sign, z.txt added, so
    // only z.txt remains in the real file.
    EXPECT_EQ(Entries(real), (std::set<std::string>{"z.txt"}));
    EXPECT_EQ(Listing(Path("store")), (std::set<std::string>{"real.tva"}));
}

TEST_F(LatchServSurroundingsTest, APipeOrDeviceIsNoArchiveAndNeverWaitedFor) {
    // No process ever opens the FIFO for writing, so a blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(Path("pipe.tva").c_str(), 0644), 0);
    // /dev/zero is a character device whose reads never reach an end.
    for (const std::string& path : {Path("pipe.tva"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        engine.SetArchive(path);
        engine.SetPassword("pw");
        EXPECT_EQ(engine.GetFormat(), 2);
        EXPECT_EQ(engine.GetComment(), "");
        EXPECT_EQ(engine.OpenArchive(), 10);
        EXPECT_FALSE(engine.IsOpen());
    }
}

} // namespace
