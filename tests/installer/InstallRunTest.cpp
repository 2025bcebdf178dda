// End to end: a sample application installed from loose files, a cabinet and a set of two
// cabinets, then uninstalled; failed installations rolled back or kept; repair; the
// enciphered uninstall file.
#include "Sandbox.h"
#include "installer/run/InstallLogLine.h"
#include "platform/RegistryStore.h"
#include "tests/installer/support/SampleApp.h"
#include "tests/installer/support/ScriptedUi.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using installer::LogKind;
using installer::LogLine;
using installer::PromptAnswer;
using kvtest::SampleApp;
using platform::Hive;
using platform::RegistryStore;

namespace {

// Holds one DWORD value per shared file, named by the file's path; SharedCount reads it back.
const char* const kSharedKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// lstat reports a symbolic link, such as a dangling shortcut, as present.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Labels each row in SCOPED_TRACE. "?" is reached only for a value outside the four layouts.
std::string LayoutName(SampleApp::Layout layout) {
    switch (layout) {
    case SampleApp::Layout::Loose:
        return "loose";
    case SampleApp::Layout::LooseBeside:
        return "loose beside a missing cabinet";
    case SampleApp::Layout::Cabinet:
        return "cabinet";
    case SampleApp::Layout::CabinetSet:
        return "cabinet set";
    }
    return "?";
}

class InstallRunTest : public kvtest::SandboxTest {
protected:
    // apps and app end in '/'; ExpectNothingLeft checks that the whole apps folder is gone.
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        apps = Path("apps") + "/";
        app = apps + "Sample App/";
        uninstallFile = app + "install1.exu";
    }

    // Writes the sample into media/ and installs it with every component and shortcut;
    // false (with a skip message) when the layout cannot be made here.
    bool Install(kvtest::RunRig& rig, SampleApp::Layout layout = SampleApp::Layout::Cabinet) {
        // Returns false only when Write cannot build the layout; the caller decides whether that
        // counts as a skip.
        const std::string script = sample.Write(Path("media"), layout);
        if (script.empty()) {
            skipped = sample.error;
            return false;
        }
        SampleApp::LoadInstall(rig.state, script);
        rig.fields.Destination = Path("apps/Sample App");
        rig.fields.GroupName = "Sample App";
        // The first setup type ("Full") holds every component, so every file.
        kvtest::SelectWithPages(rig);
        // Going through the pages with the first setup type must select every sample file and
        // exactly three shortcuts.
        EXPECT_EQ(rig.state.SelectedFiles.Count(), sample.files.size());
        EXPECT_EQ(rig.state.IconList.Count(), 3u);
        rig.run.start_process();
        return true;
    }

    // Removes the "$appdir$" prefix, turns '\' into '/', adds '/' when a folder is left, and uses
    // destName when one is set. For a file placed in "$appdir$" itself the folder is empty, so the
    // result is app + name.
    std::string Target(const kvtest::SampleFile& f) const {
        std::string folder = f.path.substr(std::string("$appdir$").size());
        for (char& c : folder)
            if (c == '\\')
                c = '/';
        if (!folder.empty())
            folder += "/";
        return app + folder + (f.destName.empty() ? f.name : f.destName);
    }

    static std::vector<std::string> LogLines(const std::string& path) {
        return SampleApp::UninstallLines(path);
    }

