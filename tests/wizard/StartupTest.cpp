// Start-up of the installer: which script or uninstall file the command line names, the
// question when none is found, the deciphered copy, the copy of the program in the
// Windows folder, the end of a run, and the switches of the unattended mode.
#include "Sandbox.h"
#include "installer/InstallerUi.h"
#include "installer/StartupUi.h"
#include "installer/cipher/wbxCryptHandler.h"
#include "installer/log/InstallLog.h"
#include "installer/script/RunState.h"
#include "installer/startup/StartupCommand.h"
#include "installer/startup/StartupSwitches.h"
#include "tests/installer/support/ScriptedUi.h"

#include <deque>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using installer::InstallLog;
using installer::PromptAnswer;
using installer::PromptButtons;
using installer::PromptIcon;
using installer::RunState;
using installer::StartupCommand;
using installer::StartupSwitches;

namespace {

// Exercises StartupCommand and StartupSwitches in a sandbox folder. Tests write scripts, uninstall
// files and a program file, build a StartupCommand over the fixture's RunState, InstallLog and
// ScriptedUi, then check what LoadScript, InstallSelf and EndRun leave in the state, the recorded
// questions and the Windows folder. ScriptedUi replies from its answers and openAnswers queues and
// records what it was shown, so a test sets the answers before Load. Parameterised suites cover
// path lookup from the command line, which copy of the program wins by version, and the splitting
// of unattended switches.
const char* const kScript = "[Gantry]\r\nName=Demo\r\nCompany=Acme\r\n"
                            "[Step4]\r\nshow=yes\r\n";
// Steps=0#8 is what the uninstall test expects back as the step list '#0#8#'.
const char* const kUninstallFile = "[Gantry]\r\nName=Demo\r\nSteps=0#8\r\n";

// gtest makes a new fixture object for each test, so the members below start fresh every time.
class StartupTest : public kvtest::SandboxTest {
protected:
    RunState state;
    // Must stay after state: members are constructed in declaration order, and the log is built
    // from that state.
    InstallLog log{state};
    // One ScriptedUi fills both UI parameters of StartupCommand (see Command), so questions and
    // open-file requests are recorded in the same object.
    kvtest::ScriptedUi ui;

    // Writes the program under prog/, the folder searched when the command line names no script,
    // and gives the owner all permissions so the copy in the Windows folder can be checked for the
    // execute bit.
    std::string Program() {
        const std::string path = WriteFile("prog/Hoist1", "program");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    StartupCommand Command(const std::string& program) {
        return StartupCommand(state, log, ui, ui, program);
    }
    // Uses a throw-away command; tests that call EndRun or InstallSelf afterwards keep the object
    // from Command instead.
    void Load(const std::string& commandLine, const std::string& program) {
        StartupCommand command = Command(program);
        command.LoadScript(commandLine);
    }
    // Tests join file names to this by plain string concatenation, so they rely on it ending in a
    // separator.
    std::string WinDir() { return state.IO.GetWinDir(); }
};

// Which file each command line ends up reading, with the files the test made.
struct PathCase {
    // Also the gtest case name (see the lambda closing the suite below), so it must be unique and
    // made only of letters, digits and underscores.
    const char* name;
    std::vector<const char*> files; // relative to the sandbox
    std::string commandLine;        // "@" stands for the sandbox root
    const char* expected;           // relative to the sandbox; "" for none
    // Expected UninstallMode after LoadScript.
    bool uninstall;
    // Expected RepairOffered after LoadScript.
    bool repair;
};

// Makes gtest print a failing parameter by its case name rather than as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class StartupPathTest : public StartupTest, public ::testing::WithParamInterface<PathCase> {};

// Puts root in place of every '@'; the next search starts after the inserted root, so an '@'
// inside root is not replaced again. Example: '/u:@/a' with root '/tmp/box' becomes
// '/u:/tmp/box/a'.
std::string Replace(std::string text, const std::string& root) {
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size()))
        text.replace(at, 1, root);
    return text;
}

