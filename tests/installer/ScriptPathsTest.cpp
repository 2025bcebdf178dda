/*
 * Tests for turning script paths into host paths. ToHostPath is tested on its own, and HostPath
 * first expands macros through TextMacros over a RunState and then converts the result. The cases
 * pin down drive handling, separator folding, and which text is left unchanged.
 */
#include "installer/script/ScriptPaths.h"

#include "Sandbox.h"
#include "installer/script/RunState.h"
#include "installer/script/TextMacros.h"

#include <string>

using installer::RunState;
using installer::ScriptPaths;
using installer::TextMacros;

namespace {

class ScriptPathsTest : public kvtest::SandboxTest {};

// A leading letter-colon drive becomes "/", backslashes become slashes, runs of separators shrink
// to one, and a trailing separator is kept. A digit before the colon, a lone letter, or a drive
// that is not at the start is left as text.
TEST_F(ScriptPathsTest, WindowsPathsBecomeHostPaths) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"C:\\", "/"},
        {"C:", "/"},
        {"c:\\Program Files\\Widget\\", "/Program Files/Widget/"},
        {"C:/mixed\\seps/x", "/mixed/seps/x"},
        {"D:\\\\data\\\\\\file.txt", "/data/file.txt"},
        {"\\\\server\\share\\f", "/server/share/f"},
        {"/home/u/.local/share/applications/\\Widget\\run.desktop",
         "/home/u/.local/share/applications/Widget/run.desktop"},
        {"relative\\sub\\file", "relative/sub/file"},
        {"name with spaces\\", "name with spaces/"},
        {"1:\\x", "1:/x"},
        {"C", "C"},
        {"dir\\C:\\x", "dir/C:/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptPaths::ToHostPath(c.path), c.expected) << c.path;
}

TEST_F(ScriptPathsTest, ExpandedThenConverted) {
    RunState state;
    state.AppDir = Path("apps/Widget") + "/";
    // File record 1 has a doubled separator in its path. "$file#$1#" expands to that folder plus
    // the record's destination name, and the doubled separator collapses.
    state.FileList.Add("n", "$appdir$\\\\notes", "", 0, "", "", "new.txt");
    const TextMacros macros(state);
    EXPECT_EQ(ScriptPaths::HostPath(macros, "$appdir$\\bin\\new\\run"),
              Path("apps/Widget/bin/new/run"));
    EXPECT_EQ(ScriptPaths::HostPath(macros, "$file#$1#"), Path("apps/Widget/notes/new.txt"));
    EXPECT_EQ(ScriptPaths::HostPath(macros, "$tempdir$\\\\x"), Path("tmp/x"));
    // AppName is never set here, so "$app$" adds nothing and the name starts with the dot.
    EXPECT_EQ(ScriptPaths::HostPath(macros, "$desktopdir$$app$.desktop"),
              Path("home/Desktop/.desktop"));
    // The root stands for drive C when the program files folder names nothing.
    ASSERT_TRUE(state.IO.SetRegValue("Microsoft", "Windows\\CurrentVersion", "ProgramFilesDir",
                                     "none", "Software", wbxIOHandler::HKEY_LOCAL_MACHINE));
    // The result is the bare root, not a path inside the sandbox.
    EXPECT_EQ(ScriptPaths::HostPath(macros, "$progfilesdir$\\Widget"), "/Widget");
}

} // namespace
