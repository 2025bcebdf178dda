// installer::wbxCabinet over real cabinets: one made by gcab (MSZIP), sets written from the cabinet
// layout, parts missing, damaged and truncated cabinets, and names that try to leave
// the folder they are extracted to.
#include "Sandbox.h"
#include "installer/cabinet/wbxCabinet.h"
#include "tests/installer/support/CabinetSetWriter.h"
#include "tests/installer/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using installer::PromptAnswer;

namespace {

// Builds n pseudo-random bytes from seed alone, so a test can rebuild the expected content of a
// file instead of storing it: the seed is scrambled once into the start state, then each step of a
// linear congruential generator yields one byte.
std::string Bytes(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : out) {
        // Unsigned arithmetic wraps on overflow, which is defined behaviour, so the same n and
        // seed always give the same bytes.
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of a power-of-two linear congruential step
        // repeat with short periods.
        c = static_cast<char>((x >> 16) & 0xFF);
    }
    return out;
}

// Compares a file with the bytes it should hold without printing them all.
::testing::AssertionResult Holds(const std::string& path, const std::string& expected) {
    // A missing file is reported as missing rather than as a mismatch against empty content.
    if (!fs::exists(path))
        return ::testing::AssertionFailure() << path << " is missing";
    const std::string actual = kvtest::Sandbox::ReadFile(path);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Only the sizes are printed, so a 150000-byte mismatch does not flood the log; equal sizes in
    // the message mean the bytes differ at the same length.
    return ::testing::AssertionFailure()
           << path << " holds " << actual.size() << " bytes, not the expected " << expected.size();
}

// Takes every file (or those take() accepts) into folder, recording every event.
class Recorder : public installer::CabinetListener {
public:
    // The Recorder keeps a reference to the cabinet, which must outlive it; folder is where the
    // targets it names are built.
    Recorder(installer::wbxCabinet& cabinet, std::string folder)
        : cabinet_(cabinet), folder_(std::move(folder)) {}

    // Each notice becomes one string, so a test compares the whole ordered event list, e.g. "info
    // app.cab <cabs>/ 0 0" for name, folder with trailing slash, number and set id.
    void CabinetInfo(const std::string& name, const std::string& folder, std::int16_t number,
                     std::int16_t setId) override {
        events.push_back("info " + name + " " + folder + " " + std::to_string(number) + " " +
                         std::to_string(setId));
    }
    // The offer is logged before any decision, so skipped files still appear as "file" events.
    // Names SafeRelativeName refuses are skipped, and when take is set it filters on the raw
    // cabinet name, backslashes included.
    void FileInCabinet(const std::string& name) override {
        events.push_back("file " + name);
        const std::optional<std::string> relative = installer::wbxCabinet::SafeRelativeName(name);
        if (!relative || (take && !take(name))) {
            cabinet_.Result(installer::wbxCabinet::kSkip);
            return;
        }
        // The relative name already has forward slashes, so "bin\\tool.dat" gives out +
        // "bin/tool.dat", as the expected events show.
        const fs::path target = fs::path(folder_) / *relative;
        // The Recorder makes the parent folder itself before handing over a full target path, so
        // nested names such as bin/tool.dat have somewhere to go.
        fs::create_directories(target.parent_path());
        // The target is written back before answering kExtract; answering kExtract with no target
        // fails with TargetRefused, as ExtractingWithoutATargetFails shows.
        cabinet_.ReturnFullTraget(target.string());
        cabinet_.Result(installer::wbxCabinet::kExtract);
    }
    // onNeed may set NewCabinetPath, NoShowPrompt and Result for the cabinet; without it the
    // Result is left as it stands.
    void NeedNewCabinet() override {
        events.push_back("need");
        if (onNeed)
            onNeed();
    }
    // Every extraction is answered kGoOn so the run continues to the next file.
    void FileExtracted(const std::string& source, const std::string& target) override {
        events.push_back("extracted " + source + " " + target);
        cabinet_.Result(installer::wbxCabinet::kGoOn);
    }

    // Order matters: tests compare it element by element or count prefixes in it.
    std::vector<std::string> events;
    // Empty means every name SafeRelativeName accepts is taken.
    std::function<bool(const std::string&)> take;
    std::function<void()> onNeed;

private:
    installer::wbxCabinet& cabinet_;
    std::string folder_;
};