TEST_P(StartupPathTest, FindsTheScript) {
    const PathCase& c = GetParam();
    // Files with '.exu' in their name get the uninstall text; all others get the install script.
    for (const char* file : c.files)
        WriteFile(file,
                  std::string(file).find(".exu") != std::string::npos ? kUninstallFile : kScript);
    const std::string program = Program();
    // One No for the not-found question; cases that find their file must leave it unused.
    ui.answers = {PromptAnswer::No};
    Load(Replace(c.commandLine, Box().Root()), program);

    // An empty expected path means the load fails: no script, and exactly one question, the one
    // answered No.
    if (*c.expected == '\0') {
        EXPECT_EQ(state.ScriptPath, "");
        EXPECT_EQ(ui.questions.size(), 1u);
    } else {
        EXPECT_EQ(state.ScriptPath, Path(c.expected));
        EXPECT_TRUE(ui.questions.empty());
    }
    EXPECT_EQ(state.UninstallMode, c.uninstall);
    EXPECT_EQ(state.RepairOffered, c.repair);
}

// The cases map the lookup. With no text or blank text, the program's folder prog/ is searched and
// install.exi beats setup.ini. A folder, quoted or not, with or without a trailing slash, is
// searched the same way. A named file that is missing falls back to prog/. /u: takes its path as
// given without searching, and a folder there finds nothing. /repair is recognised before or after
// /u:. /U: and /REPAIR are not switches, so that line falls back to prog/setup.ini.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartupPathTest,
    ::testing::Values(
        PathCase{"NoArgumentPrefersInstallExi",
                 {"prog/install.exi", "prog/setup.ini"},
                 "",
                 "prog/install.exi",
                 false,
                 false},
        PathCase{"NoArgumentSetupIni", {"prog/setup.ini"}, "  ", "prog/setup.ini", false, false},
        PathCase{"FolderWithSetupIniOnly",
                 {"app/setup.ini", "prog/install.exi"},
                 "@/app",
                 "app/setup.ini",
                 false,
                 false},
        PathCase{"FolderWithBoth",
                 {"app/setup.ini", "app/install.exi"},
                 "\"@/app/\"",
                 "app/install.exi",
                 false,
                 false},
        PathCase{"ScriptNamedInQuotes",
                 {"my app/x.ini"},
                 "\"@/my app/x.ini\"",
                 "my app/x.ini",
                 false,
                 false},
        PathCase{"MissingFileFallsBackToOwnFolder",
                 {"prog/setup.ini"},
                 "@/nothing.ini",
                 "prog/setup.ini",
                 false,
                 false},
        PathCase{"UninstallPathInQuotes",
                 {"my app/install1.exu"},
                 "/u:\"@/my app/install1.exu\"",
                 "my app/install1.exu",
                 true,
                 false},
        PathCase{"RepairAfterThePathIsASwitch",
                 {"a/install1.exu"},
                 "/u:\"@/a/install1.exu\" /repair",
                 "a/install1.exu",
                 true,
                 true},
        PathCase{"RepairFirstIsASwitchToo",
                 {"a/install1.exu", "prog/setup.ini"},
                 "/repair /u:@/a/install1.exu",
                 "a/install1.exu",
                 true,
                 true},
        PathCase{"RepairInsideANameIsNoSwitch",
                 {"a/x/repair/install1.exu"},
                 "/u:@/a/x/repair/install1.exu",
                 "a/x/repair/install1.exu",
                 true,
                 true},
        PathCase{"SwitchLetterCaseMatters",
                 {"a/install1.exu", "prog/setup.ini"},
                 "/U:@/a/install1.exu /REPAIR",
                 "prog/setup.ini",
                 false,
                 false},
        PathCase{"UninstallNeverSearches", {"prog/setup.ini"}, "/u:@/missing.exu", "", true, false},
        PathCase{"UninstallFileIsNotAFolder",
                 {"prog/setup.ini", "a/setup.ini"},
                 "/u:@/a",
                 "",
                 true,
                 false}),
    [](const ::testing::TestParamInfo<PathCase>& param) { return std::string(param.param.name); });