    // Operands of the lines of one kind, in file order.
    std::vector<std::string> Operands(const std::vector<std::string>& lines, LogKind kind) {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            const LogLine parsed = LogLine::Parse(line);
            if (parsed.Kind == kind)
                out.push_back(parsed.Operand);
        }
        return out;
    }

    // nullopt means no shared-count value exists for the path; otherwise the stored DWORD is
    // returned.
    static std::optional<std::uint32_t> SharedCount(const std::string& path) {
        auto value = RegistryStore::ForUser().GetValue(Hive::LocalMachine, kSharedKey, path);
        if (!value)
            return std::nullopt;
        return value->AsDword();
    }

    // Checks that every trace of the install is gone: folders, files, shortcuts, the uninstall
    // registration, the application's keys, the file type, and any shared count above zero.
    void ExpectNothingLeft(const std::vector<std::string>& shortcuts) {
        RegistryStore& reg = RegistryStore::ForUser();
        EXPECT_FALSE(Exists(apps)) << "no folder the installation made stays";
        for (const kvtest::SampleFile& f : sample.files)
            EXPECT_FALSE(Exists(Target(f))) << f.name;
        for (const std::string& shortcut : shortcuts)
            EXPECT_FALSE(Exists(shortcut)) << shortcut;
        EXPECT_FALSE(
            reg.KeyExists(Hive::LocalMachine, std::string(kUninstallKey) + "\\Sample App"));
        EXPECT_FALSE(reg.KeyExists(Hive::CurrentUser, SampleApp::kAppKey));
        EXPECT_FALSE(reg.KeyExists(Hive::ClassesRoot, SampleApp::kTypeExtension));
        EXPECT_FALSE(reg.KeyExists(Hive::ClassesRoot, SampleApp::kTypeName));
        for (const kvtest::SampleFile& f : sample.files) {
            const auto count = SharedCount(Target(f));
            EXPECT_TRUE(!count || *count == 0) << f.name;
        }
    }

    SampleApp sample;
    std::string apps;
    std::string app;
    std::string uninstallFile;
    std::string skipped;
};