// Answers the next-disk prompt after running an action (putting the disk in place).
// Every regular file below folder, relative, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
    // A missing folder yields an empty list, since the directory iterator would throw on it.
    std::vector<std::string> out;
    if (!fs::exists(folder))
        return out;
    // Only regular files are listed, so folders such as "sub" never appear, only "sub/a.txt".
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), folder).string());
    // Sorting makes the result independent of the order the file system returns entries in.
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets a "cabs" folder for cabinets and an "out" folder for extraction; out keeps a
// trailing slash so out + "name" is a path.
class CabinetTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        fs::create_directories(Path("cabs"));
        fs::create_directories(Path("out"));
        out = Path("out") + "/";
    }

    // Returned unwritten so callers can add files, set a set id, or pick names and cuts before
    // writing; it holds four files, the last empty.
    kvtest::CabinetSetWriter ThreeFiles() {
        kvtest::CabinetSetWriter w;
        w.Add("first.bin", Bytes(40000, 1)).Add("second.bin", Bytes(50000, 2));
        w.Add("third.txt", "third").Add("empty.txt", "");
        return w;
    }

    // The empty file is checked by existence and size, since it has no bytes to compare.
    void ExpectThreeFiles() {
        EXPECT_TRUE(Holds(out + "first.bin", Bytes(40000, 1)));
        EXPECT_TRUE(Holds(out + "second.bin", Bytes(50000, 2)));
        EXPECT_TRUE(Holds(out + "third.txt", "third"));
        EXPECT_TRUE(fs::exists(out + "empty.txt"));
        EXPECT_EQ(fs::file_size(out + "empty.txt"), 0u);
    }

    std::string out;
};

// gcab -c -z makes an MSZIP-compressed cabinet; 2>&1 puts gcab's errors into made.out, which the
// assertion prints.
TEST_F(CabinetTest, GcabMszipCabinetIsExtractedWithItsEventsInOrder) {
    WriteFile("src/readme.txt", "Read me first.\n");
    WriteFile("src/bin/tool.dat", Bytes(100000, 7));
    const auto made = kvtest::RunCommand(
        "cd " + kvtest::ShellQuote(Path("src")) + " && gcab -c -z " +
        kvtest::ShellQuote(Path("cabs/app.cab")) + " readme.txt bin/tool.dat 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;

    // Built with no user interface, so no prompt can be shown during this run.
    installer::wbxCabinet cabinet;
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    // CabinetFile only names the cabinet; the run, with all listener calls, happens in
    // ActiveCabinet, which returns whether it completed.
    cabinet.CabinetFile(Path("cabs/app.cab"));
    ASSERT_TRUE(cabinet.ActiveCabinet());
    EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::None);

    const std::string cab = Path("cabs/app.cab");
    // Each offer is followed directly by its extraction; the cabinet stores the name as
    // "bin\\tool.dat" while the target uses the Recorder's forward slashes.
    const std::vector<std::string> expected = {
        "info app.cab " + Path("cabs") + "/ 0 0",        "file readme.txt",
        "extracted " + cab + " " + out + "readme.txt",   "file bin\\tool.dat",
        "extracted " + cab + " " + out + "bin/tool.dat",
    };
    EXPECT_EQ(rec.events, expected);
    EXPECT_TRUE(Holds(out + "readme.txt", "Read me first.\n"));
    EXPECT_TRUE(Holds(out + "bin/tool.dat", Bytes(100000, 7)));
}

// take accepts only third.txt, yet all four files are offered in cabinet order; only the taken one
// gets an "extracted" event and only it reaches the disk.
TEST_F(CabinetTest, SkippedFilesAreNeitherWrittenNorReported) {
    ThreeFiles().Write(Path("cabs"), {"one.cab"});
    installer::wbxCabinet cabinet;
    Recorder rec(cabinet, out);
    rec.take = [](const std::string& name) { return name == "third.txt"; };
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/one.cab"));
    ASSERT_TRUE(cabinet.ActiveCabinet());
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"third.txt"});
    const std::vector<std::string> expected = {
        "info one.cab " + Path("cabs") + "/ 0 19286",
        "file first.bin",
        "file second.bin",
        "file third.txt",
        "extracted " + Path("cabs/one.cab") + " " + out + "third.txt",
        "file empty.txt",
    };
    EXPECT_EQ(rec.events, expected);
}

// CabinetMsgHandler is driven directly here: a FileInCabinet notice reaches the listener, which
// writes a target and answers kCancel; the handler returns -1 for that answer.
TEST_F(CabinetTest, MessageHandlerAnswersWithResultAndWritesTheTargetBack) {
    installer::wbxCabinet cabinet;
    struct Target : installer::CabinetListener {
        installer::wbxCabinet* cab = nullptr;
        void FileInCabinet(const std::string& name) override {
            cab->ReturnFullTraget("/x/" + name);
            cab->Result(installer::wbxCabinet::kCancel);
        }
    } listener;
    listener.cab = &cabinet;
    cabinet.SetListener(&listener);
    // Both the offer's "stale" target and the "old" one set on the cabinet are replaced by the
    // listener's target, which the handler copies into the offer.
    installer::wbxCabinet::FileInCabinetData offer{"a.txt", "stale"};
    cabinet.ReturnFullTraget("old");
    EXPECT_EQ(
        cabinet.CabinetMsgHandler(16, installer::wbxCabinet::FileInCabinetCode, &offer, nullptr),
        -1);
    EXPECT_EQ(offer.FullTargetName, "/x/a.txt");
    // Other notifications change nothing and return the current Result.
    EXPECT_EQ(cabinet.CabinetMsgHandler(16, 0x99, nullptr, nullptr), -1);
    // Without a user interface the next-disk prompt answers Cancel.
    EXPECT_EQ(
        cabinet.CabinetMsgHandler(16, installer::wbxCabinet::NeedNewCabinetCode, nullptr, nullptr),
        -1);
}

