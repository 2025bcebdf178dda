// What belongs to whom: registry keys and values, folders and files that were there
// before an installation stay after its uninstall, whoever put them there; the replace
// question knows a file the run put there itself, and the report names the kept files.
#include "Sandbox.h"
#include "installer/run/InstallLogLine.h"
#include "platform/RegistryStore.h"
#include "tests/installer/support/SampleApp.h"
#include "tests/installer/support/ScriptedUi.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using installer::LogKind;
using installer::LogLine;
using installer::PromptAnswer;
using kvtest::SampleApp;
using platform::Hive;
using platform::RegistryStore;

namespace {

// lstat reports a symbolic link as present even when its target is gone.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads a value from the current-user hive; an absent value comes back as "(none)", so a failed
// comparison shows the absence as text.
std::string Data(const std::string& key, const std::string& name) {
    const auto value = RegistryStore::ForUser().GetValue(Hive::CurrentUser, key, name);
    return value ? value->data : "(none)";
}

class InstallRunOwnershipTest : public kvtest::SandboxTest {
protected:
    // app keeps a trailing '/', so app + "docs" and app + "install1.exu" form paths directly.
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        app = Path("apps/Sample App") + "/";
        uninstallFile = app + "install1.exu";
    }

    // Installs the sample from loose files with every component; the run's rig.
    void Install(kvtest::RunRig& rig) {
        // Write returns an empty path on failure and leaves the reason in sample.error. The
        // destination is given without the trailing separator, while SelectAll takes app with it.
        const std::string script = sample.Write(Path("media"), SampleApp::Layout::Loose);
        ASSERT_FALSE(script.empty()) << sample.error;
        SampleApp::LoadInstall(rig.state, script);
        rig.fields.Destination = Path("apps/Sample App");
        SampleApp::SelectAll(rig.state, app);
        rig.run.start_process();
        rig.run.Sources().cleanup_temp();
    }

    // false picks a plain uninstall; InstallRunTest passes true for a repair. The uninstall loads
    // the file the install wrote inside the application folder.
    void Uninstall() {
        kvtest::RunRig un;
        SampleApp::LoadUninstall(un.state, uninstallFile, false);
        un.run.start_process();
        EXPECT_TRUE(un.state.RunSucceeded);
    }

    std::vector<std::string> LogLines() { return SampleApp::UninstallLines(uninstallFile); }

    SampleApp sample;
    std::string app;
    std::string uninstallFile;
};