TEST_F(InstallRunTest, InstallsEverythingAndUninstallRemovesIt) {
    // Where the files come from, and whether the script asks for an enciphered uninstall
    // file (the uninstall then reads it from a deciphered copy).
    struct Row {
        SampleApp::Layout layout;
        bool encrypt;
    };
    // Every layout once in plain form, plus a cabinet with an enciphered uninstall file.
    const Row rows[] = {{SampleApp::Layout::Loose, false},
                        {SampleApp::Layout::LooseBeside, false},
                        {SampleApp::Layout::Cabinet, false},
                        {SampleApp::Layout::CabinetSet, false},
                        {SampleApp::Layout::Cabinet, true}};
    // A font file is added so the Font line after its COPY is checked below.
    ASSERT_TRUE(sample.AddFont()) << "the font lines are checked here";
    for (const Row& row : rows) {
        const SampleApp::Layout layout = row.layout;
        SCOPED_TRACE(LayoutName(layout) + (row.encrypt ? ", enciphered" : ""));
        sample.encrypt = row.encrypt;
        kvtest::RunRig rig;
        // Only the cabinet set may be impossible to build here; any other layout that cannot be
        // built fails the test.
        if (!Install(rig, layout)) {
            ASSERT_EQ(layout, SampleApp::Layout::CabinetSet) << skipped;
            continue;
        }
        RegistryStore& reg = RegistryStore::ForUser();
        ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
        EXPECT_TRUE(rig.ui.questions.empty());
        EXPECT_EQ(rig.ui.LastStatus().title, "Completed");
        EXPECT_EQ(rig.ui.LastStatus().text, "Installation was completed successfully");
        EXPECT_NE(rig.log.Report().find("Installation was  completed successfully."),
                  std::string::npos);

        for (const kvtest::SampleFile& f : sample.files)
            EXPECT_EQ(ReadFile(Target(f)), f.content) << f.name;
        // After a single installation the shared library's count is 1.
        EXPECT_EQ(SharedCount(app + "lib/shared.lib"), std::optional<std::uint32_t>(1));

        // Enciphered, the file on disk shows none of its lines.
        const std::string onDisk = ReadFile(uninstallFile);
        // An enciphered file starts with the literal "Gantry" and holds no readable COPY lines.
        EXPECT_EQ(onDisk.rfind("Gantry", 0) == 0, row.encrypt);
        EXPECT_EQ(onDisk.find("COPY: ") == std::string::npos, row.encrypt);

        // The uninstall file: header, the folders made for the destination, itself, the
        // files with their folders and properties, shortcuts, registration, registry.
        const std::vector<std::string> lines = LogLines(uninstallFile);
        ASSERT_GT(lines.size(), 16u);
        EXPECT_EQ(lines[0], "// <<< DO NOT REMOVE OR MODIFY THIS FILE >>>");
        EXPECT_EQ(lines[1], "// Sample App INSTALLATION FILE");
        EXPECT_EQ(lines[2].rfind("// DATE ", 0), 0u);
        EXPECT_NE(lines[2].find(" GENERATED BY Gantrix 1.0"), std::string::npos);
        const std::vector<std::string> header = {
            "// ",           "[Gantry]",      "Name=Sample App", "Version=1.0",  "Repair=yes",
            "Steps=#0#7#8#", "Background=no", "BgColor=0",       "BgBanner=yes", "// "};
        for (std::size_t i = 0; i < header.size(); ++i)
            EXPECT_EQ(lines[3 + i], header[i]);
        // The destination's folders are made parent first, and the uninstall file is logged before
        // any script file.
        EXPECT_EQ(lines[13], "MAKEDIR: " + apps);
        EXPECT_EQ(lines[14], "MAKEDIR: " + app);
        EXPECT_EQ(lines[15], "COPY: " + uninstallFile);

        std::vector<std::pair<LogKind, std::string>> actions;
        // Every line after the header must parse to a known kind; an unparsed line stops this row.
        for (std::size_t i = 16; i < lines.size(); ++i) {
            const LogLine parsed = LogLine::Parse(lines[i]);
            ASSERT_TRUE(parsed.Kind.has_value()) << lines[i];
            actions.emplace_back(*parsed.Kind, parsed.Operand);
        }
        // Returns the index in actions of the first line with that kind and operand, compared
        // without a trailing '/'. A missing line records a failure and returns -1.
        auto at = [&](LogKind kind, const std::string& operand) {
            // Folders are logged with or without their trailing separator.
            const auto bare = [](std::string text) {
                // The size check keeps a lone "/" unchanged.
                if (text.size() > 1 && text.back() == '/')
                    text.pop_back();
                return text;
            };
            for (std::size_t i = 0; i < actions.size(); ++i)
                if (actions[i].first == kind && bare(actions[i].second) == bare(operand))
                    return static_cast<long>(i);
            ADD_FAILURE() << "no line " << static_cast<int>(kind) << " " << operand;
            return -1L;
        };
        // COPY lines must appear in selection order. A share or font line must follow its COPY
        // directly, and that line moves the mark forward.
        long lastFileLine = -1;
        for (const kvtest::SampleFile& f : sample.files) {
            const long copy = at(LogKind::Copy, Target(f));
            EXPECT_GT(copy, lastFileLine) << "files in selection order";
            lastFileLine = copy;
            if (f.props == "share") {
                EXPECT_EQ(at(LogKind::Share, Target(f)), copy + 1);
                lastFileLine = copy + 1;
            }
            if (f.props == "font") {
                EXPECT_EQ(at(LogKind::Font, Target(f)), copy + 1);
                lastFileLine = copy + 1;
            }
        }
        // Each folder is logged before its subfolder, and the subfolder before the file copied
        // into it.
        EXPECT_LT(at(LogKind::MakeDir, app + "data/"), at(LogKind::MakeDir, app + "data/deep/"));
        EXPECT_LT(at(LogKind::MakeDir, app + "data/deep/"),
                  at(LogKind::Copy, app + "data/deep/zero.dat"));

        const std::vector<std::string> icons = Operands(lines, LogKind::Icon);
        ASSERT_EQ(icons.size(), 3u);
        long firstIcon = -1;
        std::vector<std::string> shortcuts;
        // Each Icon line is preceded by a COPY of the shortcut file. The COPY operand is collected
        // so the uninstall can be checked for its removal.
        for (std::size_t i = 0; i < actions.size(); ++i)
            if (actions[i].first == LogKind::Icon) {
                if (firstIcon < 0)
                    firstIcon = static_cast<long>(i);
                // Each shortcut file is logged right before its description.
                ASSERT_GT(i, 0u);
                EXPECT_EQ(actions[i - 1].first, LogKind::Copy);
                shortcuts.push_back(actions[i - 1].second);
                EXPECT_TRUE(Exists(actions[i - 1].second)) << actions[i - 1].second;
            }
        // Every shortcut is logged after the last file line.
        EXPECT_GT(firstIcon, lastFileLine);
        // The third shortcut runs the uninstaller on this uninstall file.
        EXPECT_NE(icons[2].find("Hoist1.exe /u:\"" + uninstallFile + "\""), std::string::npos)
            << icons[2];

        // Registry lines come after the shortcuts, in this order: uninstall registration, file
        // type, company key, value. The value is the last action.
        const long registration =
            at(LogKind::RegEntry,
               "KEY=HKEY_LOCAL_MACHINE^SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall^"
               "Sample App");
        const long type = at(LogKind::RegEntry, std::string("TYPE=") + SampleApp::kTypeExtension +
                                                    "," + SampleApp::kTypeName);
        const long key = at(LogKind::RegEntry, std::string("KEY=HKEY_CURRENT_USER^") +
                                                   SampleApp::kCompanyKey + "^Sample App");
        const long value = at(LogKind::RegEntry, std::string("VALUE=HKEY_CURRENT_USER^") +
                                                     SampleApp::kAppKey + "^InstallDir");
        EXPECT_GT(registration, firstIcon);
        EXPECT_GT(type, registration);
        EXPECT_GT(key, type);
        EXPECT_GT(value, key);
        EXPECT_EQ(static_cast<std::size_t>(value), actions.size() - 1) << "nothing after";
        // A key at level hard is never logged, so the uninstall leaves it.
        for (const auto& action : actions)
            EXPECT_EQ(action.second.find("Kept Key"), std::string::npos) << "level hard";

        const auto uninstallString = reg.GetValue(
            Hive::LocalMachine, std::string(kUninstallKey) + "\\Sample App", "UninstallString");
        ASSERT_TRUE(uninstallString.has_value());
        // The command is the windows folder as returned by Diriz, followed by the uninstaller and
        // the quoted uninstall file.
        EXPECT_EQ(uninstallString->data, rig.state.IO.Diriz(rig.state.IO.GetWinDir()) +
                                             "Hoist1.exe /u:\"" + uninstallFile + "\"");
        const auto displayName = reg.GetValue(
            Hive::LocalMachine, std::string(kUninstallKey) + "\\Sample App", "DisplayName");
        ASSERT_TRUE(displayName.has_value());
        EXPECT_EQ(displayName->data, "Sample App");
        const auto installDir = reg.GetValue(Hive::CurrentUser, SampleApp::kAppKey, "InstallDir");
        ASSERT_TRUE(installDir.has_value());
        EXPECT_EQ(installDir->data, app);
        EXPECT_FALSE(reg.GetValue(Hive::CurrentUser, SampleApp::kAppKey, "Skipped").has_value());
        EXPECT_TRUE(
            reg.KeyExists(Hive::CurrentUser, std::string(SampleApp::kCompanyKey) + "\\Kept Key"));
        const auto type1 = reg.GetValue(Hive::ClassesRoot, SampleApp::kTypeExtension, "");
        ASSERT_TRUE(type1.has_value());
        EXPECT_EQ(type1->data, SampleApp::kTypeName);

        rig.run.Sources().cleanup_temp(); // the wizard window closes

        kvtest::RunRig un;
        SampleApp::LoadUninstall(un.state, uninstallFile, false);
        // For an enciphered file, start-up points ScriptPath at a deciphered copy rather than the
        // file on disk.
        if (row.encrypt) {
            EXPECT_NE(un.state.ScriptPath, uninstallFile) << "start-up reads a deciphered copy";
        }
        un.run.start_process();
        EXPECT_TRUE(un.state.RunSucceeded);
        EXPECT_TRUE(un.ui.questions.empty());
        ExpectNothingLeft(shortcuts);
        EXPECT_TRUE(
            reg.KeyExists(Hive::CurrentUser, std::string(SampleApp::kCompanyKey) + "\\Kept Key"))
            << "a level-hard key is not undone";
        // The kept key survives the uninstall; removing it here lets the next row start with a
        // clean registry.
        reg.DeleteKey(Hive::CurrentUser, SampleApp::kCompanyKey);
    }
}