// label names the test instance; names and cuts are passed on to CabinetSetWriter::Write, names
// giving the cabinets in set order.
struct SetCase {
    const char* label;
    std::vector<std::string> names;
    std::vector<std::size_t> cuts;
};

class CabinetSetTest : public CabinetTest, public ::testing::WithParamInterface<SetCase> {};

// big.bin is added so the set is large enough to split; every part sits beside the first, so the
// ScriptedUi, given no answers, must receive no question.
TEST_P(CabinetSetTest, EveryPartBesideTheFirstIsReadWithoutAPrompt) {
    const SetCase& c = GetParam();
    kvtest::CabinetSetWriter w = ThreeFiles();
    w.Add("big.bin", Bytes(150000, 3));
    w.Write(Path("cabs"), c.names, c.cuts);

    kvtest::ScriptedUi ui;
    // The second constructor argument gives the cabinet a user interface for its next-disk prompt.
    installer::wbxCabinet cabinet(nullptr, &ui);
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/" + c.names.front()));
    ASSERT_TRUE(cabinet.ActiveCabinet());
    ExpectThreeFiles();
    EXPECT_TRUE(Holds(out + "big.bin", Bytes(150000, 3)));
    EXPECT_TRUE(ui.questions.empty());
    // One CabinetInfo per cabinet, numbered from 0, in order.
    std::vector<std::string> infos;
    // rfind with position 0 is a starts-with test.
    for (const std::string& e : rec.events)
        if (e.rfind("info ", 0) == 0)
            infos.push_back(e);
    ASSERT_EQ(infos.size(), c.names.size());
    // The i-th cabinet of the set must be reported with number i, in the order names lists them.
    for (std::size_t i = 0; i < infos.size(); ++i)
        EXPECT_EQ(infos[i],
                  "info " + c.names[i] + " " + Path("cabs") + "/ " + std::to_string(i) + " 19286");
    // Every file offered once.
    EXPECT_EQ(std::count_if(rec.events.begin(), rec.events.end(),
                            [](const std::string& e) { return e.rfind("file ", 0) == 0; }),
              5);
}

// The label becomes the test name suffix, e.g.
// Sets/CabinetSetTest.EveryPartBesideTheFirstIsReadWithoutAPrompt/TwoEven.
INSTANTIATE_TEST_SUITE_P(
    Sets, CabinetSetTest,
    ::testing::Values(SetCase{"TwoEven", {"disk1.cab", "disk2.cab"}, {}},
                      SetCase{"TwoCutInFirstFile", {"disk1.cab", "disk2.cab"}, {1000}},
                      SetCase{"TwoCutInLastFile", {"disk1.cab", "disk2.cab"}, {200000}},
                      SetCase{
                          "ThreeWithAFileOverAll", {"a.cab", "b.cab", "c.cab"}, {100000, 180000}}),
    [](const ::testing::TestParamInfo<SetCase>& p) { return std::string(p.param.label); });

// disk2.cab is moved out of the folder, so the reader must ask; the single queued Cancel ends the
// run as MissingPart.
TEST_F(CabinetTest, MissingPartAnsweredCancelEndsAsIncomplete) {
    ThreeFiles().Write(Path("cabs"), {"disk1.cab", "disk2.cab"});
    fs::rename(Path("cabs/disk2.cab"), Path("disk2.cab"));
    kvtest::ScriptedUi ui;
    ui.QueueAnswer(PromptAnswer::Cancel);
    installer::wbxCabinet cabinet(nullptr, &ui);
    // The caption set here must reach the prompt unchanged.
    cabinet.PromptCaption("Sample Setup Wizard");
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/disk1.cab"));
    EXPECT_FALSE(cabinet.ActiveCabinet());
    EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::MissingPart);
    ASSERT_EQ(ui.questions.size(), 1u);
    const auto& q = ui.questions.front();
    EXPECT_EQ(q.text, "Insert disk that contain next cabinet in drive, then press OK button.");
    EXPECT_EQ(q.buttons, installer::PromptButtons::OkCancel);
    EXPECT_EQ(q.icon, installer::PromptIcon::Exclamation);
    EXPECT_EQ(q.caption, "Sample Setup Wizard");
    // The folder that goes on in the missing cabinet cannot be read: nothing of it
    // was written, not even the file that lies wholly in the first cabinet.
    EXPECT_TRUE(FilesBelow(out).empty());
    // Cancel at the first prompt means the listener hears exactly one request for the next
    // cabinet.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "need"), 1);
}