// Everything seeded here exists before the run. The install must log it only as an EXISTED
// comment, so that the uninstall leaves it in place.
TEST_F(InstallRunOwnershipTest, KeysValuesAndFoldersThatWereThereBeforeStay) {
    RegistryStore& reg = RegistryStore::ForUser();
    const std::string company = SampleApp::kCompanyKey;
    const std::string appKey = SampleApp::kAppKey;
    // The company's key holds another product's settings; the application's key is left
    // from an earlier version, with a value of the user's and the one the script sets.
    ASSERT_TRUE(reg.SetString(Hive::CurrentUser, company + "\\Other Product", "Setting", "theirs"));
    ASSERT_TRUE(reg.SetString(Hive::CurrentUser, appKey, "Theme", "the user's"));
    ASSERT_TRUE(reg.SetString(Hive::CurrentUser, appKey, "InstallDir", "an earlier folder"));
    ::mkdir(Path("apps").c_str(), 0755);
    ::mkdir(app.c_str(), 0755);
    ::mkdir((app + "docs").c_str(), 0755); // empty, and not the installation's

    kvtest::RunRig rig;
    Install(rig);
    ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
    const std::vector<std::string> lines = LogLines();
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("// EXISTED: KEY=HKEY_CURRENT_USER^" + company + "^Sample App"));
    EXPECT_TRUE(has("// EXISTED: VALUE=HKEY_CURRENT_USER^" + appKey + "^InstallDir"));
    // Two checks run over every line: any RegEntry line containing "Sample Co" is reported as not
    // the run's own, and every MakeDir folder must differ from the three folders made beforehand.
    for (const std::string& line : lines) {
        const LogLine parsed = LogLine::Parse(line);
        if (parsed.Kind == LogKind::RegEntry) {
            EXPECT_EQ(line.find("Sample Co"), std::string::npos) << "not the run's: " << line;
        }
        if (parsed.Kind == LogKind::MakeDir) {
            std::string folder = parsed.Operand;
            // The operand may come with or without its trailing separator. One is added so the
            // comparison with the '/'-ended paths holds.
            if (folder.back() != '/')
                folder += '/';
            EXPECT_TRUE(folder != Path("apps/") && folder != app && folder != app + "docs/")
                << "that folder was there: " << line;
        }
    }

    Uninstall();
    EXPECT_EQ(Data(appKey, "Theme"), "the user's");
    EXPECT_TRUE(reg.GetValue(Hive::CurrentUser, appKey, "InstallDir").has_value());
    EXPECT_EQ(Data(company + "\\Other Product", "Setting"), "theirs");
    // The uninstall registration was made by the run, so it is removed, while the older values
    // above stay.
    EXPECT_FALSE(reg.KeyExists(
        Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample App"));
    EXPECT_FALSE(Exists(app + "prog.bin"));
    EXPECT_TRUE(Exists(app + "docs")) << "a folder that was there, even empty, stays";
    EXPECT_FALSE(Exists(app + "lib")) << "a folder the installation made goes";
}

TEST_F(InstallRunOwnershipTest, AKeyTheInstallationMadeIsLoggedAndGoesAgain) {
    kvtest::RunRig rig;
    Install(rig);
    ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "REGENTRY: KEY=HKEY_CURRENT_USER^" + std::string(SampleApp::kCompanyKey) +
                            "^Sample App"),
              lines.end());
    Uninstall();
    EXPECT_FALSE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, SampleApp::kAppKey));
}

// Two script files share the target prog.bin, and the user already has readme.txt. The second
// prog.bin question concerns a file this same run placed.
TEST_F(InstallRunOwnershipTest, TheReplaceQuestionKnowsTheRunsOwnFilesAndTheReportNamesKeptOnes) {
    // Two files of the script for one target, and a file of the user's at another.
    sample.files.push_back({"prog2.bin", "second program", "$appdir$", "", "", "prog.bin"});
    ::mkdir(Path("apps").c_str(), 0755);
    ::mkdir(app.c_str(), 0755);
    WriteFile("apps/Sample App/docs/readme.txt", "the user's notes");

    kvtest::RunRig rig;
    // AnswerWhen picks an answer by a piece of the question text, so the order of the two
    // questions does not matter.
    rig.ui.AnswerWhen("'readme.txt'", PromptAnswer::No);
    rig.ui.AnswerWhen("'prog.bin'", PromptAnswer::Yes);
    Install(rig);
    ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
    // The readme.txt question (the user's file) comes first, then the prog.bin question (a file
    // placed by this run).
    EXPECT_EQ(rig.ui.replacePlacedByRun, (std::vector<bool>{false, true}));
    EXPECT_EQ(ReadFile(app + "prog.bin"), "second program");
    EXPECT_EQ(ReadFile(app + "docs/readme.txt"), "the user's notes");
    // Answering No keeps the user's file, and the report names it by its full path.
    EXPECT_NE(rig.log.Report().find("The existing file was kept: " + app + "docs/readme.txt"),
              std::string::npos)
        << rig.log.Report();

    // The kept readme.txt was never logged as copied, so it survives the uninstall, while the
    // run's prog.bin goes.
    Uninstall();
    EXPECT_EQ(ReadFile(app + "docs/readme.txt"), "the user's notes");
    EXPECT_FALSE(Exists(app + "prog.bin"));
}

} // namespace