// A failure half-way: a source file missing, or a folder that cannot be made (a file
// stands where it should go). The failing file comes last, after the shared file.
struct FailureCase {
    // name becomes the instance's test name; answer is the reply to the rollback question.
    const char* name;
    bool encrypt;
    PromptAnswer answer;
    bool missingSource; // else a folder that cannot be made
};

class InstallRunFailureTest : public InstallRunTest,
                              public ::testing::WithParamInterface<FailureCase> {};

// The added file is the last one selected, so the shared file and the others are already installed
// when the failure comes.
TEST_P(InstallRunFailureTest, RollbackOrKeep) {
    const FailureCase& c = GetParam();
    sample.encrypt = c.encrypt;
    if (c.missingSource) {
        sample.files.push_back({"lost.bin", "gone before the run", "$appdir$", "", "", ""});
    } else {
        WriteFile("blocker", "a file where a folder should be made");
        sample.files.push_back({"late.bin", "never copied", Path("blocker") + "\\sub", "", "", ""});
    }
    const std::string script = sample.Write(Path("media"), SampleApp::Layout::Loose);
    ASSERT_FALSE(script.empty()) << sample.error;
    // The file is removed after Write, so the script still lists a source that the media no longer
    // holds.
    if (c.missingSource)
        ::unlink(Path("media/files/lost.bin").c_str());

    kvtest::RunRig rig;
    rig.ui.QueueAnswer(c.answer);
    SampleApp::LoadInstall(rig.state, script);
    rig.fields.Destination = Path("apps/Sample App");
    rig.fields.GroupName = "Sample App";
    SampleApp::SelectAll(rig.state, app);
    rig.run.start_process();

    EXPECT_FALSE(rig.state.RunSucceeded);
    ASSERT_EQ(rig.ui.questions.size(), 1u);
    const auto& q = rig.ui.questions.front();
    // The failure asks exactly once, with No as the default button.
    EXPECT_EQ(q.text, "Gantrix 1.0 can not complete Sample App installation.\r\nDo you want to "
                      "Gantrix 1.0 Rollback Sample App installation process?\r\n\r\n* All replaced "
                      "files will be deletes.");
    EXPECT_EQ(q.defaultButton, PromptAnswer::No);
    EXPECT_EQ(q.buttons, installer::PromptButtons::YesNo);
    EXPECT_EQ(q.icon, installer::PromptIcon::Exclamation);
    EXPECT_NE(rig.log.Report().find("An error occur:\r\nCan not copy file "), std::string::npos);
    EXPECT_TRUE(rig.state.RunIdle);
    EXPECT_EQ(rig.ui.runEndedCalls, 1);
    // Never announced as a success.
    EXPECT_NE(rig.ui.LastStatus().text.find("nstallation was not completed successfully"),
              std::string::npos)
        << rig.ui.LastStatus().text;

    // Yes rolls back: progress ends at 0, nothing is left, the uninstall file is deleted, and the
    // blocker, which was not the run's, stays.
    if (c.answer == PromptAnswer::Yes) {
        ASSERT_FALSE(rig.ui.progress.empty());
        EXPECT_EQ(rig.ui.progress.back(), 0) << "a rollback counts down";
        ExpectNothingLeft({});
        EXPECT_FALSE(Exists(uninstallFile));
        EXPECT_TRUE(Exists(Path("blocker")) || c.missingSource);
        rig.run.Sources().cleanup_temp();
        return;
    }
    // Declined: the partial installation and its uninstall file stay, and can be undone.
    ASSERT_TRUE(Exists(uninstallFile));
    EXPECT_EQ(ReadFile(uninstallFile).rfind("Gantry", 0) == 0, c.encrypt);
    EXPECT_EQ(ReadFile(app + "prog.bin"), sample.files[0].content);
    EXPECT_EQ(rig.ui.LastStatus().title, "Completed");
    EXPECT_NE(rig.log.Report().find("Installation was not completed successfully."),
              std::string::npos);
    const std::vector<std::string> lines = LogLines(uninstallFile);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ERROR: Can not copy file ");
    rig.run.Sources().cleanup_temp();

    // The kept uninstall file undoes the partial install completely.
    kvtest::RunRig un;
    SampleApp::LoadUninstall(un.state, uninstallFile, false);
    un.run.start_process();
    ExpectNothingLeft({});
}