// Both later parts start away from cabs; each prompt brings one in, so exactly two prompts are
// needed, one per missing cabinet.
TEST_F(CabinetTest, MissingPartsAreAskedForOncePerCabinetWhenSupplied) {
    kvtest::CabinetSetWriter w = ThreeFiles();
    w.Add("big.bin", Bytes(150000, 3));
    w.Write(Path("cabs"), {"a.cab", "b.cab", "c.cab"}, {100000, 180000});
    fs::create_directories(Path("drive"));
    fs::rename(Path("cabs/b.cab"), Path("drive/b.cab"));
    fs::rename(Path("cabs/c.cab"), Path("drive/c.cab"));
    kvtest::ScriptedUi ui;
    int inserted = 0;
    // The counter picks b.cab for the first prompt and c.cab for the second, moving it in before
    // the Ok answer is given.
    ui.BeforeAnswer = [&] {
        // The user puts the next disk where the first one was read from.
        const std::string name = inserted++ == 0 ? "b.cab" : "c.cab";
        fs::rename(Path("drive/" + name), Path("cabs/" + name));
    };
    // Every question containing "Insert disk" is answered Ok.
    ui.AnswerWhen("Insert disk", PromptAnswer::Ok);
    installer::wbxCabinet cabinet(nullptr, &ui);
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/a.cab"));
    ASSERT_TRUE(cabinet.ActiveCabinet());
    EXPECT_EQ(ui.CountQuestions("Insert disk"), 2);
    ExpectThreeFiles();
    EXPECT_TRUE(Holds(out + "big.bin", Bytes(150000, 3)));
}

// disk2 is moved to another folder under an upper-case name; the listener redirects the search
// there and hides the prompt, so the user is never asked.
TEST_F(CabinetTest, HandlerCanNameTheFolderOfTheNextCabinetAndHideThePrompt) {
    ThreeFiles().Write(Path("cabs"), {"disk1.cab", "disk2.cab"});
    fs::create_directories(Path("elsewhere"));
    fs::rename(Path("cabs/disk2.cab"), Path("elsewhere/DISK2.CAB"));
    kvtest::ScriptedUi ui;
    installer::wbxCabinet cabinet(nullptr, &ui);
    Recorder rec(cabinet, out);
    // The checks show both settings start empty and false when first needed; answering kGoOn makes
    // the reader look in the new folder.
    rec.onNeed = [&] {
        EXPECT_EQ(cabinet.NewCabinetPath(), "");
        EXPECT_FALSE(cabinet.NoShowPrompt());
        cabinet.NewCabinetPath(Path("elsewhere"));
        cabinet.NoShowPrompt(true);
        cabinet.Result(installer::wbxCabinet::kGoOn);
    };
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/disk1.cab"));
    ASSERT_TRUE(cabinet.ActiveCabinet());
    EXPECT_TRUE(ui.questions.empty());
    ExpectThreeFiles();
    // The second cabinet is found whatever the letter case of its name.
    EXPECT_NE(std::find(rec.events.begin(), rec.events.end(),
                        "info DISK2.CAB " + Path("elsewhere") + "/ 1 19286"),
              rec.events.end());
}

// disk2.cab is deleted, so answering Ok never helps; the run must still end as MissingPart, and
// between one and ten prompts are accepted before it gives up.
TEST_F(CabinetTest, AnswersThatChangeNothingDoNotKeepTheRunGoing) {
    ThreeFiles().Write(Path("cabs"), {"disk1.cab", "disk2.cab"});
    fs::remove(Path("cabs/disk2.cab"));
    kvtest::ScriptedUi ui;
    ui.AnswerWhen("Insert disk", PromptAnswer::Ok);
    installer::wbxCabinet cabinet(nullptr, &ui);
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/disk1.cab"));
    EXPECT_FALSE(cabinet.ActiveCabinet());
    EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::MissingPart);
    EXPECT_GE(ui.CountQuestions("Insert disk"), 1);
    EXPECT_LE(ui.CountQuestions("Insert disk"), 10);
}

