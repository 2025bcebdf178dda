// Gantrix as a user drives it: Hoist1 as its own process in a real X server, every page
// by keyboard; afterwards the files, the registry store (through reg) and the shortcuts.
#include "EndToEndTest.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kvtest;

namespace {

const char* const kUninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Notekeeper";
const char* const kSharedKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The wizard's caption: the run's wording, and the step on the pages before the run.
std::string Caption(const std::string& action, int step = 0, int steps = 0) {
    std::string caption = "Notekeeper " + action + " Wizard";
    if (step > 0)
        caption += " - Step " + std::to_string(step) + " of " + std::to_string(steps);
    return caption;
}
std::string InstallPage(int step) {
    return Caption("Installation", step, 8);
}

class Hoist1FlowsTest : public EndToEndTest {
protected:
    // The Notekeeper sample in both shapes: "notekeeper" (loose) and "notekeeper-cab".
    std::string Sample(const std::string& shape) {
        const std::string out = Path("samples");
        if (!fs::exists(out + "/" + shape)) {
            const CommandResult made =
                Run("bash " + ShellQuote(KV_SOURCE_DIR "/scripts/make-examples.sh") + " " +
                    ShellQuote(out) + " >/dev/null 2>&1");
            EXPECT_EQ(made.status, 0);
        }
        return out + "/" + shape;
    }

    std::string Home() { return Path("home"); }
    std::string DataHome() { return Home() + "/.local/share"; }
    // Where the sample goes by default.
    std::string AppDir() { return DataHome() + "/keepvault/Program Files/Notekeeper/"; }

    void InstallSilently() {
        const CommandResult installed =
            Run(ShellQuote(Hoist1Program()) + " /silent " + ShellQuote(Sample("notekeeper")));
        ASSERT_EQ(installed.status, 0) << installed.out;
        ASSERT_TRUE(fs::exists(AppDir() + "install1.exu"));
    }

    // The desktop entries the installation makes: three in its menu group, one on the
    // desktop.
    std::vector<std::string> Shortcuts() {
        const std::string group = DataHome() + "/applications/Notekeeper/";
        return {group + "Notekeeper.desktop", group + "Notekeeper Read-me.desktop",
                group + "Uninstall Notekeeper.desktop", Home() + "/Desktop/Notekeeper.desktop"};
    }

    // Every file and folder of the sandbox with a digest of its bytes, but for what the test and
    // the desktop keep there (the X server's logs, the samples, caches, the registry's own files)
    // and the installer's copy of itself in the Windows folder, which stays for later uninstalls.
    std::map<std::string, std::string> Files() {
        const std::vector<std::string> skipped = {
            "x",
            "run",
            "samples",
            "home/.cache",
            "home/.local/share/keepvault/registry.sqlite3",
            "home/.local/share/keepvault/association-mirror.lock",
            "home/.local/share/keepvault/Windows",
        };
        std::map<std::string, std::string> entries;
        const std::string root = Box().Root();
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string relative = fs::relative(it->path(), root).string();
            bool skip = false;
            for (const std::string& prefix : skipped)
                skip = skip || relative == prefix || relative.rfind(prefix + "/", 0) == 0 ||
                       relative.rfind(prefix + "-", 0) == 0;
            if (skip) {
                if (it->is_directory())
                    it.disable_recursion_pending();
                continue;
            }
            entries[relative] =
                it->is_directory()
                    ? "folder"
                    : std::to_string(std::hash<std::string>()(ReadFile(it->path().string())));
        }
        return entries;
    }

    // What differs between two pictures of the files: "+ added", "- removed", "~ changed".
    static std::vector<std::string> Changes(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
        std::vector<std::string> changes;
        for (const auto& [path, content] : after) {
            const auto old = before.find(path);
            if (old == before.end())
                changes.push_back("+ " + path);
            else if (old->second != content)
                changes.push_back("~ " + path);
        }
        for (const auto& [path, content] : before)
            if (after.find(path) == after.end())
                changes.push_back("- " + path);
        return changes;
    }