// Covers rollback and keep for each kind of failure, plus one of each with an enciphered uninstall
// file.
INSTANTIATE_TEST_SUITE_P(
    Failures, InstallRunFailureTest,
    ::testing::Values(FailureCase{"MissingSourceRolledBack", false, PromptAnswer::Yes, true},
                      FailureCase{"MissingSourceKept", false, PromptAnswer::No, true},
                      FailureCase{"BlockedFolderRolledBack", false, PromptAnswer::Yes, false},
                      FailureCase{"BlockedFolderKept", false, PromptAnswer::No, false},
                      FailureCase{"EncipheredRolledBack", true, PromptAnswer::Yes, true},
                      FailureCase{"EncipheredKept", true, PromptAnswer::No, false}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// Repair recreates only the deleted shortcuts. The uninstall file, the shared count and the keys
// stay as they were.
TEST_F(InstallRunTest, RepairRecreatesDeletedShortcutsAndDeletesNothing) {
    for (bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "enciphered" : "plain");
        sample.encrypt = encrypt;
        kvtest::RunRig rig;
        ASSERT_TRUE(Install(rig));
        ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
        rig.run.Sources().cleanup_temp();
        std::vector<std::string> shortcuts;
        const std::vector<std::string> lines = LogLines(uninstallFile);
        // The loop starts at 1 because an Icon line's shortcut path sits on the line before it.
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (LogLine::Parse(lines[i]).Kind == LogKind::Icon)
                shortcuts.push_back(LogLine::Parse(lines[i - 1]).Operand);
        ASSERT_EQ(shortcuts.size(), 3u);
        for (const std::string& shortcut : shortcuts)
            ASSERT_EQ(::unlink(shortcut.c_str()), 0) << shortcut;
        // Saved so the check below can show that repair did not rewrite the uninstall file.
        const std::string before = ReadFile(uninstallFile);

        kvtest::RunRig repair;
        SampleApp::LoadUninstall(repair.state, uninstallFile, true);
        repair.run.start_process();
        for (const std::string& shortcut : shortcuts)
            EXPECT_TRUE(Exists(shortcut)) << shortcut;
        for (const kvtest::SampleFile& f : sample.files)
            EXPECT_EQ(ReadFile(Target(f)), f.content) << f.name;
        EXPECT_EQ(ReadFile(uninstallFile), before);
        EXPECT_TRUE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, SampleApp::kAppKey));
        EXPECT_EQ(SharedCount(app + "lib/shared.lib"), std::optional<std::uint32_t>(1));
        std::size_t created = 0;
        // Counts the "Creating icon:" blocks by searching again from one past each hit; 3 means
        // each deleted shortcut was made once.
        for (std::size_t at = repair.log.Report().find("Creating icon:\r\n");
             at != std::string::npos; at = repair.log.Report().find("Creating icon:\r\n", at + 1))
            ++created;
        EXPECT_EQ(created, 3u);
        EXPECT_TRUE(repair.ui.questions.empty());

        kvtest::RunRig un;
        SampleApp::LoadUninstall(un.state, uninstallFile, false);
        un.run.start_process();
        ExpectNothingLeft(shortcuts);
        RegistryStore::ForUser().DeleteKey(Hive::CurrentUser, SampleApp::kCompanyKey);
    }
}

