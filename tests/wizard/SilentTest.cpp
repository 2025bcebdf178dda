// The unattended mode end to end: the built Hoist1 with "/silent" installs the sample
// applications into the sandbox, "/silent /u:" takes them away again, "/silent /repair
// /u:" brings back deleted shortcuts, and the exit status tells how it went.
#include "Sandbox.h"
#include "common/wbxIOHandler.h"
#include "installer/startup/SilentRun.h"
#include "platform/RegistryStore.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kvtest::RunCommand;
using kvtest::ShellQuote;

namespace {

// The Hoist1 built in the build tree, run as a separate process by every test.
const std::string kHoist1 = KV_BINARY_DIR "/installer/wizard/Hoist1";

// Everything the sandbox holds, as text: files with their bytes, folders, links.
std::map<std::string, std::string> Snapshot(const std::string& root,
                                            const std::vector<std::string>& skipped) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    // The error_code form stops the walk at the first error instead of throwing.
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Entries are keyed by the path relative to root, so two snapshots of the same root
        // compare key by key.
        const std::string relative = fs::relative(it->path(), root).string();
        bool skip = false;
        // A path is skipped when it begins with any listed prefix. A skipped folder also has its
        // recursion turned off, so nothing inside it is read.
        for (const std::string& prefix : skipped)
            skip = skip || relative.rfind(prefix, 0) == 0;
        if (skip) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        // The link test comes before the folder test, so a link to a folder is recorded by its
        // target rather than as a folder.
        if (it->is_symlink())
            entries[relative] = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[relative] = "folder";
        else
            entries[relative] = kvtest::Sandbox::ReadFile(it->path().string());
    }
    return entries;
}

// Every key and value of every hive, as text.
void DumpKey(platform::RegistryStore& store, platform::Hive hive, const std::string& key,
             std::map<std::string, std::string>& out) {
    // The top key is "" and its prefix ends in a backslash. The recursion builds subkey paths
    // without a leading backslash.
    const std::string prefix = platform::RegistryStore::HiveName(hive) + "\\" + key;
    out[prefix] = "key";
    for (const platform::RegValue& value : store.Values(hive, key))
        out[prefix + " : " + value.name] =
            std::to_string(static_cast<unsigned>(value.type)) + " " + value.data;
    for (const std::string& sub : store.SubKeys(hive, key))
        DumpKey(store, hive, key.empty() ? sub : key + "\\" + sub, out);
}

std::map<std::string, std::string> Registry() {
    std::map<std::string, std::string> out;
    platform::RegistryStore& store = platform::RegistryStore::ForUser();
    // Only these three hives are compared.
    for (platform::Hive hive :
         {platform::Hive::ClassesRoot, platform::Hive::CurrentUser, platform::Hive::LocalMachine})
        DumpKey(store, hive, "", out);
    return out;
}

// Entries only in after are marked "+", entries whose value differs "~", and entries only in
// before "-". Each group comes out in map key order.
template <typename Map> std::vector<std::string> Differences(const Map& before, const Map& after) {
    std::vector<std::string> out;
    for (const auto& [name, value] : after) {
        const auto old = before.find(name);
        if (old == before.end())
            out.push_back("+ " + name);
        else if (old->second != value)
            out.push_back("~ " + name);
    }
    for (const auto& [name, value] : before)
        if (after.find(name) == after.end())
            out.push_back("- " + name);
    return out;
}