// The disk2.cab put in place belongs to a set with id 7, so the reader must not accept it as the
// next part; the one prompt is answered Cancel.
TEST_F(CabinetTest, ACabinetOfAnotherSetIsNotTakenForTheNextPart) {
    ThreeFiles().Write(Path("cabs"), {"disk1.cab", "disk2.cab"});
    kvtest::CabinetSetWriter other = ThreeFiles();
    fs::create_directories(Path("other"));
    other.SetId(7).Write(Path("other"), {"x.cab", "disk2.cab"});
    fs::rename(Path("other/disk2.cab"), Path("cabs/disk2.cab"));
    kvtest::ScriptedUi ui;
    ui.QueueAnswer(PromptAnswer::Cancel);
    installer::wbxCabinet cabinet(nullptr, &ui);
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/disk1.cab"));
    EXPECT_FALSE(cabinet.ActiveCabinet());
    EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::MissingPart);
    EXPECT_EQ(ui.CountQuestions("Insert disk"), 1);
    EXPECT_FALSE(fs::exists(out + "second.bin"));
}

// A wrong-set disk2.cab waits in cabs; at the prompt the right one replaces it, and after Ok the
// reader must look again and finish with a single prompt.
TEST_F(CabinetTest, AWrongDiskReplacedAtThePromptIsReadAgain) {
    ThreeFiles().Write(Path("cabs"), {"disk1.cab", "disk2.cab"});
    fs::create_directories(Path("right"));
    fs::rename(Path("cabs/disk2.cab"), Path("right/disk2.cab"));
    fs::create_directories(Path("other"));
    ThreeFiles().SetId(7).Write(Path("other"), {"x.cab", "disk2.cab"});
    fs::rename(Path("other/disk2.cab"), Path("cabs/disk2.cab"));
    kvtest::ScriptedUi ui;
    // The user's swap happens before the answer is given, as a real disk change would.
    ui.BeforeAnswer = [&] { fs::rename(Path("right/disk2.cab"), Path("cabs/disk2.cab")); };
    ui.QueueAnswer(PromptAnswer::Ok);
    installer::wbxCabinet cabinet(nullptr, &ui);
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/disk1.cab"));
    ASSERT_TRUE(cabinet.ActiveCabinet());
    EXPECT_EQ(ui.CountQuestions("Insert disk"), 1);
    ExpectThreeFiles();
}

// Build returns the bytes of each cabinet instead of writing them, so the second can be cut to
// half its length.
TEST_F(CabinetTest, ADamagedLaterPartFailsTheSet) {
    auto cabs = ThreeFiles().Build({"disk1.cab", "disk2.cab"});
    WriteFile("cabs/disk1.cab", cabs[0]);
    WriteFile("cabs/disk2.cab", cabs[1].substr(0, cabs[1].size() / 2));
    installer::wbxCabinet cabinet;
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/disk1.cab"));
    EXPECT_FALSE(cabinet.ActiveCabinet());
    EXPECT_NE(cabinet.LastFailure(), installer::wbxCabinet::Failure::None);
    EXPECT_FALSE(fs::exists(out + "second.bin"));
    // Either nothing or only first.bin may be on disk; second.bin, which needs the damaged part,
    // must not appear.
    for (const std::string& f : FilesBelow(out))
        EXPECT_EQ(f, "first.bin");
}

// A file that is not a cabinet and a path with no file behave alike: NotACabinet and no listener
// call. A fresh cabinet is used for each path.
TEST_F(CabinetTest, NoCabinetAtAllRaisesNothing) {
    WriteFile("cabs/text.cab", "This is not a cabinet at all, just some words.");
    for (const std::string& path : {Path("cabs/text.cab"), Path("cabs/missing.cab")}) {
        installer::wbxCabinet cabinet;
        Recorder rec(cabinet, out);
        cabinet.SetListener(&rec);
        cabinet.CabinetFile(path);
        EXPECT_FALSE(cabinet.ActiveCabinet()) << path;
        EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::NotACabinet);
        EXPECT_TRUE(rec.events.empty());
    }
}

struct Damage {
    const char* label;
    std::function<void(std::string&)> apply;
    bool mustFail = true; // false: a field the reader does not need; the files come out
};

