// copy_files: records brought into their final form, folders made and logged, the
// replace question and its answers, progress, failures and cancelling between files.
#include "FileInstallerFixture.h"
#include "installer/script/ScriptPaths.h"

#include <string>
#include <vector>

using installer::PromptAnswer;
using kvtest::FileInstallerFixture;

namespace {

// Adds nothing to the fixture; it only gives the TEST_F cases below their own suite name.
class FileInstallerTest : public FileInstallerFixture {};

// Three records go through one copy_files call, so the progress after each file is 100 times the
// files done, divided by 3, then rounded.
TEST_F(FileInstallerTest, InstallsFilesIntoNewFoldersWithLogAndReport) {
    AddFile("prog.bin", "program", "$appdir$");
    // The empty content checks that a zero-byte file is still created. Level 2 is the level that
    // asks before replacing an existing file (see ReplaceQuestionTest), but nothing exists here,
    // so no question comes. "renamed.dat" becomes the name written on disk.
    AddFile("empty.dat", "", "$appdir$\\data\\deep", "", 2, "renamed.dat");
    // A host folder works as well as a script one.
    installer::FileClass* third = AddFile("readme.txt", "read me", Path("app/docs"));

    // ASSERT stops the test here, so the reads below never run against a failed copy.
    ASSERT_TRUE(installer.copy_files());

    const std::string app = Path("app");
    EXPECT_EQ(ReadFile(app + "/prog.bin"), "program");
    EXPECT_TRUE(Exists(app + "/data/deep/renamed.dat"));
    EXPECT_EQ(ReadFile(app + "/data/deep/renamed.dat"), "");
    EXPECT_EQ(ReadFile(app + "/docs/readme.txt"), "read me");
    EXPECT_FALSE(marks.ReplacedFile);
    EXPECT_TRUE(ui.questions.empty());

    // Missing folders are logged parent first, one MAKEDIR per level, each before the COPY that
    // needed it. The expected list holds no MAKEDIR for app itself.
    const std::vector<std::string> expected = {
        "COPY: " + app + "/prog.bin",     "MAKEDIR: " + app + "/data",
        "MAKEDIR: " + app + "/data/deep", "COPY: " + app + "/data/deep/renamed.dat",
        "MAKEDIR: " + app + "/docs",      "COPY: " + app + "/docs/readme.txt",
    };
    EXPECT_EQ(ActionLines(), expected);

    // Records in their final form: target folder expanded with one trailing separator,
    // the destination name filled in.
    EXPECT_EQ(third->strDestName(), "readme.txt");
    // Item counts from 1: Item(1) is the prog.bin record and Item(2) is the empty.dat record,
    // whose destination name is the given "renamed.dat".
    EXPECT_EQ(state.SelectedFiles.Item(2)->strDestName(), "renamed.dat");
    // "$appdir$" comes back as the host folder with exactly one trailing '/', for example
    // Path("app") + "/".
    EXPECT_EQ(installer::ScriptPaths::ToHostPath(state.SelectedFiles.Item(1)->strPath()),
              app + "/");

    // Each report block is a heading, the path, and a blank line, all joined with "\r\n".
    const std::string& report = log.Report();
    EXPECT_NE(report.find("Copying file:\r\n" + app + "/prog.bin\r\n\r\n"), std::string::npos);
    EXPECT_NE(report.find("Creating directory:\r\n" + app + "/data/deep\r\n\r\n"),
              std::string::npos);
    // Every status shown is scanned, because later statuses replace earlier ones. The copying text
    // names the destination name and the target folder, including its trailing separator.
    bool copyingStatus = false;
    for (const auto& s : ui.statuses)
        copyingStatus |=
            s.title == "Copying..." && s.text == "renamed.dat\r\nTo:\r\n" + app + "/data/deep/";
    EXPECT_TRUE(copyingStatus);
    // 1/3 gives 33.3, which rounds to 33; 2/3 gives 66.7, which rounds to 67; 3/3 gives 100.
    EXPECT_EQ(ui.progress, (std::vector<int>{33, 67, 100}));
}

// With eight files the raw values are 12.5, 25, 37.5, 50, 62.5, 75, 87.5 and 100. Halves round to
// the even neighbour, so 12.5 becomes 12, 37.5 becomes 38, 62.5 becomes 62 and 87.5 becomes 88.
TEST_F(FileInstallerTest, ProgressRoundsHalvesToEven) {
    for (int i = 1; i <= 8; ++i)
        AddFile("f" + std::to_string(i), "x", "$appdir$");
    ASSERT_TRUE(installer.copy_files());
    EXPECT_EQ(ui.progress, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

// One answer to the replace question and what it should lead to: the return value of copy_files,
// the target's content afterwards, whether a COPY line is logged, and the ReplacedFile and
// AbortRequested flags.
struct ReplaceCase {
    PromptAnswer answer;
    bool result;
    const char* content;
    bool copyLine;
    bool replaced;
    bool aborted;
};

class ReplaceQuestionTest : public FileInstallerFixture,
                            public ::testing::WithParamInterface<ReplaceCase> {};

// The target holds "old" (3 bytes) and the source holds "fresh" (5 bytes); these are the sizes the
// question text must show.
TEST_P(ReplaceQuestionTest, AskedWithItsTextAndAnswered) {
    const ReplaceCase& c = GetParam();
    const std::string folder = Path("app") + "/";
    WriteFile("app/target.txt", "old");
    AddFile("source.txt", "fresh", "$appdir$", "", 2, "target.txt");
    ui.QueueAnswer(c.answer);

    EXPECT_EQ(installer.copy_files(), c.result);
    EXPECT_EQ(ReadFile(folder + "target.txt"), c.content);
    EXPECT_EQ(marks.ReplacedFile, c.replaced);
    EXPECT_EQ(state.AbortRequested, c.aborted);

    ASSERT_EQ(ui.questions.size(), 1u);
    const auto& q = ui.questions[0];
    // The folder appears with its trailing separator and is followed by ".'". Both files are named
    // by their destination and source names, not by full paths.
    EXPECT_EQ(q.text, "File already exist in:\r\n'" + folder +
                          ".'\r\n\r\nDo you want to replace the existing file:\r\n"
                          "      'target.txt'\r\n      Size: 3 Bytes\r\n        Version: "
                          "\r\n\r\nwith this one?\r\n        'source.txt'\r\n"
                          "      Size: 5 Bytes\r\n      Version: ");
    EXPECT_EQ(q.buttons, installer::PromptButtons::YesNoCancel);
    EXPECT_EQ(q.icon, installer::PromptIcon::Exclamation);
    EXPECT_EQ(q.caption, "Demo Setup Wizard");

    // No leaves no COPY line, so an uninstall never deletes the user's own file.
    std::vector<std::string> expected;
    // Only Yes logs the target, because only then does the run own the file. Cancel instead logs
    // the error line, with nothing after "Can not copy file ".
    if (c.copyLine)
        expected.push_back("COPY: " + folder + "target.txt");
    if (c.aborted)
        expected.push_back("ERROR: Can not copy file ");
    EXPECT_EQ(ActionLines(), expected);
    // A skipped file still counts for the progress.
    EXPECT_EQ(ui.progress, c.result ? std::vector<int>{100} : std::vector<int>{});
}

// The name generator turns each case into the suffix Yes, No or Cancel. Any answer other than Yes
// or No is named Cancel.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReplaceQuestionTest,
    ::testing::Values(ReplaceCase{PromptAnswer::Yes, true, "fresh", true, true, false},
                      ReplaceCase{PromptAnswer::No, true, "old", false, false, false},
                      ReplaceCase{PromptAnswer::Cancel, false, "old", false, false, true}),
    [](const ::testing::TestParamInfo<ReplaceCase>& p) {
        switch (p.param.answer) {
        case PromptAnswer::Yes:
            return std::string("Yes");
        case PromptAnswer::No:
            return std::string("No");
        default:
            return std::string("Cancel");
        }
    });

// Level 3 overwrites the file without a question, yet still sets ReplacedFile and logs a single
// COPY line for the target.
TEST_F(FileInstallerTest, LevelThreeReplacesWithoutAsking) {
    WriteFile("app/lib.so", "old library");
    AddFile("lib.so", "new", "$appdir$", "", 3);
    ASSERT_TRUE(installer.copy_files());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(ReadFile(Path("app/lib.so")), "new");
    EXPECT_TRUE(marks.ReplacedFile);
    EXPECT_EQ(ActionLines(), std::vector<std::string>{"COPY: " + Path("app/lib.so")});
}

// The second of three files cannot be installed.
enum class Failure { MissingSource, FolderUnderAFile };

// Each parameter makes the second of three files fail in a different way.
class FailureTest : public FileInstallerFixture, public ::testing::WithParamInterface<Failure> {};

// The blocker is a regular file, so "blocker/sub" cannot be made as a folder. In the MissingSource
// case the record instead points at a source that was never written.
TEST_P(FailureTest, StopsTheRunWithTheErrorLines) {
    WriteFile("blocker", "a file where a folder should be");
    AddFile("first.txt", "one", "$appdir$");
    installer::FileClass* second =
        AddFile("second.txt", "two",
                GetParam() == Failure::FolderUnderAFile ? Path("blocker/sub") : "$appdir$");
    // Renaming the source only in the record makes the copy look for "gone.txt", which does not
    // exist.
    if (GetParam() == Failure::MissingSource)
        second->strName("gone.txt");
    AddFile("third.txt", "three", "$appdir$");

    // The first file is copied and logged. The second fails with the error line, and the third is
    // never tried, so progress stops at 1/3, which is 33.
    EXPECT_FALSE(installer.copy_files());
    EXPECT_EQ(ActionLines(), (std::vector<std::string>{"COPY: " + Path("app/first.txt"),
                                                       "ERROR: Can not copy file "}));
    EXPECT_NE(log.Report().find("An error occur:\r\nCan not copy file \r\n\r\n"),
              std::string::npos);
    EXPECT_FALSE(Exists(Path("app/gone.txt")));
    EXPECT_FALSE(Exists(Path("app/second.txt")));
    EXPECT_FALSE(Exists(Path("app/third.txt")));
    EXPECT_FALSE(ui.prepShown);
    EXPECT_EQ(ui.progress, std::vector<int>{33});
}

// Gives each instance a readable suffix named after its failure.
INSTANTIATE_TEST_SUITE_P(Failures, FailureTest,
                         ::testing::Values(Failure::MissingSource, Failure::FolderUnderAFile),
                         [](const ::testing::TestParamInfo<Failure>& p) {
                             return std::string(p.param == Failure::MissingSource
                                                    ? "MissingSource"
                                                    : "FolderUnderAFile");
                         });

// Cancelling between files keeps what is already done. Unlike a failure, it adds no ERROR line.
TEST_F(FileInstallerTest, CancelBetweenFilesStopsWithoutErrorLines) {
    AddFile("first.txt", "one", "$appdir$");
    AddFile("second.txt", "two", "$appdir$");
    // The fixture cancels on the second call that processes events, which falls before the second
    // file.
    ui.CancelAtProcessEvents(2); // while the second file is about to be installed
    EXPECT_FALSE(installer.copy_files());
    EXPECT_TRUE(Exists(Path("app/first.txt")));
    EXPECT_FALSE(Exists(Path("app/second.txt")));
    EXPECT_EQ(ActionLines(), std::vector<std::string>{"COPY: " + Path("app/first.txt")});
}

// An abort requested before the run starts is treated as a failure: no file is copied, and the
// error line is written.
TEST_F(FileInstallerTest, CancelAlreadyRequestedStopsAsAFailure) {
    AddFile("first.txt", "one", "$appdir$");
    state.AbortRequested = true;
    EXPECT_FALSE(installer.copy_files());
    EXPECT_FALSE(Exists(Path("app/first.txt")));
    EXPECT_EQ(ActionLines(), std::vector<std::string>{"ERROR: Can not copy file "});
}

} // namespace