    // The whole registry store as reg shows it.
    std::string Registry() {
        std::string all;
        for (const char* hive : {"HKLM", "HKCU", "HKCR"})
            all += Run(ShellQuote(RegProgram()) + " query " + hive + " /s").out;
        return all;
    }

    // Waits until the program waits for the user again (a run has ended, a button's
    // animation is over), then presses keys in the window that has the focus.
    void PressWhenIdle(ChildProcess& program, const std::string& keys) {
        ASSERT_TRUE(program.WaitInputIdle(Patience())) << "the program stays busy";
        User().Key(keys);
    }

    // Next through the pages of the installation up to the Ready page, as a user does
    // with the keyboard: Enter moves on, the licence is accepted with its mnemonic, a name
    // is typed, the new folder is confirmed.
    void WalkToReady(ChildProcess& hoist1) {
        const pid_t pid = hoist1.Pid();
        const std::string wizard = User().WaitWindow(InstallPage(1), pid);
        ASSERT_FALSE(wizard.empty()) << "no welcome page";
        ASSERT_TRUE(User().WaitFocusedWindow(wizard));
        PressWhenIdle(hoist1, "Return");

        ASSERT_FALSE(User().WaitWindow(InstallPage(2), pid).empty()) << "no licence page";
        PressWhenIdle(hoist1, "alt+i"); // "&I accept the terms of License Agreement."
        PressWhenIdle(hoist1, "Return");

        ASSERT_FALSE(User().WaitWindow(InstallPage(3), pid).empty()) << "no read-me page";
        PressWhenIdle(hoist1, "Return");

        ASSERT_FALSE(User().WaitWindow(InstallPage(4), pid).empty()) << "no information page";
        PressWhenIdle(hoist1, "alt+m"); // "Na&me:"
        User().Type("Nina Example");
        PressWhenIdle(hoist1, "Return");

        ASSERT_FALSE(User().WaitWindow(InstallPage(5), pid).empty()) << "no directory page";
        PressWhenIdle(hoist1, "Return");
        // The folder does not exist yet: the wizard asks before it makes it.
        const std::string question = User().WaitAnotherWindow(Caption("Installation"), pid, {wizard});
        ASSERT_FALSE(question.empty()) << "no question about the new folder";
        ASSERT_TRUE(User().WaitFocusedWindow(question));
        PressWhenIdle(hoist1, "alt+y");
        ASSERT_TRUE(User().WaitGone(Caption("Installation"), pid));

        ASSERT_FALSE(User().WaitWindow(InstallPage(6), pid).empty()) << "no components page";
        ASSERT_TRUE(User().WaitFocusedWindow(wizard));
        PressWhenIdle(hoist1, "Return");

        ASSERT_FALSE(User().WaitWindow(InstallPage(7), pid).empty()) << "no icon group page";
        PressWhenIdle(hoist1, "Return");

        ASSERT_FALSE(User().WaitWindow(InstallPage(8), pid).empty()) << "no ready page";
        ASSERT_TRUE(hoist1.WaitInputIdle(Patience()));
    }
};

struct Shape {
    const char* name;
    const char* folder;
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.folder;
}

class Hoist1InstallTest : public Hoist1FlowsTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(Hoist1InstallTest, InstallsThroughEveryPageAndCloseEndsTheProgram) {
    const std::string sample = Sample(GetParam().folder);
    ChildProcess& hoist1 = Start(Hoist1Program(), {sample});
    ASSERT_NO_FATAL_FAILURE(WalkToReady(hoist1));
    User().Key("Return"); // Next on the Ready page starts the installation