// Writes v little-endian, e.g. 0x7FFFFFF0 becomes F0 FF FF 7F; callers must keep at + 4 within s.
void Put32At(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Writes v little-endian in two bytes; at + 2 must be within s.
void Put16At(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

// The single cabinet of ThreeFiles: header 36 bytes, folder at 36, files at 44.
constexpr std::size_t kFolderAt = 36;
// With files at 44, kFirstDataAt below works out as 44 + 64 + 10 + 11 + 10 + 10 = 149, since
// sizeof of a string literal counts its terminating zero, like the zero-ended names in the
// records.
constexpr std::size_t kFirstFileAt = 44;
// Four file records (16 bytes and a name each) come before the data.
constexpr std::size_t kFirstDataAt = kFirstFileAt + 4 * 16 + sizeof "first.bin" +
                                     sizeof "second.bin" + sizeof "third.txt" + sizeof "empty.txt";

class CabinetDamageTest : public CabinetTest, public ::testing::WithParamInterface<Damage> {};

// An older out/first.bin is planted first to show that a damaged run either keeps it or replaces
// it whole, never leaving a partial file.
TEST_P(CabinetDamageTest, FailsWithoutHalfFilesOrStrayWrites) {
    std::string bytes = ThreeFiles().Build({"one.cab"}).front();
    GetParam().apply(bytes);
    WriteFile("cabs/one.cab", bytes);
    WriteFile("out/first.bin", "an earlier file of that name");
    installer::wbxCabinet cabinet;
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/one.cab"));
    const bool done = cabinet.ActiveCabinet();
    // Cases with mustFail false are not required to fail, but the checks on the files below still
    // apply.
    if (GetParam().mustFail) {
        EXPECT_FALSE(done);
        EXPECT_NE(cabinet.LastFailure(), installer::wbxCabinet::Failure::None);
    }
    // Whatever was written is whole; the earlier file is either kept or replaced whole.
    const std::vector<std::string> whole = {Bytes(40000, 1), Bytes(50000, 2), "third", ""};
    const std::vector<std::string> names = {"first.bin", "second.bin", "third.txt", "empty.txt"};
    // Any file outside the four expected names fails as a stray write.
    for (const std::string& f : FilesBelow(out)) {
        const auto at = std::find(names.begin(), names.end(), f);
        ASSERT_NE(at, names.end()) << "stray file " << f;
        const std::string content = ReadFile(out + f);
        // The planted content may survive untouched.
        if (f == "first.bin" && content == "an earlier file of that name")
            continue;
        // The position of the name in names selects its expected content, e.g. "second.bin" at
        // index 1 must hold Bytes(50000, 2).
        EXPECT_TRUE(content == whole[static_cast<std::size_t>(at - names.begin())])
            << f << " holds " << content.size() << " bytes";
    }
    // The cabinet folder must hold only the cabinet, so nothing was written beside it.
    EXPECT_EQ(FilesBelow(Path("cabs")), std::vector<std::string>{"one.cab"});
}

// Each case edits one field named by its label at a fixed offset of the single cabinet, or cuts
// the bytes short at a chosen point.
INSTANTIATE_TEST_SUITE_P(
    Damages, CabinetDamageTest,
    ::testing::Values(
        Damage{"TruncatedInHeader", [](std::string& s) { s.resize(20); }},
        Damage{"TruncatedInFolder", [](std::string& s) { s.resize(kFolderAt + 3); }},
        Damage{"TruncatedInFileList", [](std::string& s) { s.resize(kFirstFileAt + 10); }},
        Damage{"TruncatedInFirstBlock", [](std::string& s) { s.resize(s.size() - 70000); }},
        Damage{"TruncatedLastByte", [](std::string& s) { s.resize(s.size() - 1); }},
        Damage{"BadSignature", [](std::string& s) { s[0] = 'X'; }},
        Damage{"FileCountBeyondTheList", [](std::string& s) { Put16At(s, 28, 0xFFFF); }},
        Damage{"FileListBeyondTheEnd", [](std::string& s) { Put32At(s, 16, 0xFFFFFFF0u); }, false},
        Damage{"DataBeyondTheEnd", [](std::string& s) { Put32At(s, kFolderAt, 0x7FFFFFF0u); }},
        Damage{"MoreBlocksThanThereAre", [](std::string& s) { Put16At(s, kFolderAt + 4, 0xFFFF); },
               false},
        Damage{"BlockLongerThanTheFile",
               [](std::string& s) { Put16At(s, kFirstDataAt + 4, 0xFFFF); }},
        Damage{"BlockExpandsTooFar", [](std::string& s) { Put16At(s, kFirstDataAt + 6, 0xFFFF); }},
        Damage{"UnknownCompression", [](std::string& s) { Put16At(s, kFolderAt + 6, 0x000F); }},
        Damage{"FileLongerThanTheFolder",
               [](std::string& s) { Put32At(s, kFirstFileAt, 0xFFFFFFF0u); }},
        Damage{"FileBeyondTheFolder",
               [](std::string& s) { Put32At(s, kFirstFileAt + 4, 0x7FFFFFF0u); }}),
    [](const ::testing::TestParamInfo<Damage>& p) { return std::string(p.param.label); });

// 20000 short lines of repeating numbers give compressible text, so gcab's MSZIP blocks hold real
// compressed data.
TEST_F(CabinetTest, DamagedMszipDataFails) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    WriteFile("src/data.txt", text);
    const auto made =
        kvtest::RunCommand("cd " + kvtest::ShellQuote(Path("src")) + " && gcab -c -z " +
                           kvtest::ShellQuote(Path("cabs/z.cab")) + " data.txt 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    std::string bytes = ReadFile(Path("cabs/z.cab"));
    // The first data block starts with its "CK" signature, 8 bytes after its header.
    const auto dataAt = static_cast<std::size_t>(static_cast<unsigned char>(bytes[36])) |
                        static_cast<std::size_t>(static_cast<unsigned char>(bytes[37])) << 8;
    // The assertion proves the offset math before the block's signature is spoiled; without it a
    // wrong offset would damage some other byte.
    ASSERT_EQ(bytes.substr(dataAt + 8, 2), "CK");
    // With the signature broken the MSZIP block cannot be decoded, which must end as DamagedFile
    // with nothing written.
    bytes[dataAt + 8] = 'X';
    WriteFile("cabs/z.cab", bytes);
    installer::wbxCabinet cabinet;
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/z.cab"));
    EXPECT_FALSE(cabinet.ActiveCabinet());
    EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::DamagedFile);
    EXPECT_TRUE(FilesBelow(out).empty());
}

// The planted 100000 bytes are twice the 50000 that second.bin gets, so writing in place without
// truncating would leave trailing 'x' bytes that Holds catches.
TEST_F(CabinetTest, ExistingTargetIsReplacedWhole) {
    ThreeFiles().Write(Path("cabs"), {"one.cab"});
    WriteFile("out/second.bin", std::string(100000, 'x'));
    installer::wbxCabinet cabinet;
    Recorder rec(cabinet, out);
    cabinet.SetListener(&rec);
    cabinet.CabinetFile(Path("cabs/one.cab"));
    ASSERT_TRUE(cabinet.ActiveCabinet());
    ExpectThreeFiles();
    // The listing also shows that no leftover files remain beside the targets.
    EXPECT_EQ(FilesBelow(out),
              (std::vector<std::string>{"empty.txt", "first.bin", "second.bin", "third.txt"}));
}

// inner only names its cabinet here; its run is attempted from inside the outer run's CabinetInfo
// call, where it must refuse with Busy.
TEST_F(CabinetTest, OnlyOneCabinetIteratesAtATime) {
    ThreeFiles().Write(Path("cabs"), {"one.cab"});
    installer::wbxCabinet cabinet;
    installer::wbxCabinet inner;
    inner.CabinetFile(Path("cabs/one.cab"));
    struct Nested : installer::CabinetListener {
        installer::wbxCabinet* other = nullptr;
        // Starts true so a false afterwards proves the nested call really ran and was refused.
        bool innerDone = true;
        installer::wbxCabinet::Failure innerFailure = installer::wbxCabinet::Failure::None;
        void CabinetInfo(const std::string&, const std::string&, std::int16_t,
                         std::int16_t) override {
            innerDone = other->ActiveCabinet();
            innerFailure = other->LastFailure();
        }
    } listener;
    listener.other = &inner;
    cabinet.SetListener(&listener);
    cabinet.CabinetFile(Path("cabs/one.cab"));
    EXPECT_TRUE(cabinet.ActiveCabinet());
    EXPECT_FALSE(listener.innerDone);
    EXPECT_EQ(listener.innerFailure, installer::wbxCabinet::Failure::Busy);
    // Once the first has finished, the other may run.
    EXPECT_TRUE(inner.ActiveCabinet());
}

// The listener answers kExtract without ever naming a target, so the run must fail with
// TargetRefused.
TEST_F(CabinetTest, ExtractingWithoutATargetFails) {
    ThreeFiles().Write(Path("cabs"), {"one.cab"});
    installer::wbxCabinet cabinet;
    struct NoTarget : installer::CabinetListener {
        installer::wbxCabinet* cab = nullptr;
        void FileInCabinet(const std::string&) override {
            cab->Result(installer::wbxCabinet::kExtract);
        }
    } listener;
    listener.cab = &cabinet;
    cabinet.SetListener(&listener);
    cabinet.CabinetFile(Path("cabs/one.cab"));
    EXPECT_FALSE(cabinet.ActiveCabinet());
    EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::TargetRefused);
}

