// The Debian package `cpack -G DEB` makes of this build: its control fields, the
// dependencies dpkg-shlibdeps found, the same files as `cmake --install` below /usr, and
// maintainer scripts that refresh the desktop's caches without ever failing.
#include "InstalledTree.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using kvtest::CommandResult;
using kvtest::Env;
using kvtest::RunCommand;
using kvtest::ShellQuote;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class PackageTest : public kvtest::SandboxTest {
protected:
    // Packs the build into the sandbox (the staging folder lands there too); the path
    // of the package. The component is named for the same reason as in InstallInto.
    std::string Pack() {
        const std::string projects =
            std::string(KV_BINARY_DIR ";keepvault;") + kvtest::kInstallComponent + ";/";
        const CommandResult packed =
            RunCommand("cd " + ShellQuote(Path("")) + " && " + ShellQuote(KV_CPACK_COMMAND) +
                       " -G DEB --config " + ShellQuote(KV_BINARY_DIR "/CPackConfig.cmake") +
                       " -D CPACK_INSTALL_CMAKE_PROJECTS=" + ShellQuote(projects) + " -B " +
                       ShellQuote(Path("pkg")) + " 2>&1");
        EXPECT_EQ(packed.status, 0) << packed.out;
        for (const auto& entry : fs::directory_iterator(Path("pkg")))
            if (entry.path().extension() == ".deb")
                return entry.path().string();
        ADD_FAILURE() << "no package made: " << packed.out;
        return {};
    }
    static std::string Field(const std::string& deb, const std::string& name) {
        return Trimmed(RunCommand("dpkg-deb -f " + ShellQuote(deb) + " " + name).out);
    }
    // The files (not folders) in the package, as "/usr/...".
    static std::set<std::string> Files(const std::string& deb) {
        std::set<std::string> files;
        std::istringstream lines(RunCommand("dpkg-deb -c " + ShellQuote(deb)).out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == 'd')
                continue;
            const auto at = line.find(" ./");
            if (at != std::string::npos)
                files.insert(line.substr(at + 2));
        }
        return files;
    }
};

TEST_F(PackageTest, ThePackageHoldsTheInstalledSuiteAndNamesItsLibraries) {
    ASSERT_EQ(RunCommand("command -v dpkg-shlibdeps >/dev/null").status, 0)
        << "dpkg-dev: scripts/install-deps.sh installs it";
    const std::string deb = Pack();
    ASSERT_FALSE(deb.empty());

    EXPECT_EQ(Field(deb, "Package"), "keepvault");
    EXPECT_EQ(Field(deb, "Version"), KV_PROJECT_VERSION);
    EXPECT_EQ(Field(deb, "Section"), "utils");
    EXPECT_EQ(Field(deb, "Architecture"), Trimmed(RunCommand("dpkg --print-architecture").out));
    const std::string maintainer = Field(deb, "Maintainer");
    EXPECT_TRUE(Contains(maintainer, " <") && Contains(maintainer, "@")) << maintainer;
    const std::string description = Field(deb, "Description");
    EXPECT_TRUE(Contains(description, "password-protected file archives and a script-driven "
                                      "installer\n Tessellar (keepvault) keeps"))
        << description;

    // Every library the programs link, with the version they need.
    const std::string depends = Field(deb, "Depends");
    for (const char* library :
         {"libc6 (>= ", "libstdc++6 (>= ", "libqt6widgets6 (>= ", "libqt6core6 (>= ",
          "libsqlite3-0 (>= ", "libmspack0 (>= ", "libfontconfig1 (>= ", "hicolor-icon-theme"})
        EXPECT_TRUE(Contains(depends, library)) << library << " in " << depends;
    EXPECT_TRUE(Contains(Field(deb, "Recommends"), "xdg-utils"));

    // The same files as an installation below /usr, and nothing else.
    ASSERT_TRUE(kvtest::InstallInto(Path("usr")));
    std::set<std::string> installed;
    for (const auto& entry : fs::recursive_directory_iterator(Path("usr")))
        if (!entry.is_directory())
            installed.insert(entry.path().string().substr(Box().Root().size()));
    const std::set<std::string> packed = Files(deb);
    EXPECT_EQ(packed, installed);
    for (const char* file :
         {"/usr/bin/keepvault", "/usr/bin/Hoist1", "/usr/bin/tva", "/usr/bin/reg",
          "/usr/share/keepvault/help/index.htm", "/usr/share/mime/packages/keepvault.xml",
          "/usr/share/applications/" KV_APP_ID ".desktop",
          "/usr/share/metainfo/" KV_APP_ID ".metainfo.xml", "/usr/share/man/man1/tva.1.gz",
          "/usr/share/bash-completion/completions/tva"})
        EXPECT_EQ(packed.count(file), 1u) << file;

    // Programs are stripped for the package; the build keeps its debugging data.
    ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(Path("root"))).status,
              0);
    const CommandResult symbols = RunCommand("readelf -S " + ShellQuote(Path("root/usr/bin/tva")));
    EXPECT_FALSE(Contains(symbols.out, ".debug_info"));

    // The maintainer scripts, executable, only the two that refresh the caches.
    ASSERT_EQ(
        RunCommand("dpkg-deb -e " + ShellQuote(deb) + " " + ShellQuote(Path("control"))).status, 0);
    for (const char* script : {"postinst", "postrm"}) {
        struct stat st {};
        ASSERT_EQ(::stat(Path(std::string("control/") + script).c_str(), &st), 0) << script;
        EXPECT_EQ(st.st_mode & 0777, 0755u) << script;
    }
    EXPECT_FALSE(fs::exists(Path("control/preinst")));
    EXPECT_FALSE(fs::exists(Path("control/prerm")));
}

