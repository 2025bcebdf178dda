// Tessellar as a user drives it: its own process in a real X server, keyboard and mouse.
#include "EndToEndTest.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace kvtest;

namespace {

const char* const kOptions = "HKCU\\Software\\Orvane\\Tessellar 2.0\\Options";

class KeepvaultFlowsTest : public EndToEndTest {};

TEST_F(KeepvaultFlowsTest, FirstStartAcceptsTheLicenceAndAssociatesArchives) {
    ChildProcess& keepvault = Start(KeepvaultProgram());
    TypeIn("End-User License Agreement", "Nina Example");
    PressIn("End-User License Agreement", "alt+i");
    ASSERT_FALSE(User().WaitWindow("Tessellar", keepvault.Pid()).empty());
    ASSERT_TRUE(User().WaitGone("End-User License Agreement"));

    EXPECT_EQ(RegistryValue(kOptions, "Accosiate"), "1");
    EXPECT_EQ(RegistryValue("HKCR\\.tva", ""), "tvafile");
    // The desktop knows that ".tva" files open in keepvault.
    const CommandResult type = Run("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype " +
                                   ShellQuote(WriteFile("probe.tva", "TVA1")));
    ASSERT_EQ(type.status, 0);
    std::string mime = type.out.substr(0, type.out.find('\n'));
    const CommandResult handler =
        Run("env -u XDG_CURRENT_DESKTOP xdg-mime query default " + ShellQuote(mime));
    EXPECT_NE(handler.out.find("kv-tvafile.desktop"), std::string::npos)
        << mime << " opens with " << handler.out;

    PressIn("Tessellar", "alt+F4"); // the close box, through the window manager
    EXPECT_EQ(keepvault.WaitExit(Patience()), 0);
}

} // namespace
