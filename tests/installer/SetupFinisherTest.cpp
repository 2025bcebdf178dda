// Finishing an installation: shortcuts of the icon group (sub-groups, sub-folders, missing
// targets, the uninstall shortcut and its copy), the desktop shortcut, the run and read-me
// boxes, the uninstall registration, file types, keys and values with their level words,
// each with its exact log and report lines.
#include "installer/run/SetupFinisher.h"
#include "installer/log/InstallLog.h"
#include "installer/run/CabinetSource.h"
#include "installer/run/FileInstaller.h"
#include "platform/RegistryStore.h"
#include "platform/ShortcutFile.h"
#include "tests/installer/support/ScriptedUi.h"

#include "Sandbox.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using installer::LogKind;
using platform::Hive;
using platform::RegistryStore;
using platform::ShortcutFile;

namespace {

// MakeLink=yes turns on the extra uninstall shortcut in the application folder. step7's set holds
// the desktop shortcut title, then file numbers 1 and 2 for the run and read-me boxes.
const char* const kScript = "[Gantry]\n"
                            "Name=Demo\n"
                            "MakeLink=yes\n"
                            "[step7]\n"
                            "set=My Desktop $app$,1,2\n";

class SetupFinisherTest : public kvtest::SandboxTest {
protected:
    // Each test starts with an application folder holding an executable demo and a readable
    // readme, registered as file records 1 and 2, and a newly opened log. The opener is replaced
    // so run and read-me requests are recorded instead of launched.
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        UseScript(kScript);
        state.AppName = "Demo";
        state.AppDir = Path("app") + "/";
        demo = WriteFile("app/demo", "#!/bin/sh\n");
        ::chmod(demo.c_str(), 0755);
        readme = WriteFile("app/docs/readme.txt", "read me\n");
        ::chmod(readme.c_str(), 0644);
        state.FileList.Add("demo", "$appdir$", "", 2, "", "", "");
        state.FileList.Add("readme.txt", "$appdir$\\docs", "", 2, "", "", "");
        state.LogPath = Path("app/install1.exu");
        log.OpenLog(true, false);
        // Records the requested path and reports success.
        finisher.Opener = [this](const std::string& path) {
            opened.push_back(path);
            return true;
        };
    }
    void UseScript(const std::string& text) { state.ScriptPath = WriteFile("setup.ini", text); }
    // The lines written so far.
    std::vector<std::string> LogLines() {
        // Reopening with both flags false closes the log for writing, which the last test relies
        // on, before the lines are read back from state.LogPath.
        log.OpenLog(false, false);
        std::vector<std::string> lines;
        log.ReadLines(state.LogPath, lines);
        return lines;
    }
    std::string Apps() const { return Path("home/.local/share/applications"); }
    std::string WinDir() const { return Path("home/.local/share/keepvault/Windows/"); }
    // The stored UninstallString: the uninstaller under WinDir, then /u: and the quoted log path.
    std::string UninstallCommand() const {
        return WinDir() + "Hoist1.exe /u:\"" + state.LogPath + "\"";
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    static std::string Text(Hive hive, const std::string& key, const std::string& name) {
        const auto value = RegistryStore::ForUser().GetValue(hive, key, name);
        return value ? value->data : std::string("(none)");
    }

    installer::RunState state;
    installer::InstallLog log{state};
    kvtest::ScriptedUi ui;
    installer::WizardFields fields;
    installer::RunMarks marks;
    // Members are built in declaration order. log needs state, context bundles the earlier
    // members, and sources, files and finisher take context, so reordering them would build from
    // uninitialised members.
    installer::ActionContext context{state, log, ui, fields, marks};
    installer::CabinetSource sources{context};
    installer::FileInstaller files{context, sources};
    installer::SetupFinisher finisher{context};
    std::vector<std::string> opened;
    std::string demo;
    std::string readme;
};

// "Tools\\Sub" becomes nested folders, each logged as MAKEDIR. The missing target produces no file
// and no log line. "Help" is created inside the group. "$uninstalling$" becomes the uninstaller
// command, copied first into the application folder because MakeLink is yes. The uninstall
// registration comes last.
TEST_F(SetupFinisherTest, GroupIconsWithSubGroupSubFolderMissingTargetAndUninstaller) {
    fields.GroupName = "Tools\\Sub";
    state.IconList.Add("Demo App", "demo", "");
    state.IconList.Add("Missing", "nothere.exe", "");
    state.IconList.Add("Docs", "docs\\readme.txt", "Help");
    state.IconList.Add("Uninstall Demo", "$uninstalling$", "");
    ASSERT_TRUE(finisher.finish_setup());

    const std::string group = Apps() + "/Tools/Sub";
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "MAKEDIR: " + Apps(),
                  "MAKEDIR: " + Apps() + "/Tools",
                  "MAKEDIR: " + group,
                  "COPY: " + group + "/Demo App.desktop",
                  "ICON: Tools\\Sub^Demo App^" + demo + "^^",
                  "MAKEDIR: " + group + "/Help",
                  "COPY: " + group + "/Help/Docs.desktop",
                  "ICON: Tools\\Sub^Docs^" + readme + "^Help^",
                  "COPY: " + Path("app/Uninstall Demo.desktop"),
                  "COPY: " + group + "/Uninstall Demo.desktop",
                  "ICON: Tools\\Sub^Uninstall Demo^" + UninstallCommand() + "^",
                  "REGENTRY: KEY=HKEY_LOCAL_MACHINE^SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                  "Uninstall^Demo",
              }));
    EXPECT_FALSE(Exists(group + "/Missing.desktop"));

    const auto app = ShortcutFile::Read(group + "/Demo App.desktop");
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->Name, "Demo App");
    // A program runs directly, with its own folder as the working folder.
    EXPECT_EQ(app->ExecArgv, std::vector<std::string>{demo});
    EXPECT_EQ(app->Path, Path("app"));
    // A document opens with the desktop's opener.
    EXPECT_EQ(ShortcutFile::Read(group + "/Help/Docs.desktop")->ExecArgv,
              (std::vector<std::string>{"xdg-open", readme}));
    const auto uninstall = ShortcutFile::Read(Path("app/Uninstall Demo.desktop"));
    ASSERT_TRUE(uninstall.has_value());
    // The command is split into the program and a single argument, and the quotes around the log
    // path are dropped.
    EXPECT_EQ(uninstall->ExecArgv,
              (std::vector<std::string>{WinDir() + "Hoist1.exe", "/u:" + state.LogPath}));

    // In the report, the Help directory block follows the Docs icon block, the reverse of the
    // log's order.
    const std::string& report = log.Report();
    EXPECT_NE(report.find("Creating icon:\r\n" + group +
                          "/Help/Docs.desktop\r\n\r\n"
                          "Creating directory:\r\n" +
                          group +
                          "/Help\r\n\r\n"
                          "Creating icon:\r\n" +
                          group +
                          "/Uninstall Demo.desktop\r\n\r\n"
                          "Registry entry:\r\nAdding uninstallation options...\r\n\r\n"
                          "Registry entry:\r\nRegistring file type...\r\n\r\n"),
              std::string::npos)
        << report;
    const std::vector<std::string> titles = ui.StatusTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Adding Icon Demo App to Programs menu..."),
              titles.end());
}

