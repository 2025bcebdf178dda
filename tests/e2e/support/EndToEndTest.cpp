/*
 * Carries out the end-to-end fixture: SetUp extends the sanitizer leak options and then brings up
 * a private display, Start launches programs with an X11 environment and keeps them in programs_,
 * and the input helpers wait for a window and its focus before sending keys or text through user_.
 * Clipboard, MessageText and RegistryValue run helper programs through RunCommand and read what
 * they print. On failure, TearDown writes a screenshot and a report of windows, focus and program
 * output to stderr. It then clears programs_ before resetting the display, and resets the display
 * before the sandbox is torn down.
 */
#include "EndToEndTest.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace kvtest {

// Each path is a string macro fixed when this file is built.
std::string KeepvaultProgram() { return KV_KEEPVAULT_PATH; }
std::string Hoist1Program() { return KV_HOIST1_PATH; }
std::string RegProgram() { return KV_REG_PATH; }
std::string TvaProgram() { return KV_TVA_PATH; }
std::string DesktopHelperProgram() { return KV_DESKTOP_HELPER_PATH; }

// KV_BINARY_DIR joins the literal by string-literal concatenation, so the folder lies in the build
// tree.
std::string EndToEndTest::FailureFolder() { return KV_BINARY_DIR "/tests/e2e/failures"; }

void EndToEndTest::SetUp() {
    SandboxTest::SetUp();
    // Sanitizer builds: every program started from here, directly or through a shell,
    // leaves the toolkit's libraries' own leaks out of its report.
    std::string lsan = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    // Appended after a ':' so that options already set are kept; e.g. detect_leaks=1 becomes
    // detect_leaks=1:suppressions=.../lsan.supp.
    lsan += std::string(lsan.empty() ? "" : ":") +
            "suppressions=" KV_SOURCE_DIR "/tests/e2e/support/lsan.supp";
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    // The display's logs go under the sandbox's x folder, where Start also puts each program's
    // stem.
    display_ = std::make_unique<XDisplay>(Path("x"));
}

void EndToEndTest::TearDown() {
    // Only failed tests pay for the screenshot and the report.
    if (HasFailure()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string shot = FailureFolder() + "/" + info->test_suite_name() + "." +
                                 info->name() + ".png";
        std::ostringstream report;
        // Screenshot returns false when no tool could make a picture, and the report then says so
        // instead of naming a file.
        report << "Screenshot: " << (display_->Screenshot(shot) ? shot : "(none could be made)")
               << "\nVisible windows:";
        for (const WindowInfo& w : user_.VisibleWindows())
            report << "\n  " << w.id << " \"" << w.title << "\"";
        report << "\nFocused: \"" << user_.FocusedTitle() << "\"";
        // Each program's stdout and then its stderr, under its pid, in the order the test started
        // them.
        for (const auto& p : programs_)
            report << "\nProgram " << p->Pid() << " wrote:\n" << p->Out() << p->Err();
        std::cerr << report.str() << std::endl;
    }
    // Programs are released before the display they were started on, and the display before the
    // sandbox that holds its folder.
    programs_.clear();
    display_.reset();
    SandboxTest::TearDown();
}

ChildProcess& EndToEndTest::Start(const std::string& program,
                                  const std::vector<std::string>& args) {
    return Start(program, args, {});
}