// What an uninstall leaves in the registry on purpose: the shared count that went down
// to 0 (a count stays as a 0 value) and the system keys the run had to create.
bool KeptByDesign(const std::string& line) {
    // Only added lines can match. A line is kept when it is one of these keys, a subkey, or a
    // value of it, unless it contains "Uninstall\\". So the Uninstall key itself may stay, but an
    // application's entry under it counts as a leftover.
    static const std::vector<std::string> kept = {
        "+ HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
        "+ HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};
    for (const std::string& prefix : kept)
        if (line == prefix || line.rfind(prefix + "\\", 0) == 0 ||
            line.rfind(prefix + " : ", 0) == 0)
            return line.find("Uninstall\\") == std::string::npos;
    return false;
}

class SilentTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        // The store exists (seeded) before anything is compared with it.
        ASSERT_TRUE(platform::RegistryStore::ForUser().Usable());
    }

    // Runs Hoist1 with the arguments (already quoted); stdout and the exit status.
    kvtest::CommandResult Hoist1(const std::string& arguments) {
        // stderr goes into a sandbox file that Errors reads afterwards.
        return RunCommand(ShellQuote(kHoist1) + " " + arguments + " 2>" +
                          ShellQuote(Path("stderr.txt")));
    }
    std::string Errors() { return ReadFile(Path("stderr.txt")); }

    // The Notekeeper sample in both shapes, from the examples.
    std::string MakeSamples() {
        const std::string out = Path("samples");
        // The script's own output is discarded; only its exit status is checked.
        const auto made =
            RunCommand("bash " + ShellQuote(KV_SOURCE_DIR "/scripts/make-examples.sh") + " " +
                       ShellQuote(out) + " >/dev/null 2>&1");
        EXPECT_EQ(made.status, 0);
        return out;
    }

    std::string AppDir() { return wbxIOHandler().GetSpecialPath(0x10000) + "Notekeeper/"; }
    // Returns the first .exu in the folder, or an empty string when there is none or the folder
    // can't be read.
    std::string FindUninstallFile(const std::string& folder) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".exu")
                return entry.path().string();
        return {};
    }
    // These are prefixes relative to the sandbox root, as Snapshot compares them.
    std::vector<std::string> Skipped() {
        // The registry is compared key by key; caches are rebuilt by their tools.
        const std::string db =
            fs::relative(platform::RegistryStore::UserDatabasePath(), Box().Root()).string();
        // The platform's lock file of the association mirror stays, empty, like the store.
        const std::string lock = (fs::path(db).parent_path() / "association-mirror.lock").string();
        return {db, lock, "home/.cache", "stderr.txt", "samples"};
    }
};

TEST_F(SilentTest, InstallsEachSampleAndUninstallsWithoutTrace) {
    const std::string samples = MakeSamples();
    // A third shape keeps its uninstall file enciphered.
    fs::copy(samples + "/notekeeper", samples + "/notekeeper-enc");
    std::string script = ReadFile(samples + "/notekeeper-enc/setup.ini");
    const auto encrypt = script.find("Encrypt=no");
    ASSERT_NE(encrypt, std::string::npos);
    script.replace(encrypt, 10, "Encrypt=yes");
    WriteFile("samples/notekeeper-enc/setup.ini", script);

    // Every shape installs into the same application folder, so the before snapshots are taken
    // anew for each one, after the previous shape was removed.
    for (const char* shape : {"notekeeper", "notekeeper-cab", "notekeeper-enc"}) {
        SCOPED_TRACE(shape);
        const auto filesBefore = Snapshot(Box().Root(), Skipped());
        const auto registryBefore = Registry();

        const auto installed = Hoist1("/silent " + ShellQuote(samples + "/" + shape));
        ASSERT_EQ(installed.status, installer::SilentRun::kSucceeded) << installed.out << Errors();
        EXPECT_NE(installed.out.find("Notekeeper Installation Summary"), std::string::npos);
        // The double space is part of the message and is matched as it is.
        EXPECT_NE(installed.out.find("Installation was  completed successfully."),
                  std::string::npos)
            << installed.out;
        // The Typical type: program, shared settings, read-me, licence.
        EXPECT_TRUE(fs::exists(AppDir() + "bin/notekeeper"));
        EXPECT_TRUE(fs::exists(AppDir() + "notekeeper.conf"));
        EXPECT_TRUE(fs::exists(AppDir() + "readme.txt"));
        EXPECT_TRUE(fs::exists(wbxIOHandler().GetWinDir() + "Hoist1.exe"));
        const std::string exu = FindUninstallFile(AppDir());
        ASSERT_NE(exu, "");
        // Only the enciphered shape's uninstall file does not begin with "Gantry" in plain text.
        EXPECT_EQ(ReadFile(exu).rfind("Gantry", 0) == 0, std::string(shape) == "notekeeper-enc");
        EXPECT_NE(Registry(), registryBefore);

        // The loose shape is removed by naming its uninstall file; the cabinet shape by
        // the command the uninstall list holds, which starts the copy in the Windows folder.
        kvtest::CommandResult removed;
        if (std::string(shape) == "notekeeper") {
            removed = Hoist1("/silent /u:" + ShellQuote(exu));
        } else {
            const auto command = platform::RegistryStore::ForUser().GetValue(
                platform::Hive::LocalMachine,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Notekeeper",
                "UninstallString");
            ASSERT_TRUE(command.has_value());
            // The command may be quoted, so both the bare and the quoted form of the Windows
            // folder are accepted at its start.
            EXPECT_EQ(command->data.rfind(wbxIOHandler().GetWinDir(), 0) == 0 ||
                          command->data.rfind("\"" + wbxIOHandler().GetWinDir(), 0) == 0,
                      true)
                << command->data;
            // The stored command gets /silent appended and runs through the shell as written.
            removed = RunCommand(command->data + " /silent 2>" + ShellQuote(Path("stderr.txt")));
        }
        ASSERT_EQ(removed.status, installer::SilentRun::kSucceeded) << removed.out << Errors();
        EXPECT_NE(removed.out.find("Uninstallation was  completed successfully."),
                  std::string::npos)
            << removed.out;

        std::vector<std::string> changed =
            Differences(filesBefore, Snapshot(Box().Root(), Skipped()));
        // The copy of Hoist1 in the Windows folder stays after the uninstall.
        const std::string copy =
            fs::relative(wbxIOHandler().GetWinDir() + "Hoist1.exe", Box().Root()).string();
        std::erase_if(changed, [&](const std::string& line) {
            // The filter drops the copy's own line and any line whose path, after its
            // two-character mark, is a prefix of the copy's path. That covers the folders created
            // to hold it.
            return line == "+ " + copy || fs::path(copy).string().rfind(line.substr(2), 0) == 0;
        });
        EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
        std::vector<std::string> keys = Differences(registryBefore, Registry());
        // The SharedDLLs count for the shared settings file must remain as a value of 0, as
        // KeptByDesign allows.
        std::erase_if(keys, KeptByDesign);
        const auto count = platform::RegistryStore::ForUser().GetValue(
            platform::Hive::LocalMachine,
            "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
            AppDir() + "notekeeper.conf");
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(count->AsDword(), 0u);
        EXPECT_TRUE(keys.empty()) << ::testing::PrintToString(keys);
    }
}