TEST_F(SetupFinisherTest, UninstallCopyOnlyWithMakeLink) {
    // With MakeLink=no, only the group shortcut is made.
    UseScript("[Gantry]\nName=Demo\nMakeLink=no\n");
    state.IconList.Add("Uninstall Demo", "$uninstalling$", "");
    ASSERT_TRUE(finisher.finish_setup());
    EXPECT_FALSE(Exists(Path("app/Uninstall Demo.desktop")));
    // No group typed: the application's name.
    EXPECT_TRUE(Exists(Apps() + "/Demo/Uninstall Demo.desktop"));
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "COPY: " + Path("app/Uninstall Demo.desktop")),
              lines.end());
}

struct Boxes {
    bool desktop;
    bool run;
    bool readme;
};

class SetupFinisherBoxesTest : public SetupFinisherTest,
                               public ::testing::WithParamInterface<Boxes> {};

// Each parameter sets the three finish-page boxes. Only the desktop box controls the desktop
// shortcut and its two log lines, and only the run and read-me boxes reach the opener.
TEST_P(SetupFinisherBoxesTest, DesktopRunAndReadmeBoxes) {
    const Boxes c = GetParam();
    fields.DesktopIcon = c.desktop;
    fields.RunAfter = c.run;
    fields.ReadmeAfter = c.readme;
    state.IconList.Add("Demo App", "demo", "");
    ASSERT_TRUE(finisher.finish_setup());
    // Titled by the finish page's first field, at the desktop folder.
    const std::string desktop = Path("home/Desktop/My Desktop Demo.desktop");
    EXPECT_EQ(Exists(desktop), c.desktop);
    const std::vector<std::string> lines = LogLines();
    // Unlike group icons, the desktop ICON line carries the location folder as its last field.
    const std::string iconLine =
        "ICON: Demo^My Desktop Demo^" + demo + "^^" + Path("home/Desktop") + "/";
    EXPECT_EQ(std::find(lines.begin(), lines.end(), iconLine) != lines.end(), c.desktop);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "COPY: " + desktop) != lines.end(), c.desktop);
    // Files 1 and 2 of the script, through the opener, never launched here.
    std::vector<std::string> expected;
    if (c.run)
        expected.push_back(demo);
    if (c.readme)
        expected.push_back(readme);
    EXPECT_EQ(opened, expected);
}

