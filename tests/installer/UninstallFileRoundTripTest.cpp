// Uninstall files stored by earlier versions (fixtures/*.exu, with "@ROOT@" for the folder
// the installation ran in and "@DATE@" for its date): installing the same sample again
// writes the same file byte for byte, and walking a stored one undoes what it records:
// files, folders, shortcuts, shares, registrations, fonts and registry entries, while keys
// and values that were there before ("// EXISTED: ") stay.
//
// KV_WRITE_FIXTURES=1 rewrites the fixtures from the current code: only with a version
// known to write the format as it has always been written.
#include "Sandbox.h"
#include "installer/run/InstallLogLine.h"
#include "platform/RegistryStore.h"
#include "tests/installer/support/PrivateFonts.h"
#include "tests/installer/support/SampleApp.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using installer::LogKind;
using installer::LogLine;
using kvtest::SampleApp;
using platform::Hive;
using platform::RegistryStore;

namespace {

const char* const kSharedKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char* const kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample App";
const std::string kFixtures = KV_SOURCE_DIR "/tests/installer/fixtures/";
const std::string kRegisterLibrary =
    KV_BINARY_DIR "/tests/installer/testlibs/libkvtest_register.so";

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One stored installation: which sample, how it was installed.
struct Stored {
    const char* file; // below fixtures/
    bool everything;  // share, register, font, shortcuts everywhere, entries that existed
    SampleApp::Layout layout;
};

void PrintTo(const Stored& stored, std::ostream* out) {
    *out << stored.file;
}

const Stored kStored[] = {
    {"everything.exu", true, SampleApp::Layout::Cabinet},
    {"plain.exu", false, SampleApp::Layout::Loose},
};

class UninstallFileRoundTripTest : public kvtest::SandboxTest,
                                   public ::testing::WithParamInterface<Stored> {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        fonts.emplace(Path("fonts"));
        ::setenv("KVTEST_MARKER", Path("marker.txt").c_str(), 1);
        app = Path("apps/Sample App") + "/";
    }
    void TearDown() override {
        fonts.reset();
        ::unsetenv("KVTEST_MARKER");
        kvtest::SandboxTest::TearDown();
    }

    // Installs the sample of the stored file into apps/ and returns its uninstall file.
    std::string Install(const Stored& stored) {
        SampleApp sample;
        if (!stored.everything) {
            sample.files[2].props.clear();
            sample.withRegistry = false;
        } else {
            sample.makeLink = true;
            EXPECT_TRUE(sample.AddFont());
            sample.files.push_back(
                {"server.so", ReadFile(kRegisterLibrary), "$appdir$lib", "register", "", ""});
            // Entries that were there before the installation.
            RegistryStore& reg = RegistryStore::ForUser();
            EXPECT_TRUE(reg.CreateKey(Hive::CurrentUser, SampleApp::kAppKey));
            EXPECT_TRUE(reg.SetString(Hive::CurrentUser, SampleApp::kAppKey, "InstallDir", "x"));
        }
        const std::string script = sample.Write(Path("media"), stored.layout);
        EXPECT_FALSE(script.empty()) << sample.error;
        kvtest::RunRig rig;
        SampleApp::LoadInstall(rig.state, script);
        rig.fields.Destination = Path("apps/Sample App");
        rig.fields.GroupName = "Sample App";
        rig.fields.DesktopIcon = stored.everything;
        kvtest::SelectWithPages(rig);
        rig.run.start_process();
        EXPECT_TRUE(rig.state.RunSucceeded) << rig.log.Report();
        return app + "install1.exu";
    }

    // The file as stored: the sandbox's folder and the date by their placeholders.
    std::string Stripped(const std::string& bytes) {
        static const std::regex date("DATE [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} GENERATED");
        return std::regex_replace(Replace(bytes, Box().Root(), "@ROOT@"), date,
                                  "DATE @DATE@ GENERATED");
    }
    std::string Placed(const std::string& stored) {
        return Replace(Replace(stored, "@ROOT@", Box().Root()), "@DATE@", "2026-01-01 10:00:00");
    }