    // The result page once the run is over: the background and the wizard, no other
    // window left open (a "please wait" window holds the wizard disabled).
    ASSERT_TRUE(hoist1.WaitInputIdle(Patience())) << "the run does not end";
    std::vector<std::string> open = User().VisibleTitles(hoist1.Pid());
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::string>{"Gantry", Caption("Installation")}));
    // Its Close ends the program.
    PressWhenIdle(hoist1, "alt+c");
    EXPECT_EQ(hoist1.WaitExit(Patience()), 0) << "the wizard did not close";

    const std::string files = KV_SOURCE_DIR "/examples/notekeeper/files/";
    EXPECT_EQ(ReadFile(AppDir() + "bin/notekeeper"), ReadFile(files + "bin/notekeeper"));
    EXPECT_EQ(ReadFile(AppDir() + "notekeeper.conf"), ReadFile(files + "notekeeper.conf"));
    EXPECT_EQ(ReadFile(AppDir() + "readme.txt"), ReadFile(files + "readme.txt"));
    EXPECT_EQ(ReadFile(AppDir() + "license.txt"), ReadFile(files + "license.txt"));
    EXPECT_EQ(ReadFile(Home() + "/Documents/welcome.nkp"), ReadFile(files + "welcome.nkp"));
    EXPECT_TRUE(fs::exists(DataHome() + "/fonts/NotekeeperSans.ttf"));
    EXPECT_TRUE(fs::exists(AppDir() + "install1.exu"));
    for (const std::string& shortcut : Shortcuts())
        EXPECT_TRUE(fs::exists(shortcut)) << shortcut;

    EXPECT_EQ(RegistryValue(kUninstallKey, "DisplayName"), "Notekeeper");
    const std::string command = RegistryValue(kUninstallKey, "UninstallString");
    EXPECT_EQ(command,
              DataHome() + "/keepvault/Windows/Hoist1.exe /u:\"" + AppDir() + "install1.exu\"");
    // The shared settings file is counted.
    EXPECT_EQ(RegistryValue(kSharedKey, AppDir() + "notekeeper.conf"), "0x1");

    // Nothing of the run is left in the temporary folder (the cabinet's copy and its
    // extracted files).
    EXPECT_TRUE(fs::is_empty(Path("tmp"))) << "left in the temporary folder";
}

INSTANTIATE_TEST_SUITE_P(Shapes, Hoist1InstallTest,
                         ::testing::Values(Shape{"LooseFiles", "notekeeper"},
                                           Shape{"Cabinet", "notekeeper-cab"}),
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                             return std::string(shape.param.name);
                         });

TEST_F(Hoist1FlowsTest, UninstallsThroughTheRegisteredCommand) {
    Registry(); // reading the store makes it, as the installer's start does
    const auto before = Files();
    ASSERT_NO_FATAL_FAILURE(InstallSilently());

    // The command of the uninstall list, started as the desktop starts it: by the shell.
    const std::string command = RegistryValue(kUninstallKey, "UninstallString");
    ASSERT_NE(command, "<none>");
    ChildProcess& hoist1 = Start("/bin/sh", {"-c", "exec " + command});
    const pid_t pid = hoist1.Pid();
    const std::string wizard = User().WaitWindow(Caption("Uninstallation", 1, 1), pid);
    ASSERT_FALSE(wizard.empty()) << "no uninstall wizard";
    ASSERT_TRUE(User().WaitFocusedWindow(wizard));

    // The repair option and its mnemonic: the wording follows at once, and back.
    PressWhenIdle(hoist1, "alt+r");
    EXPECT_FALSE(User().WaitWindow(Caption("Repairation", 1, 1), pid).empty());
    PressWhenIdle(hoist1, "alt+r");
    EXPECT_FALSE(User().WaitWindow(Caption("Uninstallation", 1, 1), pid).empty());

    PressWhenIdle(hoist1, "Return");
    PressWhenIdle(hoist1, "alt+c");
    EXPECT_EQ(hoist1.WaitExit(Patience()), 0) << "the wizard did not close";

    EXPECT_FALSE(fs::exists(AppDir()));
    EXPECT_FALSE(fs::exists(Home() + "/Documents/welcome.nkp"));
    for (const std::string& shortcut : Shortcuts())
        EXPECT_FALSE(fs::exists(shortcut)) << shortcut;
    EXPECT_EQ(RegistryValue(kUninstallKey, "UninstallString"), "<none>");
    EXPECT_EQ(RegistryValue(kUninstallKey, "DisplayName"), "<none>");
    EXPECT_EQ(RegistryValue(kSharedKey, AppDir() + "notekeeper.conf"), "0x0");
    // Not a trace of it in the files.
    EXPECT_EQ(Changes(before, Files()), std::vector<std::string>{});
}