// A level-hard replacement overwrites the user's prog.bin. After that no rollback is offered, the
// run fails, and its uninstall file is not left behind.
TEST_F(InstallRunTest, AfterAReplacedFileNoRollbackIsOfferedAndTheUninstallFileGoes) {
    sample.files[0].level = "hard"; // replaces without asking
    sample.files.push_back({"lost.bin", "gone", "$appdir$", "", "", ""});
    const std::string script = sample.Write(Path("media"), SampleApp::Layout::Loose);
    ASSERT_FALSE(script.empty());
    ::unlink(Path("media/files/lost.bin").c_str());
    ::mkdir(apps.c_str(), 0755);
    ::mkdir(app.c_str(), 0755);
    WriteFile("apps/Sample App/prog.bin", "the user's older program");

    kvtest::RunRig rig;
    SampleApp::LoadInstall(rig.state, script);
    rig.fields.Destination = Path("apps/Sample App");
    SampleApp::SelectAll(rig.state, app);
    rig.run.start_process();

    EXPECT_TRUE(rig.marks.ReplacedFile);
    EXPECT_TRUE(rig.ui.questions.empty());
    EXPECT_FALSE(rig.state.RunSucceeded);
    EXPECT_FALSE(Exists(uninstallFile));
    EXPECT_EQ(ReadFile(app + "prog.bin"), sample.files[0].content);
    EXPECT_EQ(rig.ui.LastStatus().text, "Installation was not completed successfully.");
    rig.run.Sources().cleanup_temp();
}

