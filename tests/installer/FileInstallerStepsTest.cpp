// The pieces of copy_files: the block copy, make_dirs, and the sharing, registration and
// font steps with their log lines, failures and order.
#include "FileInstallerFixture.h"
#include "installer/run/FileBlockCopy.h"
#include "platform/RegistryStore.h"
#include "tests/installer/support/PrivateFonts.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using installer::FileBlockCopy;
using installer::FileInstaller;
using kvtest::FileInstallerFixture;

namespace {

// Path of a small shared library built with the tests under KV_BINARY_DIR, named
// libkvtest_<name>.so.
std::string TestLibrary(const std::string& name) {
    return std::string(KV_BINARY_DIR) + "/tests/installer/testlibs/libkvtest_" + name + ".so";
}

// Produces lowercase letters whose sequence shifts by one after every 26 bytes, so a copy that is
// off by a few bytes shows as a mismatch. Byte 1 is 'h' (7 % 26), and byte 26 is 'b' ((182 + 1) %
// 26 = 1).
std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return text;
}

// Names in folder, to see that no work file is left behind.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

class FileInstallerStepsTest : public FileInstallerFixture {
protected:
    // Each test gets a private font folder, and KVTEST_MARKER points at marker.txt in the sandbox,
    // which the registration test reads back.
    void SetUp() override {
        FileInstallerFixture::SetUp();
        fonts.emplace(Path("fonts"));
        ::setenv("KVTEST_MARKER", Path("marker.txt").c_str(), 1);
    }
    // Releases the fonts and the variable before the base class tears down the sandbox.
    void TearDown() override {
        fonts.reset();
        ::unsetenv("KVTEST_MARKER");
        FileInstallerFixture::TearDown();
    }
    std::optional<kvtest::PrivateFonts> fonts;

    // A file beside the script copied from a file on disk.
    void AddCopyOf(const std::string& original, const std::string& name, const std::string& props) {
        // Stops the test and prints the path when the system file or the built library cannot be
        // read, instead of copying nothing.
        ASSERT_EQ(::access(original.c_str(), R_OK), 0) << original;
        AddFile(name, ReadFile(original), "$appdir$", props);
    }
};

TEST_F(FileInstallerStepsTest, BlockCopyFollowsStartsLengthsAndBlocks) {
    const std::string data = Pattern(23);
    const std::string source = WriteFile("src.bin", data);
    struct Case {
        std::int64_t start;
        std::int64_t length;
        std::int64_t block;
        std::string expected;
    } cases[] = {
        {-1, 23, 4, data},               // 4 blocks of 4, then 7
        {-1, 24, 4, data},               // asks past the end: stops there
        {-1, -1, 4, data},               // to the end
        {-1, 16, 8, data.substr(0, 16)}, // exactly two blocks
        {-1, 5, 8, data.substr(0, 5)},   // less than one block
        {3, 10, 4, data.substr(3, 10)},  // from inside the source
        {3, -1, 1, data.substr(3)},      // one-byte blocks
        {30, 5, 4, ""},                  // starts beyond the end
        {-1, 23, 0, data},               // no block size: the usual one
        {-1, 23, 1 << 20, data},
    };
    for (const Case& c : cases) {
        // The target is prefilled with 40 bytes, more than any result, so leftover Zs show if the
        // copy does not cut the target to its new length.
        const std::string target = WriteFile("app/out.bin", std::string(40, 'Z'));
        EXPECT_TRUE(FileBlockCopy::Copy(source, target, c.start, c.length, -1, c.block))
            << c.start << " " << c.length << " " << c.block;
        // The target ends exactly with the copied data.
        EXPECT_EQ(ReadFile(target), c.expected) << c.start << " " << c.length << " " << c.block;
    }
    // Nothing to copy still makes an empty target.
    const std::string fresh = Path("app/fresh.bin");
    // A length of 0 copies nothing, yet the target is still created.
    EXPECT_TRUE(FileBlockCopy::Copy(source, fresh, -1, 0, -1, 4));
    EXPECT_TRUE(Exists(fresh));
    EXPECT_EQ(ReadFile(fresh), "");
    // A target start keeps what the target had before it.
    const std::string into = WriteFile("app/into.bin", "0123456789");
    // Target start 4 keeps "0123", writes three source bytes there and drops the rest of the old
    // target.
    EXPECT_TRUE(FileBlockCopy::Copy(source, into, 0, 3, 4, 4));
    EXPECT_EQ(ReadFile(into), "0123" + data.substr(0, 3));
    EXPECT_EQ(Names(Path("app")).size(), 4u); // out.bin, fresh.bin, into.bin, install1.exu
}