// The scripts refresh the caches below DPKG_ROOT on install and removal, skip a tool
// that is missing, and never fail the package's installation when a tool fails.
TEST_F(PackageTest, TheMaintainerScriptsRefreshTheCachesAndNeverFail) {
    const std::string scripts = KV_BINARY_DIR "/dist/deb/";
    const std::string root = Path("root");
    for (const char* folder : {"usr/share/mime", "usr/share/applications"})
        fs::create_directories(root + "/" + folder);
    WriteFile("root/usr/share/icons/hicolor/index.theme", "[Icon Theme]\n");
    const std::string log = Path("calls.log");
    // Tools that note their calls, and tools that fail.
    for (const char* tool :
         {"update-mime-database", "update-desktop-database", "gtk-update-icon-cache"}) {
        for (const char* kind : {"noting", "failing"}) {
            const std::string body = std::string("#!/bin/sh\necho \"${0##*/} $*\" >> ") +
                                     ShellQuote(log) +
                                     (std::string(kind) == "failing" ? "\nexit 1\n" : "\n");
            const std::string path = WriteFile(std::string(kind) + "/" + tool, body);
            ::chmod(path.c_str(), 0755);
        }
    }
    fs::create_directories(Path("none"));
    const std::string all = "update-mime-database " + root +
                            "/usr/share/mime\n"
                            "update-desktop-database -q " +
                            root +
                            "/usr/share/applications\n"
                            "gtk-update-icon-cache -q -f " +
                            root + "/usr/share/icons/hicolor\n";
    const struct {
        const char* script;
        const char* action;
        const char* tools;
        std::string calls;
    } cases[] = {
        {"postinst", "configure", "noting", all},   {"postinst", "configure", "failing", all},
        {"postinst", "configure", "none", ""},      {"postinst", "abort-upgrade", "noting", all},
        {"postrm", "remove", "noting", all},        {"postrm", "purge", "failing", all},
        {"postrm", "upgrade", "noting", ""}, // the new version's postinst refreshes
        {"postrm", "failed-upgrade", "noting", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.action + " with " + c.tools + " tools");
        fs::remove(log);
        const CommandResult run =
            RunCommand(Env("PATH", Path(c.tools)) + Env("DPKG_ROOT", root) + "/bin/sh " +
                       ShellQuote(scripts + c.script) + " " + c.action + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(ReadFile(log), c.calls);
    }

    // A system without the icon theme gets no icon cache.
    fs::remove(root + "/usr/share/icons/hicolor/index.theme");
    fs::remove(log);
    EXPECT_EQ(RunCommand(Env("PATH", Path("noting")) + Env("DPKG_ROOT", root) + "/bin/sh " +
                         ShellQuote(scripts + "postinst") + " configure")
                  .status,
              0);
    EXPECT_FALSE(Contains(ReadFile(log), "gtk-update-icon-cache"));
}

} // namespace