// The name generator joins the names of the set flags and uses "None" when no flag is set, since
// googletest rejects empty names.
INSTANTIATE_TEST_SUITE_P(Cases, SetupFinisherBoxesTest,
                         ::testing::Values(Boxes{false, false, false}, Boxes{true, true, true},
                                           Boxes{false, false, true}, Boxes{true, false, false}),
                         [](const ::testing::TestParamInfo<Boxes>& p) {
                             std::string name = std::string(p.param.desktop ? "Desktop" : "") +
                                                (p.param.run ? "Run" : "") +
                                                (p.param.readme ? "Readme" : "");
                             return name.empty() ? std::string("None") : name;
                         });

TEST_F(SetupFinisherTest, AddIconAtALocationAndWhenTheFileCannotBeWritten) {
    // Arguments: group, title, target, sub-folder, location and a final flag. A location puts the
    // shortcut there instead of in the Programs menu folder.
    ASSERT_TRUE(finisher.add_icon("G", "Here", demo, "", Path("somewhere"), false));
    EXPECT_TRUE(Exists(Path("somewhere/Here.desktop")));
    EXPECT_EQ(ui.StatusTitles().front(), "Adding Icon Here...");
    // A file stands where the folder should be: nothing written, nothing logged, still true.
    WriteFile("blocked", "x");
    // The call still reports true when the shortcut cannot be written, and the log below shows
    // nothing was added for it.
    EXPECT_TRUE(finisher.add_icon("G", "Nope", demo, "", Path("blocked"), false));
    // Names of the script cannot leave the Programs menu folder.
    EXPECT_TRUE(finisher.add_icon("..\\..\\..", "a/b", demo, "..", "", false));
    EXPECT_TRUE(Exists(Apps() + "/a-b.desktop"));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "MAKEDIR: " + Path("somewhere"),
                              "COPY: " + Path("somewhere/Here.desktop"),
                              "MAKEDIR: " + Apps(),
                              "COPY: " + Apps() + "/a-b.desktop",
                          }));
}