TEST_F(Hoist1FlowsTest, RepairSwitchThenEnterRepairsAndDeletesNothing) {
    ASSERT_NO_FATAL_FAILURE(InstallSilently());
    for (const std::string& shortcut : Shortcuts())
        fs::remove(shortcut);
    const auto before = Files();

    // `Hoist1 /u:"…/install1.exu" /repair` as a shell passes it on.
    ChildProcess& hoist1 = Start(Hoist1Program(), {"/u:" + AppDir() + "install1.exu", "/repair"});
    const pid_t pid = hoist1.Pid();
    std::string welcome;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string end = " Wizard - Step 1 of 1";
        for (const WindowInfo& window : User().VisibleWindows(pid))
            if (window.title.size() > end.size() &&
                window.title.compare(window.title.size() - end.size(), end.size(), end) == 0)
                welcome = window.title;
        return !welcome.empty();
    })) << "no welcome page";
    // What was asked for is what the page says: a repair.
    EXPECT_EQ(welcome, Caption("Repairation", 1, 1));

    PressWhenIdle(hoist1, "Return");
    PressWhenIdle(hoist1, "alt+c");
    EXPECT_EQ(hoist1.WaitExit(Patience()), 0) << "the wizard did not close";

    for (const std::string& shortcut : Shortcuts())
        EXPECT_TRUE(fs::exists(shortcut)) << shortcut;
    // Everything else is as it was.
    auto after = Files();
    for (const std::string& shortcut : Shortcuts())
        after.erase(fs::relative(shortcut, Box().Root()).string());
    EXPECT_EQ(Changes(before, after), std::vector<std::string>{});
    EXPECT_NE(RegistryValue(kUninstallKey, "UninstallString"), "<none>");
}

TEST_F(Hoist1FlowsTest, CancelDuringTheRunRollsEverythingBack) {
    const std::string sample = Sample("notekeeper");
    // The registry store first: reading it makes it, as the installer's start does.
    const std::string registryBefore = Registry();
    const auto filesBefore = Files();

    ChildProcess& hoist1 = Start(Hoist1Program(), {sample});
    ASSERT_NO_FATAL_FAILURE(WalkToReady(hoist1));
    const std::string wizard = User().FindWindow(InstallPage(8), hoist1.Pid());
    // The sample installs in a blink: Enter starts the run and Esc, typed ahead while the
    // program is held, reaches it at its first look at the user's input.
    hoist1.Pause();
    User().Key("Return Escape");
    hoist1.Resume();

    // "…was not complete. Are you sure you want to exit…": Yes.
    const std::string sure = User().WaitAnotherWindow(Caption("Installation"), hoist1.Pid(), {wizard});
    ASSERT_FALSE(sure.empty()) << "Esc did not ask to stop";
    ASSERT_TRUE(User().WaitFocusedWindow(sure));
    PressWhenIdle(hoist1, "alt+y");
    // "…can not complete… Do you want to Rollback…": Yes.
    const std::string rollback =
        User().WaitAnotherWindow(Caption("Installation"), hoist1.Pid(), {wizard, sure});
    ASSERT_FALSE(rollback.empty()) << "no rollback question";
    ASSERT_TRUE(User().WaitFocusedWindow(rollback));
    PressWhenIdle(hoist1, "alt+y");

    PressWhenIdle(hoist1, "alt+c");
    EXPECT_EQ(hoist1.WaitExit(Patience()), 0) << "the wizard did not close";
    EXPECT_EQ(Changes(filesBefore, Files()), std::vector<std::string>{});
    EXPECT_EQ(Registry(), registryBefore);
}

} // namespace