// OnAsk runs when the rollback question is asked. It sizes the cancel point from the log's length
// at that moment.
TEST_F(InstallRunTest, ARollbackCancelledHalfWayStillLeavesNoUninstallFile) {
    sample.files.push_back({"lost.bin", "gone", "$appdir$", "", "", ""});
    const std::string script = sample.Write(Path("media"), SampleApp::Layout::Loose);
    ASSERT_FALSE(script.empty()) << sample.error;
    ::unlink(Path("media/files/lost.bin").c_str());
    kvtest::RunRig rig;
    rig.ui.QueueAnswer(PromptAnswer::Yes);
    // The rollback reads the log, then undoes its last line and is cancelled before the
    // next one: most of the installation stays, as the user asked.
    rig.ui.OnAsk = [&](const std::string&) {
        const std::vector<std::string> lines = LogLines(uninstallFile);
        rig.ui.CancelAtProcessEvents(static_cast<int>(lines.size()) + 2);
    };
    SampleApp::LoadInstall(rig.state, script);
    rig.fields.Destination = Path("apps/Sample App");
    SampleApp::SelectAll(rig.state, app);
    rig.run.start_process();
    EXPECT_FALSE(rig.state.RunSucceeded);
    EXPECT_TRUE(Exists(app + "prog.bin"));
    EXPECT_FALSE(Exists(uninstallFile)) << "the uninstall file of a failed run never stays";
    EXPECT_EQ(rig.ui.LastStatus().text, "Installation was not completed successfully.");
    rig.run.Sources().cleanup_temp();
}

// The only replace question is answered No. prog.bin is then neither copied nor logged, so the
// uninstall removes the run's own files and leaves the user's.
TEST_F(InstallRunTest, AFileAnsweredNoIsNeitherReplacedNorUninstalled) {
    const std::string script = sample.Write(Path("media"), SampleApp::Layout::Cabinet);
    ASSERT_FALSE(script.empty()) << sample.error;
    ::mkdir(apps.c_str(), 0755);
    ::mkdir(app.c_str(), 0755);
    WriteFile("apps/Sample App/prog.bin", "the user's own program");
    kvtest::RunRig rig;
    rig.ui.AnswerWhen("File already exist in:", PromptAnswer::No);
    SampleApp::LoadInstall(rig.state, script);
    rig.fields.Destination = Path("apps/Sample App");
    SampleApp::SelectAll(rig.state, app);
    rig.run.start_process();
    ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
    EXPECT_EQ(rig.ui.CountQuestions("File already exist in:"), 1);
    EXPECT_FALSE(rig.marks.ReplacedFile);
    EXPECT_EQ(ReadFile(app + "prog.bin"), "the user's own program");
    const std::vector<std::string> copies = Operands(LogLines(uninstallFile), LogKind::Copy);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), app + "prog.bin"), 0);
    rig.run.Sources().cleanup_temp();

    kvtest::RunRig un;
    SampleApp::LoadUninstall(un.state, uninstallFile, false);
    un.run.start_process();
    EXPECT_EQ(ReadFile(app + "prog.bin"), "the user's own program");
    EXPECT_FALSE(Exists(app + "docs/readme.txt"));
    EXPECT_FALSE(Exists(uninstallFile));
}