TEST_F(SilentTest, DirSwitchChoosesTheFolder) {
    const std::string samples = MakeSamples();
    const std::string target = Path("my apps/Note keeper");
    // The /dir: folder contains spaces, and /silent comes after the script here.
    const auto installed = Hoist1("/dir:" + ShellQuote(target) + " " +
                                  ShellQuote(samples + "/notekeeper") + " /silent");
    ASSERT_EQ(installed.status, installer::SilentRun::kSucceeded) << installed.out << Errors();
    EXPECT_TRUE(fs::exists(target + "/bin/notekeeper"));
    // The default folder is never created when /dir: is given.
    EXPECT_FALSE(fs::exists(AppDir()));
    EXPECT_NE(FindUninstallFile(target), "");
}

TEST_F(SilentTest, RepairBringsBackShortcutsAndDeletesNothing) {
    const std::string samples = MakeSamples();
    ASSERT_EQ(Hoist1("/silent " + ShellQuote(samples + "/notekeeper")).status,
              installer::SilentRun::kSucceeded)
        << Errors();
    const std::string exu = FindUninstallFile(AppDir());
    ASSERT_NE(exu, "");

    // The shortcuts the run made: every desktop entry under the sandbox.
    std::vector<std::string> shortcuts;
    // Desktop entries under mime folders and under the samples are left out, since the repair does
    // not make them.
    for (const auto& entry : fs::recursive_directory_iterator(Box().Root()))
        if (entry.path().extension() == ".desktop" &&
            entry.path().string().find("/mime/") == std::string::npos &&
            entry.path().string().find("/samples/") == std::string::npos &&
            // The copy of the uninstall shortcut in the application folder is a copied
            // file, not a shortcut the repair makes.
            entry.path().string().rfind(AppDir(), 0) != 0)
            shortcuts.push_back(entry.path().string());
    ASSERT_FALSE(shortcuts.empty());
    // All of them are deleted, so each one found afterwards was made by the repair.
    for (const std::string& shortcut : shortcuts)
        fs::remove(shortcut);

    const auto repaired = Hoist1("/silent /repair /u:" + ShellQuote(exu));
    ASSERT_EQ(repaired.status, installer::SilentRun::kSucceeded) << repaired.out << Errors();
    EXPECT_NE(repaired.out.find("Creating icon"), std::string::npos) << repaired.out;
    for (const std::string& shortcut : shortcuts)
        EXPECT_TRUE(fs::exists(shortcut)) << shortcut;
    // The repair keeps the uninstall file and the installed program.
    EXPECT_TRUE(fs::exists(exu));
    EXPECT_TRUE(fs::exists(AppDir() + "bin/notekeeper"));
}

