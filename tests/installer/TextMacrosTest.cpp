/*
 * Tests TextMacros, which replaces $name$ macros in installer text with values taken from a
 * RunState. SetUp fills that RunState with a script file, names and an application folder, and
 * Expand builds a fresh TextMacros from it on each call, so a test can change state fields between
 * expansions. The cases cover value macros, wording that follows the uninstall, repair and success
 * flags, folder macros taken from the sandbox home and from registry values through state.IO,
 * $file#$n# references into the file list, and the fixed order in which the steps expand. They
 * also cover unknown macros and stray dollars, backslash-n line breaks, and the static helpers
 * CollapseBackslashes and ParentFolder.
 */
#include "installer/script/TextMacros.h"

#include "Sandbox.h"
#include "installer/script/RunState.h"
#include "platform/KnownFolders.h"

#include <string>

using installer::RunState;
using installer::TextMacros;

namespace {

// Hive ids for SetRegValue, taken from wbxIOHandler.
constexpr std::uint32_t kMachine = wbxIOHandler::HKEY_LOCAL_MACHINE;
constexpr std::uint32_t kUser = wbxIOHandler::HKEY_CURRENT_USER;
// Subkeys under Software\Microsoft that Unset writes into.
const char* const kCurrentVersion = "Windows\\CurrentVersion";
const char* const kShellFolders = "Windows\\CurrentVersion\\Explorer\\Shell Folders";

class TextMacrosTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // "2.5;build" reads as "2.5" for $version$ because ';' starts a comment, and the file's
        // folder, media/, is what $installdir$ gives.
        state.ScriptPath = WriteFile("media/setup.gsc", "[Gantry]\nversion=2.5;build\n");
        state.AppName = "Widget";
        state.CompanyName = "Acme";
        state.WizardTitle = "Widget Installation Wizard";
        state.AppDir = "/opt/widget/";
        state.FirstName = "Ada";
        state.LastName = "Lovelace";
    }
    // A new TextMacros per call, so each expansion sees the current state.
    std::string Expand(const std::string& text) const { return TextMacros(state).ExpandText(text); }
    std::string Home(const std::string& relative) const { return Path("home/" + relative); }
    // A registry value that names no folder, so the folder is taken as missing.
    void Unset(const char* application, const char* name, std::uint32_t hive) {
        // The value is stored under Software\Microsoft\application in the given hive, and the test
        // stops if the write fails.
        ASSERT_TRUE(state.IO.SetRegValue("Microsoft", application, name, "none", "Software", hive));
    }

    // Shared by every Expand and changed freely by the tests.
    RunState state;
};