TEST_F(FileInstallerStepsTest, TwoMegabytesInTwoBlocksAndModes) {
    // 2 MiB read in 1 MiB blocks: exactly two full reads and no partial tail.
    const std::string data = Pattern(2 * 1048576);
    const std::string source = WriteFile("big.bin", data);
    ::chmod(source.c_str(), 0755);
    const std::string target = Path("app/big.bin");
    ASSERT_TRUE(FileBlockCopy::Copy(source, target, -1, 2 * 1048576, -1, 1048576));
    EXPECT_EQ(ReadFile(target), data);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u); // a program stays runnable

    // A replaced target keeps its own permissions.
    const std::string kept = WriteFile("app/kept.txt", "old");
    ::chmod(kept.c_str(), 0640);
    ASSERT_TRUE(FileBlockCopy::Copy(source, kept, -1, 5, -1, 1048576));
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileInstallerStepsTest, FailedCopyLeavesTheExistingTargetWhole) {
    const std::string target = WriteFile("app/keep.txt", "precious contents");
    // Opens, then fails on the first read: a copy that breaks off midway.
    EXPECT_FALSE(FileBlockCopy::Copy("/proc/self/mem", target, -1, 100, -1, 16));
    // A missing source, a folder as source and a folder as target each fail as well.
    EXPECT_FALSE(FileBlockCopy::Copy(Path("missing"), target, -1, -1, -1, 16));
    ::mkdir(Path("folder").c_str(), 0755);
    EXPECT_FALSE(FileBlockCopy::Copy(Path("folder"), target, -1, -1, -1, 16));
    EXPECT_FALSE(FileBlockCopy::Copy(target, Path("folder"), -1, -1, -1, 16));
    EXPECT_EQ(ReadFile(target), "precious contents");
    // No work file is left behind.
    std::vector<std::string> names = Names(Path("app"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"install1.exu", "keep.txt"}));
}

TEST_F(FileInstallerStepsTest, MakeDirsLogsEveryFolderItMakes) {
    ::mkdir(Path("app/have").c_str(), 0755);
    // $appdir$ expands to the app folder and backslashes become separators. Because have already
    // exists, only have/new and have/new/newer are made and logged.
    ASSERT_TRUE(installer.make_dirs("$appdir$\\have\\new\\newer"));
    ASSERT_TRUE(installer.make_dirs(Path("app/have/new/newer"))); // nothing more to make
    const std::string have = Path("app/have");
    EXPECT_EQ(ActionLines(), (std::vector<std::string>{"MAKEDIR: " + have + "/new",
                                                       "MAKEDIR: " + have + "/new/newer"}));
    // One status per folder made, titled "Creating...".
    EXPECT_EQ(ui.statuses.size(), 2u);
    EXPECT_EQ(ui.statuses[0].text, "Folder " + have + "/new");
    EXPECT_EQ(ui.statuses[0].title, "Creating...");
    EXPECT_NE(log.Report().find("Creating directory:\r\n" + have + "/new/newer\r\n"),
              std::string::npos);

    WriteFile("file", "x");
    // A path that runs through a regular file cannot be made, so make_dirs returns false.
    EXPECT_FALSE(installer.make_dirs(Path("file/sub")));
}

TEST_F(FileInstallerStepsTest, SubStepsInTheirOrderWithTheirLines) {
    // Props choose the extra step after each COPY: register loads the library, font installs the
    // face, and shared records a use count.
    AddCopyOf(TestLibrary("register"), "reg.so", "register");
    AddCopyOf(TestLibrary("noentry"), "plain.so", "register");
    AddCopyOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "face.ttf", "font");
    AddFile("shared.txt", "text", "$appdir$", "shared");

    // copy_files walks the selection in order and logs each file's COPY line followed by its extra
    // step before moving on to the next file.
    ASSERT_TRUE(installer.copy_files());
    const std::string app = Path("app") + "/";
    EXPECT_EQ(ActionLines(), (std::vector<std::string>{
                                 "COPY: " + app + "reg.so", "REGISTER: " + app + "reg.so",
                                 "COPY: " + app + "plain.so", // no entry point: still registered
                                 "REGISTER: " + app + "plain.so", "COPY: " + app + "face.ttf",
                                 "FONT: " + app + "face.ttf", "COPY: " + app + "shared.txt",
                                 "SHARE: " + app + "shared.txt", // "shared" holds "share"
                             }));
    // Only reg.so writes the marker, and it writes it once.
    EXPECT_EQ(ReadFile(Path("marker.txt")), "register\n");
    // The share step stores a use count under the installed path; a first install gives 1.
    const auto count = platform::RegistryStore::ForUser().GetValue(
        platform::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
        app + "shared.txt");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->AsDword(), 1u);

    std::vector<std::string> titles;
    // Copying statuses are dropped, so that only the extra steps remain, in their order.
    for (const auto& s : ui.statuses)
        if (s.title != "Copying...")
            titles.push_back(s.title + " " + s.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"Registring... " + app + "reg.so",
                                                "Registring... " + app + "plain.so",
                                                "Installing Font... " + app + "face.ttf",
                                                "Sharing... " + app + "shared.txt"}));
    const std::string& report = log.Report();
    for (const std::string& entry :
         {"Registring file:\r\n" + app + "reg.so", "Installing font:\r\n" + app + "face.ttf",
          "Sharing file:\r\n" + app + "shared.txt"})
        EXPECT_NE(report.find(entry), std::string::npos) << entry;
}

TEST_F(FileInstallerStepsTest, RefusedSubStepsStopTheRun) {
    struct Case {
        const char* props;
        std::vector<std::string> lines; // after the COPY line
    } cases[] = {
        // Shared first, then the library that cannot be loaded stops the run.
        {"share register", {"SHARE: ", "ERROR: "}},
        {"font", {"ERROR: "}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty selection and a reopened log, so lines from earlier cases
        // do not count.
        state.SelectedFiles = installer::Files();
        log.OpenLog(true, false);
        AddFile("text.bin", "not a library, not a font", "$appdir$", c.props);
        // The refused step makes copy_files return false after the COPY line.
        EXPECT_FALSE(installer.copy_files()) << c.props;
        std::vector<std::string> kinds;
        for (const std::string& line : ActionLines())
            kinds.push_back(line.substr(0, line.find(' ') + 1));
        std::vector<std::string> expected{"COPY: "};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(kinds, expected) << c.props;
    }
}

} // namespace