// Each case plants a link or picks a root, then extracts with ExtractionRoot set; victim.txt in
// elsewhere must stay untouched in every case.
TEST_F(CabinetTest, BelowItsRootNoLinkIsFollowed) {
    kvtest::CabinetSetWriter w;
    w.Add("sub\\a.txt", "into sub").Add("b.txt", "beside");
    w.Write(Path("cabs"), {"one.cab"});
    WriteFile("elsewhere/victim.txt", "the user's");
    const std::string elsewhere = Path("elsewhere");
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string root;    // where targets must stay
        std::string targets; // the folder the Recorder names targets in
        bool extracted;
        const char* failedName;
    } cases[] = {
        {"a link for the folder", [&] { fs::create_directory_symlink(elsewhere, out + "sub"); },
         out, out, false, "sub\\a.txt"},
        {"a link a level further up",
         [&] { fs::create_directory_symlink(elsewhere, out + "deep"); }, out, out + "deep", false,
         "sub\\a.txt"},
        {"a root the targets are not in", [] {}, Path("cabs"), out, false, "sub\\a.txt"},
        {"a link at the target's name",
         [&] { fs::create_symlink(elsewhere + "/victim.txt", out + "b.txt"); }, out, out, true, ""},
        {"a root reached through a link", [&] { fs::create_directory_symlink(out, Path("via")); },
         Path("via"), Path("via"), true, ""},
    };
    // Each case starts from an empty out with no "via" link, so links planted by an earlier case
    // cannot affect it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes links themselves, not what they point to, so elsewhere survives
        // between cases.
        fs::remove_all(out);
        fs::remove(Path("via"));
        fs::create_directories(out);
        c.plant();
        installer::wbxCabinet cabinet;
        Recorder rec(cabinet, c.targets);
        cabinet.SetListener(&rec);
        cabinet.CabinetFile(Path("cabs/one.cab"));
        // The root is set after CabinetFile and before ActiveCabinet, which runs the extraction,
        // so it applies to this run.
        cabinet.ExtractionRoot(c.root);
        EXPECT_EQ(cabinet.ActiveCabinet(), c.extracted);
        // FailedName gives the refused entry in the cabinet's own spelling; it is empty when the
        // run completes.
        EXPECT_EQ(cabinet.FailedName(), c.failedName);
        if (!c.extracted) {
            EXPECT_EQ(cabinet.LastFailure(), installer::wbxCabinet::Failure::OutsideFolder);
        }
        EXPECT_EQ(FilesBelow(elsewhere), std::vector<std::string>{"victim.txt"});
        EXPECT_EQ(ReadFile(elsewhere + "/victim.txt"), "the user's");
        if (c.extracted) {
            EXPECT_TRUE(Holds(out + "sub/a.txt", "into sub"));
            // A link planted at the target's name is replaced by a regular file instead of being
            // written through.
            EXPECT_FALSE(fs::is_symlink(out + "b.txt"));
            EXPECT_TRUE(Holds(out + "b.txt", "beside"));
        }
    }
}