TEST_F(StartupTest, NotFoundQuestionAndNoEndsTheStart) {
    const std::string program = Program();
    ui.answers = {PromptAnswer::No};
    // With an empty command line and no script beside the program, the not-found question is asked
    // once, with No as its default.
    Load("", program);

    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text, "Installation file was not found! Gantrix 1.0 can not continue "
                                    "installation.\r\n\r\nDo you want to open uninstallation file "
                                    "manually?");
    EXPECT_EQ(ui.questions[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(ui.questions[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(ui.questions[0].defaultButton, PromptAnswer::No);
    EXPECT_EQ(ui.questions[0].caption, "Installation Wizard");
    EXPECT_EQ(state.ScriptPath, "");
    // The No answer skips the open-file dialog.
    EXPECT_TRUE(ui.openFilters.empty());
    // Nothing was loaded, so the program is not copied to the Windows folder.
    EXPECT_FALSE(std::filesystem::exists(WinDir() + "Hoist1.exe"));
}

TEST_F(StartupTest, InstalledCopyAsksAtOnceWithoutSearchingTheWindowsFolder) {
    WriteFile("prog/setup.ini", kScript);
    std::filesystem::create_directories(WinDir());
    // setup.ini is also written beside the installed copy; the test expects it to be ignored.
    WriteFile(std::filesystem::relative(WinDir() + "setup.ini", Box().Root()).string(), kScript);
    const std::string installed = WinDir() + "Hoist1.exe";
    WriteFile(std::filesystem::relative(installed, Box().Root()).string(), "program");
    ui.answers = {PromptAnswer::No};
    // The program runs from its copy in the Windows folder, so its own folder is not searched and
    // the question comes at once.
    Load("", installed);

    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(state.ScriptPath, "");
}

TEST_F(StartupTest, YesAndAChosenUninstallFileTurnTheRunIntoAnUninstall) {
    const std::string program = Program();
    const std::string exu = WriteFile("app/install1.exu", kUninstallFile);
    ui.answers = {PromptAnswer::Yes};
    // The file dialog that follows the Yes returns this path.
    ui.openAnswers = {exu};
    Load("", program);

    ASSERT_EQ(ui.openFilters.size(), 1u);
    EXPECT_EQ(ui.openFilters[0], "*.exu (Gantry Uninstallation File)|*.exu");
    EXPECT_EQ(ui.openFlags[0], 0x81804u);
    EXPECT_TRUE(state.UninstallMode);
    EXPECT_EQ(state.ScriptPath, exu);
    // Steps=0#8 from the file comes back wrapped in '#': '#0#8#'.
    EXPECT_EQ(state.StepList, "#0#8#");
    // The title is the file's Name followed by ' Uninstallation Wizard'.
    EXPECT_EQ(state.WizardTitle, "Demo Uninstallation Wizard");
    // An uninstall run leaves the Windows folder alone.
    EXPECT_FALSE(std::filesystem::exists(WinDir() + "Hoist1.exe"));
}

TEST_F(StartupTest, CancelledOrMissingChoiceEndsTheStart) {
    // Two choices after Yes, an empty path and a path to a file that does not exist, must both end
    // with no script after a single question.
    for (const std::string& choice : {std::string(), Path("nowhere.exu")}) {
        // A fresh state, log and UI for each round, so the first round's results cannot leak into
        // the second.
        RunState fresh;
        InstallLog freshLog(fresh);
        kvtest::ScriptedUi answers;
        answers.answers = {PromptAnswer::Yes};
        answers.openAnswers = {choice};
        StartupCommand command(fresh, freshLog, answers, answers, Program());
        command.LoadScript("");
        EXPECT_EQ(fresh.ScriptPath, "") << choice;
        EXPECT_EQ(answers.questions.size(), 1u) << choice;
    }
}

TEST_F(StartupTest, UninstallQuestionUsesUninstallWording) {
    const std::string program = Program();
    ui.answers = {PromptAnswer::No};
    // A /u: path that does not exist makes the question use uninstall wording and caption.
    Load("/u:" + Path("gone.exu"), program);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].caption, "Uninstallation Wizard");
    EXPECT_NE(ui.questions[0].text.find("Uninstallation file was not found!"), std::string::npos);
}

TEST_F(StartupTest, InstallationLoadsNamesStepsAndCopiesTheProgram) {
    const std::string script = WriteFile("app/setup.ini", kScript);
    const std::string program = Program();
    // A folder argument; the setup.ini inside it is found.
    Load(Path("app"), program);

    EXPECT_EQ(state.ScriptPath, script);
    EXPECT_EQ(state.AppName, "Demo");
    EXPECT_EQ(state.CompanyName, "Acme");
    // The [Step4] section with show=yes puts 4 between the 0 and 8 that the test expects at both
    // ends.
    EXPECT_EQ(state.StepList, "#0#4#8#");
    EXPECT_EQ(state.WizardTitle, "Demo Installation Wizard");
    // A plain script needs no deciphered copy.
    EXPECT_EQ(state.PlainScriptPath, "");
    const std::string installed = WinDir() + "Hoist1.exe";
    EXPECT_EQ(ReadFile(installed), "program");
    // The installed copy must keep the owner execute bit that Program set.
    struct stat st {};
    ASSERT_EQ(::stat(installed.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

TEST_F(StartupTest, EncipheredScriptIsReadFromADeletedAfterwardsCopy) {
    const std::string script =
        WriteFile("app/setup.ini", "[Gantry]\r\nName=Secret\r\nHotTerminal=yes\r\n");
    // Sets the header on the Crypt held by state, then enciphers the script in place; EncryptFile
    // is expected to return the path it wrote, here the script itself.
    state.Crypt.FileHeader("Gantry");
    ASSERT_EQ(state.Crypt.EncryptFile(script, installer::wbxCryptHandler::InstallerKey(), true, ""),
              script);
    // Kept to show at the end that the enciphered original is not rewritten.
    const std::string enciphered = ReadFile(script);

    StartupCommand command = Command(Program());
    command.LoadScript(script);
    EXPECT_EQ(state.AppName, "Secret");
    EXPECT_NE(state.PlainScriptPath, "");
    // Loading goes through the deciphered copy, so ScriptPath points at it.
    EXPECT_EQ(state.ScriptPath, state.PlainScriptPath);
    EXPECT_TRUE(std::filesystem::exists(state.PlainScriptPath));
    // Only the deciphered copy is left in the temporary folder.
    std::size_t temps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(state.IO.GetTempDir()))
        temps += entry.path().filename().string().rfind("temp_", 0) == 0 ? 1u : 0u;
    EXPECT_EQ(temps, 1u);

    // "HotTerminal" is read before the copy goes.
    EXPECT_TRUE(command.EndRun());
    // EndRun removes the deciphered copy and leaves the enciphered file byte for byte as it was.
    EXPECT_FALSE(std::filesystem::exists(state.PlainScriptPath));
    EXPECT_EQ(ReadFile(script), enciphered);
}

TEST_F(StartupTest, ScriptWithAnotherHeaderIsReadUnchanged) {
    // Starts with 'ENC10' instead of the cipher header set elsewhere, so the test expects the file
    // to be read directly, with no deciphered copy.
    const std::string script = WriteFile("app/setup.ini", "ENC10[Gantry]\r\nName=X\r\n");
    Load(script, Program());
    EXPECT_EQ(state.ScriptPath, script);
    EXPECT_EQ(state.PlainScriptPath, "");
}

TEST_F(StartupTest, EndRunWithoutHotTerminal) {
    WriteFile("app/setup.ini", kScript);
    StartupCommand command = Command(Program());
    command.LoadScript(Path("app"));
    bool closed = false;
    // Set by hand so EndRun has a background to close; CloseBackground is the hook it calls for
    // that.
    state.BackgroundShown = true;
    command.CloseBackground = [&closed] { closed = true; };
    // kScript has no HotTerminal key, so EndRun returns false.
    EXPECT_FALSE(command.EndRun());
    EXPECT_TRUE(closed);
}

// InstallSelf: which copy ends up in the Windows folder.
struct SelfCase {
    // Version text VersionReader returns for the running program.
    const char* own;
    // Version text for the copy already in the Windows folder.
    const char* installed;
    // Whether the installed copy is expected to be overwritten.
    bool replaced;
};

void PrintTo(const SelfCase& c, std::ostream* out) {
    *out << "own '" << c.own << "' installed '" << c.installed << "'";
}

class InstallSelfTest : public StartupTest, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(InstallSelfTest, KeepsTheNewerCopy) {
    const SelfCase& c = GetParam();
    const std::string program = Program();
    std::filesystem::create_directories(WinDir());
    const std::string target = WinDir() + "Hoist1.exe";
    // An old copy with different content, so a replacement shows in what the file holds.
    WriteFile(std::filesystem::relative(target, Box().Root()).string(), "old");
    StartupCommand command = Command(program);
    // Versions come from the case instead of from the files; the reader tells the two copies apart
    // by path.
    command.VersionReader = [&](const std::string& path) {
        return path == program ? std::string(c.own) : std::string(c.installed);
    };
    command.InstallSelf();
    EXPECT_EQ(ReadFile(target), c.replaced ? "program" : "old");
    // No half-made copy is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(WinDir()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

INSTANTIATE_TEST_SUITE_P(Versions, InstallSelfTest,
                         ::testing::Values(SelfCase{"1.0.1.0", "1.0.0.12", true},
                                           SelfCase{"1.0.0.12", "1.0.1.0", false},
                                           SelfCase{"2.3.4.5", "2.3.4.5", true},
                                           SelfCase{"", "", true}, SelfCase{"", "1.0", false},
                                           SelfCase{"10.0", "9.99.99.99", true}));

// When the running program is itself the copy in the Windows folder, InstallSelf leaves it as it
// is.
TEST_F(StartupTest, InstallSelfFromTheWindowsFolderDoesNothing) {
    std::filesystem::create_directories(WinDir());
    const std::string installed = WinDir() + "Hoist1.exe";
    WriteFile(std::filesystem::relative(installed, Box().Root()).string(), "installed");
    StartupCommand command = Command(installed);
    command.InstallSelf();
    EXPECT_EQ(ReadFile(installed), "installed");
}

TEST_F(StartupTest, InstallSelfThatCannotReplaceLeavesNothingBehind) {
    // A folder where the installed copy should be: the copy cannot be put in its place.
    std::filesystem::create_directories(WinDir() + "Hoist1.exe");
    StartupCommand command = Command(Program());
    command.InstallSelf(); // must neither fail nor throw
    EXPECT_TRUE(std::filesystem::is_directory(WinDir() + "Hoist1.exe"));
    // The blocking directory must be the only entry, with no partial copy beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(WinDir()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(StartupVersionTest, ParsesFourNumbers) {
    using V = StartupCommand::Version;
    EXPECT_EQ(StartupCommand::ParseVersion("1.2.3.4"), (V{1, 2, 3, 4}));
    EXPECT_EQ(StartupCommand::ParseVersion("1.0"), (V{1, 0, 0, 0}));
    EXPECT_EQ(StartupCommand::ParseVersion(""), (V{0, 0, 0, 0}));
    EXPECT_EQ(StartupCommand::ParseVersion("1.x.3"), (V{1, 0, 3, 0}));
    EXPECT_EQ(StartupCommand::ParseVersion("99999999999.1"), (V{0xFFFFFFFFu, 1, 0, 0}));
    EXPECT_LT(StartupCommand::ParseVersion("1.0.0.12"), StartupCommand::ParseVersion("1.0.1.0"));
}

// A test name from a text: letters and digits kept, every other run of characters one "_".
std::string NameFrom(const std::string& text) {
    std::string name;
    for (char c : text) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Other characters add one '_' only once the name has started and does not already end in
        // '_', so leading symbols vanish and runs collapse. Example: ' /u:/a b' gives 'u_a_b'.
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

struct SwitchCase {
    // Arguments already split, as a process receives them.
    std::vector<std::string> args;
    bool silent;
    bool hasDir;
    // Expected folder from /dir:, with its quotes removed.
    const char* dir;
    // Expected remainder after the own switches are taken out, joined with single spaces.
    const char* commandLine;
};

// Brackets show where each argument starts and ends, spaces included.
void PrintTo(const SwitchCase& c, std::ostream* out) {
    for (const std::string& arg : c.args)
        *out << "[" << arg << "]";
}

class StartupSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(StartupSwitchTest, TakesOwnSwitchesOff) {
    const SwitchCase& c = GetParam();
    const StartupSwitches s = StartupSwitches::Read(c.args);
    EXPECT_EQ(s.Silent, c.silent);
    EXPECT_EQ(s.HasDir, c.hasDir);
    EXPECT_EQ(s.Dir, c.dir);
    EXPECT_EQ(s.CommandLine, c.commandLine);
}

// Only the exact lowercase /silent and /dir: are taken out. /u: and /repair stay in the command
// line in their order. /SILENT and a path ending in /silent pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartupSwitchTest,
    ::testing::Values(SwitchCase{{}, false, false, "", ""},
                      SwitchCase{{"/silent"}, true, false, "", ""},
                      SwitchCase{{"/u:/a b/install1.exu", "/silent", "/repair"},
                                 true,
                                 false,
                                 "",
                                 "/u:/a b/install1.exu /repair"},
                      SwitchCase{{"/dir:\"/opt/my app\"", "/silent", "/x/setup.ini"},
                                 true,
                                 true,
                                 "/opt/my app",
                                 "/x/setup.ini"},
                      SwitchCase{{"/SILENT", "/x"}, false, false, "", "/SILENT /x"},
                      SwitchCase{{"/x/silent"}, false, false, "", "/x/silent"}),
    [](const ::testing::TestParamInfo<SwitchCase>& p) {
        std::string words;
        for (const std::string& arg : p.param.args)
            words += " " + arg;
        // The index prefix keeps names unique and valid even for an empty args list, which gives
        // '0_'; case 1 becomes '1_silent'.
        return std::to_string(p.index) + "_" + NameFrom(words);
    });

} // namespace
