// The built Hoist1 where no window can open: usage and version without a display, and a
// plain message instead of an abort inside Qt when the wizard has no display.
#include "Sandbox.h"

#include <gtest/gtest.h>
#include <string>

using kvtest::RunCommand;
using kvtest::ShellQuote;

namespace {

const std::string kHoist1 = KV_BINARY_DIR "/installer/wizard/Hoist1";

class CommandLineTest : public kvtest::SandboxTest {};

TEST_F(CommandLineTest, WithoutADisplayEachStartSaysWhatItDoes) {
    const std::string script = WriteFile("app/setup.ini", "[Gantry]\r\nName=Demo\r\n");
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ";
    struct Case {
        const char* name;
        std::string command;
        int status;
        std::string out;   // what standard output begins with ("" for nothing at all)
        std::string error; // a piece of standard error ("" for nothing at all)
    } cases[] = {
        {"help", noDisplay + ShellQuote(kHoist1) + " --help", 0, "Usage: Hoist1 ", ""},
        {"version", noDisplay + ShellQuote(kHoist1) + " --version", 0, "Hoist1 (Gantrix 1.0) ", ""},
        {"no display", noDisplay + ShellQuote(kHoist1) + " " + ShellQuote(script), 2, "",
         "Hoist1: no display to open windows on (DISPLAY is not set); /silent installs without "
         "one.\n"},
        {"a display that is not there",
         "env -u WAYLAND_DISPLAY DISPLAY=:65000 QT_QPA_PLATFORM=xcb " + ShellQuote(kHoist1) + " " +
             ShellQuote(script),
         2, "",
         "Hoist1: cannot open the display :65000 to open windows on; /silent installs "
         "without one.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kvtest::CommandResult result =
            RunCommand(c.command + " 2>" + ShellQuote(Path("stderr.txt")));
        const std::string errors = ReadFile(Path("stderr.txt"));
        EXPECT_EQ(result.status, c.status) << result.out << errors;
        if (c.out.empty())
            EXPECT_EQ(result.out, "");
        else
            EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
        // One line, and only that: none of Qt's own complaints before it.
        EXPECT_EQ(errors, c.error);
    }
}

} // namespace