// A test name from a text: letters and digits kept, every other run of characters one "_".
std::string NameFrom(const std::string& text) {
    // Letters and digits are kept; a run of other characters becomes one "_" after some kept
    // character, e.g. "..\\evil.txt" gives "evil_txt" and "sub\\" gives "sub_"; leading runs are
    // dropped.
    std::string name;
    for (char c : text) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

// relative holds the expected result of SafeRelativeName, or nullopt where the name must be
// refused.
struct NameCase {
    const char* name;
    std::optional<std::string> relative;
};

class CabinetNameTest : public ::testing::TestWithParam<NameCase> {};

// Accepted names come back with backslashes turned into slashes; dots inside a name such as
// "..a..txt" are kept, while "..", ".", empty parts, leading separators and drive letters refuse
// the whole name.
TEST_P(CabinetNameTest, NamesStayInsideTheirFolder) {
    EXPECT_EQ(installer::wbxCabinet::SafeRelativeName(GetParam().name), GetParam().relative);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CabinetNameTest,
    ::testing::Values(NameCase{"a.txt", "a.txt"}, NameCase{"sub\\b.txt", "sub/b.txt"},
                      NameCase{"sub/deeper\\c.dll", "sub/deeper/c.dll"},
                      NameCase{"..a..txt", "..a..txt"}, NameCase{"", std::nullopt},
                      NameCase{"..", std::nullopt}, NameCase{"..\\evil.txt", std::nullopt},
                      NameCase{"../evil.txt", std::nullopt},
                      NameCase{"sub\\..\\..\\evil.txt", std::nullopt},
                      NameCase{"\\evil.txt", std::nullopt}, NameCase{"/etc/evil", std::nullopt},
                      NameCase{"C:\\evil.txt", std::nullopt}, NameCase{"c:evil.txt", std::nullopt},
                      NameCase{".\\a.txt", std::nullopt}, NameCase{"sub\\\\a.txt", std::nullopt},
                      NameCase{"sub\\", std::nullopt}),
    [](const ::testing::TestParamInfo<NameCase>& p) {
        // The index keeps names unique and non-empty: "../evil.txt" and "..\\evil.txt" both give
        // "evil_txt", and "" gives an empty name.
        return std::to_string(p.index) + "_" + NameFrom(p.param.name);
    });

} // namespace