// With the defaults, AcceptState 0 gives "0", "False" and "No". RunSucceeded false gives " not"
// and the error title, and the wording is the install one. "$,$" inserts a comma, and both
// $appdir$ and $apppath$ give AppDir unchanged.
TEST_F(TextMacrosTest, EveryValueMacro) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"$wiz$", "Gantrix 1.0"},
        {"$regfname$", "Ada"},
        {"$reglname$", "Lovelace"},
        {"$accept$", "0"},
        {"$acceptbln$", "False"},
        {"$acceptstr$", "No"},
        {"a$,$b", "a,b"},
        {"$result$", " not"},
        {"$resulttitle$", "Error During Installation"},
        {"$wact$|$wact2$|$wact3$|$wwact$|$wwact2$", "Installation|installation|on|Install|install"},
        {"$appdir$", "/opt/widget/"},
        {"$apppath$", "/opt/widget/"},
        {"$app$", "Widget"},
        {"$appname$", "Widget"},
        {"$company$", "Acme"},
        {"$version$", "2.5"},
        {"no macro at all", "no macro at all"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

// With success, $result$ becomes empty, so "was$result$ done" reads "was done". RepairChosen
// overrides the uninstall wording here, and the error title is "Error During " followed by the
// current $wact$ word.
TEST_F(TextMacrosTest, RunStateSwitchesValues) {
    state.AcceptState = 1;
    state.RunSucceeded = true;
    EXPECT_EQ(Expand("$accept$ $acceptbln$ $acceptstr$"), "1 True Yes");
    EXPECT_EQ(Expand("was$result$ done: $resulttitle$"), "was done: Successfully Completed");

    state.UninstallMode = true;
    EXPECT_EQ(Expand("$wact$|$wact2$|$wact3$|$wwact$|$wwact2$"),
              "Uninstallation|uninstallation|from|Uninstall|uninstall");
    state.RepairChosen = true;
    EXPECT_EQ(Expand("$wact$|$wact2$|$wact3$|$wwact$|$wwact2$"),
              "Repairation|repairation|settings in|Repair|repair");
    EXPECT_EQ(Expand("Welcome to the $app$ $wact2$ wizard"),
              "Welcome to the Widget repairation wizard");

    state.RunSucceeded = false;
    EXPECT_EQ(Expand("$resulttitle$"), "Error During Repairation");
    state.RepairChosen = false;
    EXPECT_EQ(Expand("$resulttitle$"), "Error During Uninstallation");
}

// A missing script and a script without a version key both make $version$ fall back to
// WizardTitle.
TEST_F(TextMacrosTest, VersionFallsBackToTheWizardTitle) {
    state.ScriptPath = Path("missing.gsc");
    EXPECT_EQ(Expand("v$version$"), "vWidget Installation Wizard");
    state.ScriptPath = WriteFile("other.gsc", "[Gantry]\nname=x\n");
    EXPECT_EQ(Expand("$version$"), "Widget Installation Wizard");
}

// Every folder ends in '/'. Some come from the sandbox home and the rest from the root folder
// under it. $installdir$ is the folder holding ScriptPath.
TEST_F(TextMacrosTest, PerUserFolders) {
    const std::string root = Home(".local/share/keepvault/");
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"$desktopdir$", Home("Desktop/")},
        {"$appdatadir$", Home(".config/")},
        {"$favoritesdir$", root + "Favorites/"},
        {"$fontsdir$", Home(".local/share/fonts/")},
        {"$personaldir$", Home("Documents/")},
        {"$progfilesdir$", root + "Program Files/"},
        {"$commonfilesdir$", root + "Program Files/Common Files/"},
        {"$sendtodir$", root + "SendTo/"},
        {"$startmenudir$", Home(".local/share/applications/")},
        {"$programsmenudir$", Home(".local/share/applications/")},
        {"$startupdir$", Home(".config/autostart/")},
        {"$windir$", root + "Windows/"},
        {"$winsysdir$", root + "Windows/System32/"},
        {"$tempdir$", Path("tmp/")},
        {"$installdir$", Path("media/")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

// The all-users folders exist only for root; everyone else gets the per-user folder.
TEST_F(TextMacrosTest, AllUsersFoldersFallBackToPerUserOnes) {
    // The expected value is whatever GetSpecialPath returns for the id. When that is empty, it is
    // the expansion of the per-user macro instead. Either way the result must not be empty.
    const struct {
        const char* text;
        int csidl;
        const char* fallback;
    } cases[] = {
        {"$commonstartmenudir$", 22, "$startmenudir$"},
        {"$commondesktopdir$", 25, "$desktopdir$"},
        {"$commonprogfilesdir$", 23, "$progfilesdir$"},
        {"$commonstartupdir$", 24, "$startupdir$"},
        {"$commonprogramsmenudir$", 0x10003, "$programsmenudir$"},
    };
    for (const auto& c : cases) {
        const std::string own = state.IO.GetSpecialPath(c.csidl);
        EXPECT_EQ(Expand(c.text), own.empty() ? Expand(c.fallback) : own) << c.text;
        EXPECT_FALSE(Expand(c.text).empty()) << c.text;
    }
}

// A value of "none" makes $progfilesdir$ give "C:\" but makes $commonfilesdir$ give "". With only
// Common Programs unset, the common macro falls back to the per-user menu. Once Programs is also
// unset, both expand to "".
TEST_F(TextMacrosTest, RegistryFoldersThatNameNoFolder) {
    Unset(kCurrentVersion, "ProgramFilesDir", kMachine);
    Unset(kCurrentVersion, "CommonFilesDir", kMachine);
    Unset(kShellFolders, "Common Programs", kMachine);
    EXPECT_EQ(Expand("$progfilesdir$"), "C:\\");
    EXPECT_EQ(Expand("[$commonfilesdir$]"), "[]");
    // The all-users Programs menu is gone: both the common macro and the per-user
    // fallback give the per-user menu.
    const std::string programs = Home(".local/share/applications/");
    EXPECT_EQ(Expand("$commonprogramsmenudir$"), programs);
    Unset(kShellFolders, "Programs", kUser);
    EXPECT_EQ(Expand("[$programsmenudir$][$commonprogramsmenudir$]"), "[][]");
}

// A script inside the temp folder gives the same $installdir$ as $tempdir$.
TEST_F(TextMacrosTest, InstallDirOfATemporaryScriptAndOfAMissingFolder) {
    state.ScriptPath = WriteFile("tmp/gsc1234.tmp", "[Gantry]\n");
    EXPECT_EQ(Expand("$installdir$"), Path("tmp/"));
    EXPECT_EQ(Expand("$installdir$"), Expand("$tempdir$"));
    // No such folder: the program's own folder.
    state.ScriptPath = Path("gone/setup.gsc");
    const std::string own = Expand("$installdir$");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back(), '/');
    EXPECT_NE(own, Path("gone/"));
    EXPECT_TRUE(state.IO.DirExist(own));
    state.ScriptPath.clear();
    // An empty ScriptPath also gives the program's own folder.
    EXPECT_EQ(Expand("$installdir$"), own);
}

// Each macro is expanded in its own step, in a fixed sequence over the whole text. A value
// inserted by one step is left alone by that step and the ones before it, but later steps expand
// it. For example, FirstName "$app$" is inserted at step 3, and step 40 turns it into "$wact$
// Tool". That "$wact$" stays as text because its step, 13, came earlier.
TEST_F(TextMacrosTest, OrderOfTheSteps) {
    state.AppName = "$wact$ Tool";      // inserted at step 40: wording came earlier
    state.FirstName = "$app$";          // step 3 inserts it, step 40 expands it
    state.LastName = "$regfname$";      // step 7: first name came earlier
    state.CompanyName = "$appname$";    // step 41 inserts, step 42 expands
    state.AppDir = "$desktopdir$app\\"; // step 34: folders came earlier
    EXPECT_EQ(Expand("$regfname$"), "$wact$ Tool");
    EXPECT_EQ(Expand("$reglname$"), "$regfname$");
    EXPECT_EQ(Expand("$company$"), "$wact$ Tool");
    EXPECT_EQ(Expand("$appdir$"), "$desktopdir$app\\");
    // "$resulttitle$" inserts "$wact$", which step 13 expands.
    state.UninstallMode = true;
    EXPECT_EQ(Expand("$resulttitle$"), "Error During Uninstallation");
    // A fallback inserts a macro of a later step.
    state.IO.SetRegValue("Microsoft", kShellFolders, "Common Programs", "none", "Software",
                         kMachine);
    // The fallback inserts "$programsmenudir$", which a later step then expands.
    EXPECT_EQ(Expand("$commonprogramsmenudir$"), Home(".local/share/applications/"));
    // Text formed across the edge of an inserted value counts for the later steps.
    state.FirstName = "app";
    // Inserting "app" between the outer dollars forms "$app$", which step 40 expands.
    EXPECT_EQ(Expand("$$regfname$$"), "$wact$ Tool");
    // "$appname$" holds "$app$" followed by "name$": step 40 wins.
    state.AppName = "W";
    EXPECT_EQ(Expand("$appname$"), "W");
    EXPECT_EQ(Expand("$app$name$"), "Wname$");
}

// Only exact lower-case names expand. Unknown macros and unmatched dollars stay as written. In
// "$$app$$" the match starts at the second dollar, leaving "$Widget$".
TEST_F(TextMacrosTest, UnknownMacrosDollarsAndCase) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"$uninstalling$", "$uninstalling$"},
        {"$APP$ $App$", "$APP$ $App$"},
        {"$nosuch$ $app", "$nosuch$ $app"},
        {"costs 5$", "costs 5$"},
        {"$", "$"},
        {"$$", "$$"},
        {"$$app$$", "$Widget$"},
        {"$app$$app$", "WidgetWidget"},
        {"$app$$company$$wiz$", "WidgetAcmeGantrix 1.0"},
        {"$ap$app$p$", "$apWidgetp$"},
        {"end$app$", "endWidget"},
        {"$app$end", "Widgetend"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

// A backslash followed by n becomes CR LF, even after another backslash ("\\n" gives "\" + CR LF).
// Real newlines and other escapes are kept as they are.
TEST_F(TextMacrosTest, LineBreaks) {
    EXPECT_EQ(Expand("one\\ntwo\\nthree"), "one\r\ntwo\r\nthree");
    EXPECT_EQ(Expand("\\n"), "\r\n");
    EXPECT_EQ(Expand("\\\\n"), "\\\r\n");
    EXPECT_EQ(Expand("real\nbreak"), "real\nbreak");
    EXPECT_EQ(Expand("\\N \\t \\"), "\\N \\t \\");
    // Paths keep backslash-n as a separator.
    EXPECT_EQ(TextMacros(state).ExpandPath("$appdir$\\notes\\new"), "/opt/widget/\\notes\\new");
}

// n counts files from 1 in the order they were added. The result is the expanded folder with
// doubled backslashes collapsed, then "\" and the file name. No "\" is added when the folder
// already ends in one or is empty; a folder ending in '/' still gets it. Zero, out-of-range,
// leading-zero, signed, spaced, unclosed and overflowing numbers are left as text, and a broken
// reference does not stop a later one.
TEST_F(TextMacrosTest, FileReferences) {
    state.FileList.Add("a", "$appdir$bin\\\\tools", "", 0, "", "", "a.exe");
    state.FileList.Add("b", "$desktopdir$", "", 0, "", "", "b.lnk");
    state.FileList.Add("c", "C:\\data\\", "", 0, "", "", "c.dat");
    state.FileList.Add("d", "", "", 0, "", "", "d.txt");
    const std::string desktop = Home("Desktop/");
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"$file#$1#", "/opt/widget/bin\\tools\\a.exe"},
        {"$file#$2#", desktop + "\\b.lnk"},
        {"[$file#$3#][$file#$3#]", "[C:\\data\\c.dat][C:\\data\\c.dat]"},
        {"$file#$4#", "d.txt"},
        {"$file#$0#", "$file#$0#"},
        {"$file#$5#", "$file#$5#"},
        {"$file#$03#", "$file#$03#"},
        {"$file#$-1#", "$file#$-1#"},
        {"$file#$ 3#", "$file#$ 3#"},
        {"$file#$3", "$file#$3"},
        {"$file#$", "$file#$"},
        {"$file#$x#$file#$3#", "$file#$x#C:\\data\\c.dat"},
        {"$file#$$file#$3#", "$file#$C:\\data\\c.dat"},
        {"$file#$file#$3#", "$file#C:\\data\\c.dat"},
        {"$file#$99999999999999999999999#", "$file#$99999999999999999999999#"},
        {"$file#$3#$file#$1#", "C:\\data\\c.dat/opt/widget/bin\\tools\\a.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

// The inserted folder text "$file#$1#" is not read as a new reference, so it ends up before "\x".
// An empty Files list replaces nothing.
TEST_F(TextMacrosTest, InsertedPathsAreNotScannedForReferencesAgain) {
    state.FileList.Add("loop", "$file#$1#", "", 0, "", "", "x");
    EXPECT_EQ(Expand("$file#$1#"), "$file#$1#\\x");
    // No files loaded yet: nothing is replaced.
    state.FileList = installer::Files();
    EXPECT_EQ(Expand("$file#$1#"), "$file#$1#");
}

TEST_F(TextMacrosTest, LongTexts) {
    std::string text;
    std::string expected;
    // 20000 copies mix known and unknown macros, a stray dollar and a line break, so the whole
    // expanded text must match exactly.
    for (int i = 0; i < 20000; ++i) {
        text += "$app$ $wact$\\n$,$ $uninstalling$ $";
        expected += "Widget Installation\r\n, $uninstalling$ $";
    }
    EXPECT_EQ(Expand(text), expected);
    // One mebibyte of text with no dollars must come back unchanged.
    const std::string plain(1 << 20, 'x');
    EXPECT_EQ(Expand(plain), plain);
}

// Each pair of backslashes becomes one and an odd one stays, so three give two and four give two.
TEST_F(TextMacrosTest, CollapseBackslashes) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"\\", "\\"},
        {"\\\\", "\\"},
        {"\\\\\\", "\\\\"},
        {"\\\\\\\\", "\\\\"},
        {"a\\\\b\\c", "a\\b\\c"},
        {"\\\\server\\\\share\\\\", "\\server\\share\\"},
        {"no backslash", "no backslash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextMacros::CollapseBackslashes(c.text), c.expected) << c.text;
}

// The path is cut after its last '/' or '\', whichever comes later. A path without either, or one
// already ending in a separator, comes back unchanged.
TEST_F(TextMacrosTest, ParentFolder) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"setup.gsc", "setup.gsc"},
        {"C:\\setup\\setup.gsc", "C:\\setup\\"},
        {"C:\\setup\\", "C:\\setup\\"},
        {"\\", "\\"},
        {"/media/cd/setup.gsc", "/media/cd/"},
        {"/setup.gsc", "/"},
        {"/media/x\\y", "/media/x\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextMacros::ParentFolder(c.path), c.expected) << c.path;
}

} // namespace