    std::vector<std::string> OperandsOf(const std::string& text, LogKind kind) const {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            const LogLine line = LogLine::Parse(text.substr(start, end - start));
            if (line.Kind == kind)
                out.push_back(line.Operand);
            start = end == std::string::npos ? text.size() : end + 2;
        }
        return out;
    }

    std::optional<kvtest::PrivateFonts> fonts;
    std::string app;
};

TEST_P(UninstallFileRoundTripTest, AnInstallationWritesTheStoredFileByteForByte) {
    const Stored& stored = GetParam();
    const std::string written = Stripped(ReadFile(Install(stored)));
    if (std::getenv("KV_WRITE_FIXTURES") != nullptr)
        std::ofstream(kFixtures + stored.file, std::ios::binary) << written;
    EXPECT_EQ(written, ReadFile(kFixtures + stored.file));
}

TEST_P(UninstallFileRoundTripTest, WalkingTheStoredFileUndoesWhatItRecords) {
    const Stored& stored = GetParam();
    const std::string uninstallFile = Install(stored);
    const std::string text = Placed(ReadFile(kFixtures + stored.file));
    ASSERT_FALSE(text.empty());
    std::ofstream(uninstallFile, std::ios::binary | std::ios::trunc) << text;
    const std::vector<std::string> copies = OperandsOf(text, LogKind::Copy);
    for (const std::string& path : copies)
        ASSERT_TRUE(Exists(path)) << path;
    ::unlink(Path("marker.txt").c_str());

    kvtest::RunRig rig;
    SampleApp::LoadUninstall(rig.state, uninstallFile, false);
    rig.run.start_process();
    ASSERT_TRUE(rig.state.RunSucceeded) << rig.log.Report();

    for (const std::string& path : copies)
        EXPECT_FALSE(Exists(path)) << path;
    // Every folder made for the application goes; a menu folder may hold another entry.
    for (const std::string& folder : OperandsOf(text, LogKind::MakeDir)) {
        if (folder.rfind(Path("apps"), 0) == 0) {
            EXPECT_FALSE(Exists(folder)) << folder;
        }
    }
    EXPECT_FALSE(Exists(Path("apps")));
    EXPECT_FALSE(Exists(Path("home/.local/share/applications/Sample App")));
    RegistryStore& reg = RegistryStore::ForUser();
    EXPECT_FALSE(reg.KeyExists(Hive::LocalMachine, kUninstallKey));
    for (const std::string& path : OperandsOf(text, LogKind::Share)) {
        const auto count = reg.GetValue(Hive::LocalMachine, kSharedKey, path);
        EXPECT_TRUE(!count || count->AsDword() == 0) << path;
    }
    if (!stored.everything)
        return;
    // Unregistered: the library's entry point ran once more, the other way.
    EXPECT_EQ(ReadFile(Path("marker.txt")), "unregister\n");
    EXPECT_EQ(OperandsOf(text, LogKind::Register).size(), 1u);
    EXPECT_EQ(OperandsOf(text, LogKind::Font).size(), 1u);
    EXPECT_FALSE(reg.KeyExists(Hive::ClassesRoot, SampleApp::kTypeExtension));
    EXPECT_FALSE(reg.KeyExists(Hive::ClassesRoot, SampleApp::kTypeName));
    // What was there before the installation stays; the key it made below is gone.
    EXPECT_TRUE(reg.KeyExists(Hive::CurrentUser, SampleApp::kAppKey));
    EXPECT_TRUE(reg.GetValue(Hive::CurrentUser, SampleApp::kAppKey, "InstallDir").has_value());
    EXPECT_NE(text.find("// EXISTED: KEY=HKEY_CURRENT_USER^"), std::string::npos);
    EXPECT_NE(text.find("// EXISTED: VALUE=HKEY_CURRENT_USER^"), std::string::npos);
}

std::string StoredName(const ::testing::TestParamInfo<Stored>& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Stored, UninstallFileRoundTripTest, ::testing::ValuesIn(kStored),
                         StoredName);

} // namespace