// Type entries are level^extension^class^description^icon^command. Key and value entries are
// grouped by their number suffix. Entries with no level word or with soft, hard or check are
// applied, while none and disable skip the entry. Macros are expanded in names, keys and data.
TEST_F(SetupFinisherTest, RegistryEntriesFollowTheirLevelWords) {
    const std::string viewer = demo;
    UseScript(std::string(kScript) +
              "[registry]\n"
              "type1=soft^.dmo^Demo.Doc^Demo $app$ document^" +
              viewer + ",0^\"" + viewer +
              "\" \"%1\"\n"
              "type2=hard^.dm2^Demo.Two^Two^^" +
              viewer +
              "\n"
              "type3=none^.dm3^Demo.Three^Three^^" +
              viewer +
              "\n"
              "key_name1=$app$ Settings\n"
              "key_key1=\\Software\\Orvane\n"
              "key_root1=HKEY_CURRENT_USER\n"
              "key_name2=Hard\n"
              "key_key2=Software\\Orvane\n"
              "key_root2=hkey_current_user\n"
              "key_level2=hard\n"
              "key_name3=Skipped\n"
              "key_key3=Software\\Orvane\n"
              "key_root3=HKEY_CURRENT_USER\n"
              "key_level3=none\n"
              "val_data1=$appdir$data\n"
              "val_name1=Data\n"
              "val_key1=Software\\$app$\n"
              "val_root1=HKCU\n"
              "val_data2=quiet\n"
              "val_name2=Quiet\n"
              "val_key2=Software\\Demo\n"
              "val_root2=HKEY_CURRENT_USER\n"
              "val_level2=check\n"
              "val_data3=never\n"
              "val_name3=Never\n"
              "val_key3=Software\\Demo\n"
              "val_root3=HKEY_CURRENT_USER\n"
              "val_level3=disable\n");
    ASSERT_TRUE(finisher.finish_setup());

    EXPECT_EQ(Text(Hive::ClassesRoot, ".dmo", ""), "Demo.Doc");
    EXPECT_EQ(Text(Hive::ClassesRoot, "Demo.Doc", ""), "Demo Demo document");
    EXPECT_EQ(Text(Hive::ClassesRoot, "Demo.Doc\\Shell\\Open\\command", ""),
              "\"" + viewer + "\" \"%1\"");
    EXPECT_EQ(Text(Hive::ClassesRoot, ".dm2", ""), "Demo.Two");
    // The type whose level is none is never written.
    EXPECT_FALSE(RegistryStore::ForUser().KeyExists(Hive::ClassesRoot, ".dm3"));
    EXPECT_TRUE(Exists(Apps() + "/kv-demo.doc.desktop")); // mirrored to the desktop

    EXPECT_TRUE(
        RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Software\\Orvane\\Demo Settings"));
    EXPECT_TRUE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Software\\Orvane\\Hard"));
    EXPECT_FALSE(
        RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "Software\\Orvane\\Skipped"));
    // "HKCU" is no root name: HKEY_LOCAL_MACHINE.
    EXPECT_EQ(Text(Hive::LocalMachine, "Software\\Demo", "Data"), Path("app") + "/data");
    EXPECT_EQ(Text(Hive::CurrentUser, "Software\\Demo", "Quiet"), "quiet");
    EXPECT_EQ(Text(Hive::CurrentUser, "Software\\Demo", "Never"), "(none)");

    const std::string uninstallKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";
    EXPECT_EQ(Text(Hive::LocalMachine, uninstallKey, "UninstallString"), UninstallCommand());
    EXPECT_EQ(Text(Hive::LocalMachine, uninstallKey, "DisplayName"), "Demo");

    // Only the uninstall key, the soft type and the key and value without a level word are logged.
    // The hard type, the hard key and the check-level value are written but not logged.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "REGENTRY: KEY=HKEY_LOCAL_MACHINE^SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                  "Uninstall^Demo",
                  "REGENTRY: TYPE=.dmo,Demo.Doc",
                  "REGENTRY: KEY=HKEY_CURRENT_USER^\\Software\\Orvane^Demo Settings",
                  "REGENTRY: VALUE=HKCU^Software\\Demo^Data",
              }));
    // The report has a key and a value block for each numbered entry, skipped entries included.
    // There are four file-type blocks for three types.
    const std::string entry = "Registry entry:\r\n";
    EXPECT_EQ(log.Report(), entry + "Adding uninstallation options...\r\n\r\n" + entry +
                                "Registring file type...\r\n\r\n" + entry +
                                "Registring file type...\r\n\r\n" + entry +
                                "Registring file type...\r\n\r\n" + entry +
                                "Registring file type...\r\n\r\n" + entry +
                                "Adding registry key entries...\r\n\r\n" + entry +
                                "Adding registry key entries...\r\n\r\n" + entry +
                                "Adding registry key entries...\r\n\r\n" + entry +
                                "Adding registry value entries...\r\n\r\n" + entry +
                                "Adding registry value entries...\r\n\r\n" + entry +
                                "Adding registry value entries...\r\n\r\n");
}

// The uninstall key is not written in an uninstall run, nor once the log file has been deleted.
TEST_F(SetupFinisherTest, NoUninstallRegistrationInAnUninstallRunOrWithoutTheFile) {
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";
    state.UninstallMode = true;
    ASSERT_TRUE(finisher.finish_setup());
    EXPECT_FALSE(RegistryStore::ForUser().KeyExists(Hive::LocalMachine, key));
    state.UninstallMode = false;
    LogLines(); // closes the log
    ::unlink(state.LogPath.c_str());
    ASSERT_TRUE(finisher.finish_setup());
    EXPECT_FALSE(RegistryStore::ForUser().KeyExists(Hive::LocalMachine, key));
}

} // namespace