ChildProcess& EndToEndTest::Start(const std::string& program, const std::vector<std::string>& args,
                                  const std::vector<std::string>& extraEnv) {
    // A log stem for each start; e.g. a program at bin/keepvault started second gets
    // x/keepvault-2, so two starts of the same program stay apart.
    const std::string stem =
        Path("x/" + std::filesystem::path(program).filename().string() + "-" +
             std::to_string(++started_));
    // Programs are forced onto Qt's X11 platform plugin with the accessibility bridge off;
    // extraEnv entries follow these fixed ones.
    std::vector<std::string> env{"QT_QPA_PLATFORM=xcb", "NO_AT_BRIDGE=1", "QT_ACCESSIBILITY=0"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // Owned through unique_ptr, so the returned reference stays valid until TearDown even when
    // later pushes move the vector's contents.
    programs_.push_back(std::make_unique<ChildProcess>(program, args, stem, env));
    return *programs_.back();
}

std::string EndToEndTest::Clipboard() const {
    // stderr is dropped so that only the clipboard text reaches out; an empty clipboard gives "".
    return RunCommand("QT_QPA_PLATFORM=xcb " + ShellQuote(DesktopHelperProgram()) +
                      " clipboard 2>/dev/null")
        .out;
}

std::string EndToEndTest::MessageText(const std::string& id) const {
    // Emptied first, so that only this box's copy counts.
    RunCommand("QT_QPA_PLATFORM=xcb " + ShellQuote(DesktopHelperProgram()) +
               " clear-clipboard 2>/dev/null");
    // Without the focus, Ctrl+C would reach another window, so an unfocused box gives "" rather
    // than some other window's text.
    if (!user_.WaitFocusedWindow(id))
        return {};
    user_.Key("ctrl+c");
    std::string text;
    // Polls with the default patience; if nothing arrives in time, text keeps the last empty read.
    WaitUntil([&] { return !(text = Clipboard()).empty(); });
    return text;
}

std::string EndToEndTest::RegistryValue(const std::string& key, const std::string& name) const {
    // An empty name asks for the key's default value with /ve; any other name is passed with /v.
    const CommandResult r = RunCommand(ShellQuote(RegProgram()) + " query " + ShellQuote(key) +
                                       (name.empty() ? " /ve" : " /v " + ShellQuote(name)) +
                                       " 2>/dev/null");
    if (r.status != 0)
        return "<none>";
    // "    NAME    REG_SZ    DATA": the data is what follows the type.
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // On each line the first type found wins; e.g. "    Path    REG_SZ    C:\x y" gives "C:\x
        // y", with the spaces inside the data kept.
        for (const char* type : {"REG_SZ", "REG_DWORD", "REG_EXPAND_SZ", "REG_BINARY"}) {
            const auto at = line.find(type);
            if (at == std::string::npos)
                continue;
            std::string data = line.substr(at + std::string(type).size());
            // Only leading spaces are removed; data made only of spaces gives npos here, and erase
            // then empties the string.
            data.erase(0, data.find_first_not_of(' '));
            return data;
        }
    }
    return "<none>";
}

void EndToEndTest::PressIn(const std::string& title, const std::string& keys) const {
    // An ASSERT in a void helper only returns from the helper; the calling test goes on unless it
    // checks HasFatalFailure.
    ASSERT_FALSE(user_.WaitWindow(title).empty()) << "no window \"" << title << "\"";
    ASSERT_TRUE(user_.WaitFocused(title))
        << "\"" << title << "\" never got the focus (\"" << user_.FocusedTitle() << "\" has it)";
    user_.Key(keys);
}

void EndToEndTest::TypeIn(const std::string& title, const std::string& text) const {
    ASSERT_FALSE(user_.WaitWindow(title).empty()) << "no window \"" << title << "\"";
    ASSERT_TRUE(user_.WaitFocused(title))
        << "\"" << title << "\" never got the focus (\"" << user_.FocusedTitle() << "\" has it)";
    user_.Type(text);
}

void EndToEndTest::PressInWindow(const std::string& id, const std::string& keys) const {
    ASSERT_TRUE(user_.WaitFocusedWindow(id))
        << "window " << id << " (\"" << user_.Title(id) << "\") never got the focus (\""
        << user_.FocusedTitle() << "\" has it)";
    user_.Key(keys);
}

void EndToEndTest::TypeInWindow(const std::string& id, const std::string& text) const {
    ASSERT_TRUE(user_.WaitFocusedWindow(id))
        << "window " << id << " (\"" << user_.Title(id) << "\") never got the focus (\""
        << user_.FocusedTitle() << "\" has it)";
    user_.Type(text);
}

} // namespace kvtest
