// Where the files of an installation come from: no cabinet, a configured cabinet that is
// not there, a gcab cabinet copied and extracted, a set of two, a missing part, hostile
// names and damaged cabinets; what the user sees meanwhile; the temporary files at the end.
#include "installer/run/CabinetSource.h"
#include "Sandbox.h"
#include "installer/log/ActionContext.h"
#include "tests/installer/support/CabinetSetWriter.h"
#include "tests/installer/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using installer::PromptAnswer;

namespace {

// Each test writes setup.ini and its cabinets into setup, while tmp receives the run's temporary
// files; the members below all share one RunState.
class CabinetSourceTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        fs::create_directories(Path("setup"));
        fs::create_directories(Path("tmp"));
        // The caption that the missing-part prompt is expected to carry.
        state.WizardTitle = "Sample Setup Wizard";
    }

    void Script(const std::string& gantry) {
        // Written with CRLF line ends; gantry adds keys such as Cabinet and CabFile after
        // Name=Sample.
        state.ScriptPath = WriteFile("setup/setup.ini", "[Gantry]\r\nName=Sample\r\n" + gantry);
    }

    void GcabCabinet() {
        WriteFile("staging/app.exe", "program bytes");
        WriteFile("staging/docs/readme.txt", "Read me.\n");
        const auto made = kvtest::RunCommand(
            "cd " + kvtest::ShellQuote(Path("staging")) + " && gcab -c -z " +
            kvtest::ShellQuote(Path("setup/data.cab")) + " app.exe docs/readme.txt 2>&1");
        ASSERT_EQ(made.status, 0) << made.out;
        // staging is removed so that files found later can only have come from the cabinet.
        fs::remove_all(Path("staging"));
    }

    static kvtest::CabinetSetWriter TwoParts() {
        kvtest::CabinetSetWriter w;
        // Three files whose bytes identify them; the tests that write these over disk1.cab and
        // disk2.cab expect two.bin to need the second part.
        w.Add("one.bin", std::string(40000, '1')).Add("two.bin", std::string(50000, '2'));
        w.Add("three.txt", "three");
        return w;
    }

    // Names of everything below the sandbox whose file name is name.
    std::vector<std::string> Find(const std::string& name) {
        std::vector<std::string> found;
        // Searches the whole sandbox, not only the extraction folder, so a file that escaped to
        // anywhere inside it is caught.
        for (const auto& e : fs::recursive_directory_iterator(Box().Root()))
            if (e.path().filename() == name)
                found.push_back(e.path().string());
        return found;
    }

    std::vector<std::string> TempEntries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Path("tmp")))
            names.push_back(e.path().filename().string());
        // Sorted so that the comparisons do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Order matters: each member below takes the ones above it, and members are constructed in
    // declaration order.
    installer::RunState state;
    installer::InstallLog log{state};
    kvtest::ScriptedUi ui{&state};
    installer::WizardFields fields;
    installer::RunMarks marks;
    installer::ActionContext context{state, log, ui, fields, marks};
};