// Both installs put shared.lib in a common folder, so its count reaches 2. Each uninstall lowers
// it, and the file goes only with the last one.
TEST_F(InstallRunTest, AFileSharedByTwoInstallationsStaysUntilTheLastGoes) {
    const std::string common = Path("common") + "/";
    std::string uninstallFiles[2];
    const char* const names[2] = {"First App", "Second App"};
    for (int i = 0; i < 2; ++i) {
        SampleApp two;
        two.name = names[i];
        two.withRegistry = false;
        two.files = {{"prog.bin", std::string("program ") + names[i], "$appdir$", "", "", ""},
                     {"shared.lib", "the shared library", Path("common"), "share", "", ""}};
        const std::string script =
            two.Write(Path(std::string("media") + std::to_string(i)), SampleApp::Layout::Loose);
        ASSERT_FALSE(script.empty()) << two.error;
        kvtest::RunRig rig;
        // The second install finds shared.lib already placed by the first and is told to replace
        // it.
        rig.ui.AnswerWhen("File already exist in:", PromptAnswer::Yes);
        SampleApp::LoadInstall(rig.state, script);
        rig.fields.Destination = apps + names[i];
        SampleApp::SelectAll(rig.state, apps + names[i] + "/");
        rig.run.start_process();
        ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
        uninstallFiles[i] = apps + names[i] + "/install1.exu";
        rig.run.Sources().cleanup_temp();
    }
    ASSERT_EQ(SharedCount(common + "shared.lib"), std::optional<std::uint32_t>(2));

    kvtest::RunRig second;
    // Uninstalling the second app asks about the shared file once. Answering No keeps the file and
    // lowers its count to 1.
    second.ui.QueueAnswer(PromptAnswer::No);
    SampleApp::LoadUninstall(second.state, uninstallFiles[1], false);
    second.run.start_process();
    EXPECT_EQ(second.ui.CountQuestions("is a shared file"), 1);
    EXPECT_EQ(ReadFile(common + "shared.lib"), "the shared library");
    EXPECT_EQ(SharedCount(common + "shared.lib"), std::optional<std::uint32_t>(1));
    EXPECT_FALSE(Exists(apps + "Second App"));

    kvtest::RunRig first;
    SampleApp::LoadUninstall(first.state, uninstallFiles[0], false);
    // At count 1 the last uninstall removes the file without asking.
    first.run.start_process();
    EXPECT_TRUE(first.ui.questions.empty());
    EXPECT_FALSE(Exists(common + "shared.lib"));
    EXPECT_FALSE(Exists(apps + "First App"));
}

// Cancelling during the second file leads to the rollback question; Yes undoes everything,
// including the uninstall file.
TEST_F(InstallRunTest, CancelDuringTheFilesOffersRollback) {
    const std::string script = sample.Write(Path("media"), SampleApp::Layout::Cabinet);
    ASSERT_FALSE(script.empty()) << sample.error;
    kvtest::RunRig rig;
    rig.ui.QueueAnswer(PromptAnswer::Yes);
    rig.ui.CancelAtProcessEvents(2); // during the second file
    SampleApp::LoadInstall(rig.state, script);
    rig.fields.Destination = Path("apps/Sample App");
    SampleApp::SelectAll(rig.state, app);
    rig.run.start_process();
    EXPECT_FALSE(rig.state.RunSucceeded);
    EXPECT_EQ(rig.ui.CountQuestions("Rollback"), 1);
    ExpectNothingLeft({});
    EXPECT_FALSE(Exists(uninstallFile));
}

// With no destination set, the run calls OnPrepareUnvisitedPages once. That hook supplies the
// destination and selection, and the run then succeeds.
TEST_F(InstallRunTest, AnEmptyDestinationPreparesTheUnvisitedPages) {
    const std::string script = sample.Write(Path("media"), SampleApp::Layout::Cabinet);
    ASSERT_FALSE(script.empty()) << sample.error;
    kvtest::RunRig rig;
    SampleApp::LoadInstall(rig.state, script);
    rig.ui.OnPrepareUnvisitedPages = [&] {
        rig.fields.Destination = Path("apps/Sample App");
        SampleApp::SelectAll(rig.state, app);
    };
    rig.run.start_process();
    EXPECT_EQ(rig.ui.prepareCalls, 1);
    EXPECT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
    EXPECT_TRUE(Exists(uninstallFile));
    EXPECT_EQ(ReadFile(app + "prog.bin"), sample.files[0].content);
    rig.run.Sources().cleanup_temp();
}

} // namespace