TEST_F(SilentTest, NoScriptEndsWithItsOwnStatusAndNoWindow) {
    // No display at all: the unattended mode must not need one.
    const auto result =
        RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + ShellQuote(kHoist1) +
                   " /silent " + ShellQuote(Path("nothing-here.ini")) + " 2>" +
                   ShellQuote(Path("stderr.txt")));
    EXPECT_EQ(result.status, installer::SilentRun::kNoScript);
    // Nothing reaches stdout. The message and the "[No]" answer go to stderr.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(Errors().find("Installation file was not found!"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("[No]"), std::string::npos) << Errors();

    // A missing uninstall file ends with the same status as a missing script.
    const auto uninstall = Hoist1("/silent /u:" + ShellQuote(Path("gone.exu")));
    EXPECT_EQ(uninstall.status, installer::SilentRun::kNoScript);
}

TEST_F(SilentTest, FailedInstallationIsRolledBack) {
    WriteFile("app/here.txt", "here");
    // file2 has no source beside the script, so copying it fails after file1 was installed.
    const std::string script = WriteFile(
        "app/setup.ini", "[Gantry]\r\nName=Broken\r\n[Step4]\r\nset=" + Path("dest") +
                             "\r\ndefault=\\$appname$\r\n"
                             "[type1]\r\nset=1\r\n[component1]\r\nset=1,2\r\nlevel=hard\r\n"
                             "[file1]\r\nname=here.txt\r\npath=$appdir$\r\nsource=$installdir$\r\n"
                             "[file2]\r\nname=missing.txt\r\npath=$appdir$\r\n"
                             "source=$installdir$\r\n");
    const auto result = Hoist1("/silent " + ShellQuote(script));
    EXPECT_EQ(result.status, installer::SilentRun::kRunFailed) << result.out << Errors();
    EXPECT_NE(Errors().find("Rollback"), std::string::npos) << Errors();
    // The "[Yes]" answer goes to stderr together with the rollback.
    EXPECT_NE(Errors().find("[Yes]"), std::string::npos) << Errors();
    // Nothing of it stays: neither the file, nor the uninstall file, nor the folder.
    EXPECT_FALSE(fs::exists(Path("dest/Broken")));
    EXPECT_NE(result.out.find("not completed successfully"), std::string::npos) << result.out;
}

TEST_F(SilentTest, PagesThatCannotTakeTheirPresetsStopBeforeTheRun) {
    WriteFile("app/here.txt", "here");
    WriteFile("blocker", "a file where a folder should be");
    const std::string files = "[type1]\r\nset=1\r\n[component1]\r\nset=1\r\n"
                              "[file1]\r\nname=here.txt\r\npath=$appdir$\r\n"
                              "source=$installdir$\r\n";
    struct Case {
        const char* name;
        std::string script;
        std::string switches;
        const char* message;
    } cases[] = {
        {"required name", "[Gantry]\r\nName=Named\r\n[Step3]\r\nshow=yes\r\nlevel=hard\r\n",
         "/dir:" + ShellQuote(Path("dest")), "Please fill in the 'First Name' field."},
        {"folder under a file", "[Gantry]\r\nName=Blocked\r\n",
         "/dir:" + ShellQuote(Path("blocker/app")), "can not be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = WriteFile("app/setup.ini", c.script + files);
        const auto result = Hoist1("/silent " + c.switches + " " + ShellQuote(script));
        // A refused page stops before the run: a status of its own, nothing on stdout, and no dest
        // folder.
        EXPECT_EQ(result.status, installer::SilentRun::kPageRefused) << result.out << Errors();
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(Path("dest")));
    }
}

} // namespace