TEST_F(CabinetSourceTest, WithoutACabinetNothingIsPrepared) {
    // Cabinet=no wins even though a cabinet exists: nothing is copied, extracted or shown.
    Script("Cabinet=no\r\nCabFile=data.cab\r\n");
    GcabCabinet();
    installer::CabinetSource source(context);
    EXPECT_TRUE(source.PrepareSources());
    EXPECT_EQ(marks.ExtractionFolder, "");
    EXPECT_EQ(marks.CabinetPath, "");
    EXPECT_TRUE(marks.TempFiles.empty());
    EXPECT_TRUE(ui.prepTexts.empty());
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(CabinetSourceTest, AConfiguredCabinetThatIsMissingMeansLooseFilesBesideTheScript) {
    Script("Cabinet=yes\r\nCabFile=data.cab\r\n");
    installer::CabinetSource source(context);
    EXPECT_TRUE(source.PrepareSources());
    // Without the cabinet, the files are looked for in the script's own folder, given with a
    // trailing slash.
    EXPECT_EQ(marks.ExtractionFolder, Path("setup") + "/");
    EXPECT_EQ(marks.CabinetPath, "");
    EXPECT_FALSE(marks.ExtractionFailed);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(ui.prepTexts,
              (std::vector<std::string>{"", "Initializing extracted files, please wait...", ""}));
    // Closed at the end: while it is open the wizard is disabled.
    EXPECT_FALSE(ui.prepShown);
}

TEST_F(CabinetSourceTest, ACabinetIsCopiedAndExtractedIntoAFolderOfItsOwn) {
    Script("Cabinet=yes\r\nCabFile=data.cab\r\n");
    GcabCabinet();
    installer::CabinetSource source(context);
    ASSERT_TRUE(source.PrepareSources());
    EXPECT_FALSE(marks.ExtractionFailed);

    const std::string copy = Path("tmp") + "/extracted_1.tmp";
    EXPECT_EQ(marks.CabinetPath, copy);
    EXPECT_EQ(ReadFile(copy), ReadFile(Path("setup/data.cab")));
    const std::string folder = marks.ExtractionFolder;
    // rfind with position 0 checks that the folder starts with tmp/extracted_.
    ASSERT_EQ(folder.rfind(Path("tmp") + "/extracted_", 0), 0u) << folder;
    ASSERT_EQ(folder.back(), '/');
    EXPECT_EQ(ReadFile(folder + "app.exe"), "program bytes");
    EXPECT_EQ(ReadFile(folder + "docs/readme.txt"), "Read me.\n");

    // The order in which they are recorded: the copy, the folder without its slash, then each
    // extracted entry, with docs before the file inside it.
    const std::vector<std::string> temps = {copy, folder.substr(0, folder.size() - 1),
                                            folder + "app.exe", folder + "docs",
                                            folder + "docs/readme.txt"};
    EXPECT_EQ(marks.TempFiles, temps);

    ASSERT_EQ(ui.statuses.size(), 1u);
    EXPECT_EQ(ui.statuses[0].text, "Initializing cabinet to extract files...");
    EXPECT_EQ(ui.statuses[0].title, "");
    // Names in the texts use backslashes, e.g. docs\readme.txt, although the file lands at
    // docs/readme.txt.
    const std::vector<std::string> prep = {"Copying cabinet file...",
                                           "Copying cabinet file...",
                                           "Extracting 'app.exe'...",
                                           "",
                                           "Extracting 'docs\\readme.txt'...",
                                           "",
                                           "",
                                           "Initializing extracted files, please wait...",
                                           ""};
    EXPECT_EQ(ui.prepTexts, prep);
    EXPECT_FALSE(ui.prepShown);
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(CabinetSourceTest, CleanupRemovesWhatTheRunMadeAndNothingElse) {
    Script("Cabinet=yes\r\nCabFile=data.cab\r\n");
    GcabCabinet();
    WriteFile("tmp/someone-elses.txt", "keep");
    installer::CabinetSource source(context);
    ASSERT_TRUE(source.PrepareSources());
    // A read-only file must still go: removing an entry needs write permission on its folder, not
    // on the file.
    ASSERT_EQ(::chmod((marks.ExtractionFolder + "app.exe").c_str(), 0444), 0);
    source.cleanup_temp();
    EXPECT_TRUE(marks.TempFiles.empty());
    // Only what this run recorded is removed; someone-elses.txt in the same tmp folder stays.
    EXPECT_EQ(TempEntries(), std::vector<std::string>{"someone-elses.txt"});
    EXPECT_TRUE(fs::exists(Path("setup/data.cab")));
    // A second call finds nothing left to do.
    source.cleanup_temp();
    EXPECT_EQ(TempEntries(), std::vector<std::string>{"someone-elses.txt"});
}

TEST_F(CabinetSourceTest, CleanupLeavesAFolderThatStillHoldsOtherFiles) {
    Script("Cabinet=yes\r\nCabFile=data.cab\r\n");
    GcabCabinet();
    installer::CabinetSource source(context);
    ASSERT_TRUE(source.PrepareSources());
    const std::string folder = marks.ExtractionFolder;
    // WriteFile takes a path relative to the sandbox, so the root and its slash are cut from the
    // absolute folder.
    WriteFile(folder.substr(Box().Root().size() + 1) + "added-later.txt", "x");
    source.cleanup_temp();
    // The extra file keeps its folder in place, while the run's own files and the copy are gone.
    EXPECT_TRUE(fs::exists(folder + "added-later.txt"));
    EXPECT_FALSE(fs::exists(folder + "app.exe"));
    EXPECT_FALSE(fs::exists(Path("tmp") + "/extracted_1.tmp"));
}

TEST_F(CabinetSourceTest, ASetBesideTheScriptIsReadWithoutAPrompt) {
    Script("Cabinet=yes\r\nCabFile=disk1.cab\r\n");
    // Both parts sit beside the script, so no question is asked and two statuses appear, against
    // one for a single cabinet.
    TwoParts().Write(Path("setup"), {"disk1.cab", "disk2.cab"});
    installer::CabinetSource source(context);
    ASSERT_TRUE(source.PrepareSources());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(ui.statuses.size(), 2u);
    EXPECT_EQ(ReadFile(marks.ExtractionFolder + "one.bin"), std::string(40000, '1'));
    EXPECT_EQ(ReadFile(marks.ExtractionFolder + "two.bin"), std::string(50000, '2'));
    EXPECT_EQ(ReadFile(marks.ExtractionFolder + "three.txt"), "three");
}

// A part of the set that is not beside the script: asked for once, then the answer
// decides.
struct MissingPart {
    // Used as the test's name suffix and by PrintTo.
    const char* label;
    PromptAnswer answer;
    bool supplied;  // the user puts the part in place before answering
    bool completes; // the installation gets its files
};

void PrintTo(const MissingPart& c, std::ostream* out) {
    *out << c.label;
}

class CabinetSourceMissingPartTest : public CabinetSourceTest,
                                     public ::testing::WithParamInterface<MissingPart> {};

TEST_P(CabinetSourceMissingPartTest, IsAskedForOnceAndTheAnswerDecides) {
    const MissingPart& c = GetParam();
    Script("Cabinet=yes\r\nCabFile=disk1.cab\r\n");
    TwoParts().Write(Path("setup"), {"disk1.cab", "disk2.cab"});
    // The second part is moved out of setup, so extraction has to ask for it.
    fs::rename(Path("setup/disk2.cab"), Path("disk2.cab"));
    if (c.supplied)
        ui.BeforeAnswer = [&] { fs::rename(Path("disk2.cab"), Path("setup/disk2.cab")); };
    ui.QueueAnswer(c.answer);
    installer::CabinetSource source(context);
    EXPECT_EQ(source.PrepareSources(), c.completes);
    // ExtractionFailed is the exact inverse of the result in both cases.
    EXPECT_EQ(marks.ExtractionFailed, !c.completes);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text,
              "Insert disk that contain next cabinet in drive, then press OK button.");
    EXPECT_EQ(ui.questions[0].buttons, installer::PromptButtons::OkCancel);
    EXPECT_EQ(ui.questions[0].icon, installer::PromptIcon::Exclamation);
    EXPECT_EQ(ui.questions[0].caption, "Sample Setup Wizard");
    if (c.completes) {
        EXPECT_EQ(ReadFile(marks.ExtractionFolder + "two.bin"), std::string(50000, '2'));
    } else {
        EXPECT_FALSE(ui.prepShown);
        EXPECT_FALSE(fs::exists(marks.ExtractionFolder + "two.bin"));
    }
}

// Cancel without the part fails, while Ok after putting it back completes; the lambda names each
// case by its label, e.g.
// Answers/CabinetSourceMissingPartTest.IsAskedForOnceAndTheAnswerDecides/Cancelled.
INSTANTIATE_TEST_SUITE_P(
    Answers, CabinetSourceMissingPartTest,
    ::testing::Values(MissingPart{"Cancelled", PromptAnswer::Cancel, false, false},
                      MissingPart{"SuppliedThenOk", PromptAnswer::Ok, true, true}),
    [](const ::testing::TestParamInfo<MissingPart>& p) { return std::string(p.param.label); });

TEST_F(CabinetSourceTest, NamesThatWouldLeaveTheFolderAreRefused) {
    Script("Cabinet=yes\r\nCabFile=hostile.cab\r\n");
    kvtest::CabinetSetWriter w;
    w.Add("good.txt", "good");
    // Each hostile name tries another way out: parents with either slash, parents after a
    // subfolder, roots with either slash, and a drive letter.
    w.Add("..\\evil-up.txt", "evil");
    w.Add("../evil-slash.txt", "evil");
    w.Add("sub\\..\\..\\evil-deep.txt", "evil");
    w.Add("/evil-root.txt", "evil");
    w.Add("\\evil-back.txt", "evil");
    w.Add("C:\\evil-drive.txt", "evil");
    w.Add("also-good.txt", "also");
    w.Write(Path("setup"), {"hostile.cab"});
    installer::CabinetSource source(context);
    // One refused name fails the whole run, yet the good files before and after the bad ones are
    // still extracted.
    EXPECT_FALSE(source.PrepareSources());
    EXPECT_TRUE(marks.ExtractionFailed);
    EXPECT_EQ(ReadFile(marks.ExtractionFolder + "good.txt"), "good");
    EXPECT_EQ(ReadFile(marks.ExtractionFolder + "also-good.txt"), "also");
    for (const char* name : {"evil-up.txt", "evil-slash.txt", "evil-deep.txt", "evil-root.txt",
                             "evil-back.txt", "evil-drive.txt"})
        EXPECT_TRUE(Find(name).empty()) << name;
    // Find only searches the sandbox, so the filesystem root is checked directly for the absolute
    // name.
    EXPECT_FALSE(fs::exists("/evil-root.txt"));
}

TEST_F(CabinetSourceTest, ADamagedCabinetFailsTheInstallation) {
    Script("Cabinet=yes\r\nCabFile=data.cab\r\n");
    // One cabinet built in memory, then cut to 30 bytes, 120 bytes and its size minus 10 to damage
    // it at different depths.
    const std::string whole = TwoParts().Build({"data.cab"}).front();
    for (const std::size_t keep : {std::size_t{30}, std::size_t{120}, whole.size() - 10}) {
        WriteFile("setup/data.cab", whole.substr(0, keep));
        installer::CabinetSource source(context);
        EXPECT_FALSE(source.PrepareSources()) << keep;
        EXPECT_TRUE(marks.ExtractionFailed) << keep;
        // Even on failure the preparation is closed, and cleanup leaves tmp empty each round, so
        // the next cut starts clean.
        EXPECT_FALSE(ui.prepShown);
        source.cleanup_temp();
        EXPECT_TRUE(TempEntries().empty()) << keep;
    }
}

TEST_F(CabinetSourceTest, ALinkInTheExtractionFolderIsNeverFollowed) {
    Script("Cabinet=yes\r\nCabFile=data.cab\r\n");
    kvtest::CabinetSetWriter w;
    w.Add("first.txt", "first").Add("sub\\a.txt", "into sub").Add("last.txt", "last");
    w.Write(Path("setup"), {"data.cab"});
    // Lies outside the extraction folder and must stay empty through extraction and cleanup.
    const std::string elsewhere = Path("elsewhere");
    // Another process of the user puts a link to elsewhere where the folder "sub" is:
    // before its file's turn, or after the folder was made for it.
    struct Case {
        const char* when;
        const char* prepText;
    } cases[] = {{"before", "Extracting 'first.txt'..."},
                 {"after the folder was made", "Extracting 'sub\\a.txt'..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        fs::create_directories(elsewhere);
        // In the "before" case sub does not exist yet and remove only returns false; in the other
        // case it removes the empty folder made for a.txt. Either way a link to elsewhere then
        // takes its place.
        ui.OnPrep = [&](const std::string& text) {
            if (text != c.prepText)
                return;
            const std::string sub = marks.ExtractionFolder + "sub";
            fs::remove(sub);
            fs::create_directory_symlink(elsewhere, sub);
        };
        // Cleared so that the second case is not matched against the first case's report.
        log.ClearReport();
        installer::CabinetSource source(context);
        EXPECT_FALSE(source.PrepareSources());
        EXPECT_TRUE(marks.ExtractionFailed);
        // Nothing is written through the link, while the file extracted before it still arrives.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_EQ(ReadFile(marks.ExtractionFolder + "first.txt"), "first");
        EXPECT_NE(log.Report().find("'sub\\a.txt' was not extracted: a link or file in the "
                                    "extraction folder stands in its way."),
                  std::string::npos)
            << log.Report();
        // Cleanup must not follow the link either: elsewhere is still empty after it.
        source.cleanup_temp();
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // Removed here and made again at the top of the next case.
        fs::remove_all(elsewhere);
    }
}

} // namespace
