// Tessellar run from an installation, as a user who installed it starts it: from a
// prefix that was moved after installing, and through a file manager's "open" of an
// archive, in a private X server.
#include "EndToEndTest.h"
#include "InstalledTree.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace kvtest;

namespace {

const char* const kOptions = "HKCU\\Software\\Orvane\\Tessellar 2.0\\Options";

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

class InstalledKeepvaultTest : public EndToEndTest {
protected:
    // Installs into the sandbox and moves the tree elsewhere; the programs must not
    // depend on where they were installed to.
    void InstallMoved() {
        std::string log;
        ASSERT_TRUE(InstallInto(Path("installed"), &log)) << log;
        fs::rename(Path("installed"), Path("moved"));
        prefix_ = Path("moved");
    }
    std::string Program(const std::string& name) const { return prefix_ + "/bin/" + name; }
    std::string Share() const { return prefix_ + "/share"; }
    // The search path with the installed programs first, as a package puts them on it.
    std::string SearchPath(const std::string& before = "") const {
        const char* path = std::getenv("PATH");
        return (before.empty() ? "" : before + ":") + prefix_ + "/bin:" + (path ? path : "");
    }
    // A user who has been here before: the licence is accepted, the splash is off.
    void KnownUser() const {
        for (const char* name : {"Accosiate", "DisplaySplash"}) {
            const std::string value = std::string(name) == "Accosiate" ? "1" : "0";
            ASSERT_EQ(Run(ShellQuote(Program("reg")) + " add " + ShellQuote(kOptions) + " /v " +
                          name + " /d " + value + " /f >/dev/null")
                          .status,
                      0);
        }
    }
    std::string WindowStarting(const std::string& start, pid_t pid = 0) const {
        std::string id;
        WaitUntil([&] {
            for (const WindowInfo& w : User().VisibleWindows(pid))
                if (StartsWith(w.title, start)) {
                    id = w.id;
                    return true;
                }
            return false;
        });
        return id;
    }

    std::string prefix_;
};

// F1 opens the installed help pages, found from where the program now is; the window
// carries the installed icon.
TEST_F(InstalledKeepvaultTest, HelpAndIconComeFromTheInstallation) {
    InstallMoved();
    KnownUser();
    const std::string opened = Path("opened.txt");
    const std::string opener = WriteFile("opener/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > " +
                                                                ShellQuote(opened) + "\n");
    ::chmod(opener.c_str(), 0755);

    ChildProcess& keepvault =
        Start(Program("keepvault"), {},
              {"PATH=" + SearchPath(Path("opener")), "XDG_DATA_DIRS=" + Share() + ":/usr/share"});
    const std::string main = WindowStarting("Tessellar", keepvault.Pid());
    ASSERT_FALSE(main.empty());
    PressInWindow(main, "F1");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(opened) && fs::file_size(opened) > 0; }));
    EXPECT_EQ(ReadFile(opened), Share() + "/keepvault/help/index.htm");

    // The window manager gives a window without an icon one of its own, of 48 pixels;
    // the program's comes from the theme in every size the toolkit sends.
    const CommandResult icon =
        Run("xprop -id " + main + " _NET_WM_ICON | grep -ao 'Icon ([0-9]* x [0-9]*)'");
    EXPECT_NE(icon.out.find("Icon (64 x 64)"), std::string::npos) << icon.out;

    PressInWindow(main, "ctrl+q");
    EXPECT_EQ(keepvault.WaitExit(Patience()), 0);
}

// A file manager opens a .tva file with the installed menu entry: the desktop's own
// opener finds Tessellar through the installed type and entry, and it asks for the
// archive's password.
TEST_F(InstalledKeepvaultTest, AnArchiveOpensFromTheFileManager) {
    InstallMoved();
    KnownUser();
    ASSERT_EQ(Run("update-mime-database " + ShellQuote(Share() + "/mime")).status, 0);
    ASSERT_EQ(Run("update-desktop-database " + ShellQuote(Share() + "/applications")).status, 0);
    const std::string archive = Path("docs/letters.tva");
    fs::create_directories(Path("docs"));
    WriteFile("docs/note.txt", "a note");
    ASSERT_EQ(Run("TVA_PASSWORD=pw " + ShellQuote(Program("tva")) + " create " +
                  ShellQuote(archive) + " && TVA_PASSWORD=pw " + ShellQuote(Program("tva")) +
                  " add " + ShellQuote(archive) + " " + ShellQuote(Path("docs/note.txt")) +
                  " >/dev/null")
                  .status,
              0);

    ChildProcess& fileManager =
        Start("gio", {"open", archive},
              {"PATH=" + SearchPath(), "XDG_DATA_DIRS=" + Share() + ":/usr/share"});
    EXPECT_EQ(fileManager.WaitExit(Patience()), 0) << fileManager.Out();
    const std::string password = WindowStarting("Password - ");
    ASSERT_FALSE(password.empty()) << "Tessellar did not ask for the archive's password";
    TypeInWindow(password, "pw");
    PressInWindow(password, "Return");
    const std::string main = WindowStarting("Tessellar [");
    ASSERT_FALSE(main.empty());
    EXPECT_NE(User().Title(main).find("letters.tva"), std::string::npos) << User().Title(main);
    PressInWindow(main, "ctrl+q");
    EXPECT_TRUE(User().WaitGoneWindow(main));
}

} // namespace
