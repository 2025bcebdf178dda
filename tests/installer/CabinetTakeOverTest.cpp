// Files installed from a cabinet take over the run's own extracted copies instead of
// being copied again; loose files of the installation media are always copied. Either
// way the user sees the same files, log lines and permissions, and the cleanup at the
// end leaves the installed files alone.
#include "FileInstallerFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class CabinetTakeOverTest : public kvtest::FileInstallerFixture {
protected:
    void SetUp() override {
        FileInstallerFixture::SetUp();
        fs::create_directories(Path("tmp"));
    }

    // data.cab beside the script with a.txt and docs/b.txt.
    void Cabinet() {
        state.ScriptPath = WriteFile(
            "setup/setup.ini", "[Gantry]\r\nName=Demo\r\nCabinet=yes\r\nCabFile=data.cab\r\n");
        WriteFile("staging/a.txt", "alpha\n");
        WriteFile("staging/docs/b.txt", "bravo\n");
        const auto made = kvtest::RunCommand(
            "cd " + kvtest::ShellQuote(Path("staging")) + " && gcab -c -z " +
            kvtest::ShellQuote(Path("setup/data.cab")) + " a.txt docs/b.txt 2>&1");
        ASSERT_EQ(made.status, 0) << made.out;
        fs::remove_all(Path("staging"));
    }

    // Everything left in the temporary folder.
    std::vector<std::string> TempEntries() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(Path("tmp")))
            names.push_back(e.path().string());
        return names;
    }
};

TEST_F(CabinetTakeOverTest, ExtractedFilesBecomeTheTargetsWithTheSameLogAndCleanup) {
    Cabinet();
    const std::string app = Path("app");
    // The same extracted file twice: the second target gets a copy of its own.
    state.SelectedFiles.Add("a.txt", app, "", 2, "", "", "");
    state.SelectedFiles.Add("a.txt", app, "", 2, "", "", "again.txt");
    state.SelectedFiles.Add("docs\\b.txt", app, "", 2, "", "", "b.txt");
    ASSERT_TRUE(installer.copy_files());

    const std::string extracted = marks.ExtractionFolder + "a.txt";
    const struct stat source = StatOf(extracted);
    const struct stat first = StatOf(app + "/a.txt");
    const struct stat second = StatOf(app + "/again.txt");
    EXPECT_EQ(first.st_ino, source.st_ino);
    EXPECT_NE(second.st_ino, source.st_ino);
    EXPECT_EQ(StatOf(app + "/b.txt").st_ino, StatOf(marks.ExtractionFolder + "docs/b.txt").st_ino);
    EXPECT_EQ(first.st_mode & 0777, second.st_mode & 0777);
    EXPECT_EQ(ActionLines(),
              (std::vector<std::string>{"COPY: " + app + "/a.txt", "COPY: " + app + "/again.txt",
                                        "COPY: " + app + "/b.txt"}));

    // What the user did to an installed file meanwhile is not undone by the cleanup.
    ASSERT_EQ(::chmod((app + "/b.txt").c_str(), 0444), 0);
    sources.cleanup_temp();
    EXPECT_TRUE(TempEntries().empty());
    EXPECT_EQ(ReadFile(app + "/a.txt"), "alpha\n");
    EXPECT_EQ(ReadFile(app + "/again.txt"), "alpha\n");
    EXPECT_EQ(ReadFile(app + "/b.txt"), "bravo\n");
    EXPECT_EQ(StatOf(app + "/a.txt").st_nlink, 1u);
    EXPECT_EQ(StatOf(app + "/b.txt").st_mode & 0777, 0444u);
    for (const auto& e : fs::directory_iterator(app))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(CabinetTakeOverTest, AnExistingTargetIsAskedAboutAndKeepsItsPermissions) {
    Cabinet();
    const std::string app = Path("app");
    WriteFile("app/a.txt", "old contents");
    ASSERT_EQ(::chmod((app + "/a.txt").c_str(), 0640), 0);
    state.SelectedFiles.Add("a.txt", app, "", 2, "", "", "");
    ui.QueueAnswer(installer::PromptAnswer::Yes);
    ASSERT_TRUE(installer.copy_files());
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].text.find("Do you want to replace the existing file"),
              std::string::npos);
    EXPECT_TRUE(marks.ReplacedFile);
    EXPECT_EQ(ReadFile(app + "/a.txt"), "alpha\n");
    EXPECT_EQ(StatOf(app + "/a.txt").st_mode & 0777, 0640u);
    sources.cleanup_temp();
    EXPECT_EQ(ReadFile(app + "/a.txt"), "alpha\n");
}

TEST_F(CabinetTakeOverTest, ATargetAnsweredNoIsLeftAsItWas) {
    Cabinet();
    const std::string app = Path("app");
    WriteFile("app/a.txt", "old contents");
    state.SelectedFiles.Add("a.txt", app, "", 2, "", "", "");
    ui.QueueAnswer(installer::PromptAnswer::No);
    ASSERT_TRUE(installer.copy_files());
    EXPECT_EQ(ReadFile(app + "/a.txt"), "old contents");
    EXPECT_EQ(StatOf(app + "/a.txt").st_nlink, 1u);
    EXPECT_TRUE(ActionLines().empty());
}

TEST_F(CabinetTakeOverTest, LooseFilesOfTheMediaAreCopied) {
    const std::string app = Path("app");
    AddFile("loose.txt", "loose\n", app);
    ASSERT_TRUE(installer.copy_files());
    EXPECT_EQ(ReadFile(app + "/loose.txt"), "loose\n");
    EXPECT_NE(StatOf(app + "/loose.txt").st_ino, StatOf(Path("setup/loose.txt")).st_ino);
    EXPECT_EQ(StatOf(Path("setup/loose.txt")).st_nlink, 1u);
    sources.cleanup_temp();
    EXPECT_EQ(ReadFile(Path("setup/loose.txt")), "loose\n");
}

} // namespace
