// The unattended mode among what was there before it: the user's files at the targets,
// an uninstall file that cannot be written (a full disk), a script or uninstall file
// that is a pipe or a device. Runs the built Hoist1 with "/silent".
#include "Sandbox.h"
#include "installer/startup/SilentRun.h"
#include "platform/RegistryStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using kvtest::RunCommand;
using kvtest::ShellQuote;

namespace {

const std::string kHoist1 = KV_BINARY_DIR "/installer/wizard/Hoist1";

class SilentSurroundingsTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        // The store exists (seeded) before a run that may not grow files starts.
        ASSERT_TRUE(platform::RegistryStore::ForUser().Usable());
    }

    // Runs Hoist1 with the arguments (already quoted), after the shell commands in
    // prelude; stdout and the exit status.
    kvtest::CommandResult Hoist1(const std::string& arguments, const std::string& prelude = "") {
        return RunCommand(prelude + ShellQuote(kHoist1) + " " + arguments + " 2>" +
                          ShellQuote(Path("stderr.txt")));
    }
    std::string Errors() { return ReadFile(Path("stderr.txt")); }

    // A script installing each name of files (lying beside it) into dest/App.
    std::string Script(const std::vector<std::string>& files) {
        std::string text = "[Gantry]\r\nName=App\r\n[Step4]\r\nset=" + Path("dest") +
                           "\r\ndefault=\\$appname$\r\n[type1]\r\nset=1\r\n[component1]\r\nset=";
        for (std::size_t i = 1; i <= files.size(); ++i)
            text += (i > 1 ? "," : "") + std::to_string(i);
        text += "\r\nlevel=hard\r\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            WriteFile("app/" + files[i], "installed " + files[i]);
            text += "[file" + std::to_string(i + 1) + "]\r\nname=" + files[i] +
                    "\r\npath=$appdir$\r\nsource=$installdir$\r\n";
        }
        return WriteFile("app/setup.ini", text);
    }

    std::string FindUninstallFile() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Path("dest/App"), error))
            if (entry.path().extension() == ".exu")
                return entry.path().string();
        return {};
    }
};

TEST_F(SilentSurroundingsTest, TheUsersFilesAreKeptAndStayAfterTheUninstall) {
    const std::string script = Script({"notes.txt", "prog.bin"});
    WriteFile("dest/App/notes.txt", "the user's notes");

    const auto installed = Hoist1("/silent " + ShellQuote(script));
    EXPECT_EQ(installed.status, installer::SilentRun::kSucceeded) << installed.out << Errors();
    EXPECT_EQ(ReadFile(Path("dest/App/notes.txt")), "the user's notes");
    EXPECT_EQ(ReadFile(Path("dest/App/prog.bin")), "installed prog.bin");
    EXPECT_NE(installed.out.find("The existing file was kept: " + Path("dest/App/notes.txt")),
              std::string::npos)
        << installed.out;
    EXPECT_NE(Errors().find("File already exist in:"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("[No]"), std::string::npos) << Errors();

    const std::string uninstallFile = FindUninstallFile();
    ASSERT_FALSE(uninstallFile.empty());
    const auto removed = Hoist1("/silent /u:" + ShellQuote(uninstallFile));
    EXPECT_EQ(removed.status, installer::SilentRun::kSucceeded) << removed.out << Errors();
    EXPECT_FALSE(fs::exists(Path("dest/App/prog.bin")));
    EXPECT_EQ(ReadFile(Path("dest/App/notes.txt")), "the user's notes");
}

TEST_F(SilentSurroundingsTest, AnUninstallFileThatCannotBeWrittenFailsAndIsRolledBack) {
    std::vector<std::string> files;
    for (int i = 10; i < 70; ++i)
        files.push_back("file" + std::to_string(i) + ".txt");
    const std::string script = Script(files);
    // A full disk, as far as the installer can tell: no file it writes may grow past
    // 2 048 bytes (four blocks of 512), and a write past that fails instead of ending the
    // process. The installed files are far smaller; the uninstall file reaches the limit
    // after a few dozen lines.
    const auto result = Hoist1("/silent " + ShellQuote(script), "trap '' XFSZ; ulimit -f 4; ");
    EXPECT_EQ(result.status, installer::SilentRun::kRunFailed) << result.out << Errors();
    EXPECT_NE(result.out.find("Installation was not completed successfully."), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Can not write the uninstall file"), std::string::npos) << result.out;
    EXPECT_NE(Errors().find("Rollback"), std::string::npos) << Errors();
    // Rolled back whole: also the file whose line was cut short, and every one after it.
    for (const std::string& name : files)
        EXPECT_FALSE(fs::exists(Path("dest/App/" + name))) << name;
    EXPECT_FALSE(fs::exists(Path("dest/App")));
}

TEST_F(SilentSurroundingsTest, AScriptOrUninstallFileThatIsAPipeOrDeviceIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(Path("pipe.ini").c_str(), 0600), 0);
    fs::create_directories(Path("media"));
    ASSERT_EQ(::mkfifo(Path("media/setup.ini").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string arguments;
    } cases[] = {
        {"a pipe named as the script", ShellQuote(Path("pipe.ini"))},
        {"a pipe as the folder's setup.ini", ShellQuote(Path("media"))},
        {"a pipe as the uninstall file", "/u:" + ShellQuote(Path("pipe.ini"))},
        {"a device as the script", "/dev/null"},
        {"a device as the uninstall file", "/u:/dev/zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The deadline only keeps a blocked start from holding the tests up; a refused
        // file ends the run at once with its own status.
        const auto result = Hoist1("/silent " + c.arguments, "exec timeout 120 ");
        EXPECT_EQ(result.status, installer::SilentRun::kNoScript) << result.out << Errors();
        EXPECT_NE(Errors().find("file was not found!"), std::string::npos) << Errors();
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
