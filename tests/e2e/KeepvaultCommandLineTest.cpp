// keepvault started from a terminal: the switches that need no window, and a session
// without a display.
#include "EndToEndTest.h"

#include <chrono>
#include <sstream>

using namespace kvtest;

namespace {

class KeepvaultCommandLineTest : public SandboxTest {
protected:
    struct Outcome {
        int status = -1;
        std::string out;
        std::string err;
    };
    // Runs keepvault with no display at all, or with one that is not there. A window
    // that opened anyway would wait for a user: the deadline turns that into a failure.
    Outcome Run(const std::string& environment, const std::string& arguments) const {
        const std::string err = Path("keepvault.err");
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Patience()).count();
        const CommandResult r =
            RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment +
                       " timeout " + std::to_string(seconds) + " " +
                       ShellQuote(KeepvaultProgram()) + " " + arguments + " 2>" + ShellQuote(err));
        return {r.status, r.out, ReadFile(err)};
    }
    static int Lines(const std::string& text) {
        int lines = 0;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            ++lines;
        return lines;
    }
};

TEST_F(KeepvaultCommandLineTest, WithoutADisplayItSaysSoInOneLineAndEndsWithTwo) {
    const struct {
        const char* environment;
        const char* names; // what the line says about the display
    } cases[] = {
        {"QT_QPA_PLATFORM=xcb", "DISPLAY is not set"},
        {"", "DISPLAY is not set"}, // the toolkit's own choice of platform
        {"QT_QPA_PLATFORM=xcb DISPLAY=:4093", "':4093' cannot be reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        const Outcome run = Run(c.environment, ShellQuote(Path("some.tva")));
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("keepvault: no display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Nothing was started: no first-start association, no settings.
    EXPECT_EQ(RunCommand(ShellQuote(RegProgram()) +
                         " query \"HKCU\\Software\\Orvane\\Tessellar 2.0\\Options\" /v Accosiate "
                         ">/dev/null 2>&1")
                  .status,
              1);
}

TEST_F(KeepvaultCommandLineTest, HelpAndVersionNeedNoDisplay) {
    const Outcome help = Run("QT_QPA_PLATFORM=xcb", "--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: keepvault [ARCHIVE]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_TRUE(help.err.empty()) << help.err;

    const Outcome version = Run("QT_QPA_PLATFORM=xcb", "--version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("keepvault ", 0), 0u) << version.out;
    EXPECT_EQ(Lines(version.out), 1) << version.out;
    EXPECT_TRUE(version.err.empty()) << version.err;
}

} // namespace
