// Tessellar as a user drives it: its own process in a real X server, keyboard and mouse.
#include "EndToEndTest.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace kvtest;

namespace {

const char* const kOptions = "HKCU\\Software\\Orvane\\Tessellar 2.0\\Options";
const char* const kAddSubfolders = "Select a folder to add entire files include subfolders:";
const char* const kQuestionTitle = "Tessellar"; // message boxes carry the product title

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class KeepvaultFlowsTest : public EndToEndTest {
protected:
    // A user who has been here before: the licence is accepted, the splash is off.
    void KnownUser() {
        SetOption("Accosiate", "1");
        SetOption("DisplaySplash", "0");
    }
    void SetOption(const std::string& name, const std::string& value) const {
        ASSERT_EQ(Run(ShellQuote(RegProgram()) + " add " + ShellQuote(kOptions) + " /v " + name +
                      " /d " + ShellQuote(value) + " /f >/dev/null")
                      .status,
                  0);
    }

    // tva on the command line, with the password in its environment.
    CommandResult Tva(const std::string& arguments, const std::string& password) const {
        return Run("TVA_PASSWORD=" + ShellQuote(password) + " " + ShellQuote(TvaProgram()) + " " +
                   arguments + " 2>&1");
    }
    // The stored path and name of every entry, in the archive's order.
    std::vector<std::string> Entries(const std::string& archive,
                                     const std::string& password) const {
        const CommandResult listed = Tva("list --tsv " + ShellQuote(archive), password);
        std::vector<std::string> entries;
        std::istringstream lines(listed.out);
        std::string line;
        while (std::getline(lines, line)) {
            const auto tab = line.find('\t');
            const auto second = line.find('\t', tab + 1);
            if (tab == std::string::npos || second == std::string::npos)
                return {"<" + listed.out + ">"};
            const std::string path = line.substr(0, tab);
            const std::string name = line.substr(tab + 1, second - tab - 1);
            entries.push_back(path.empty() ? name : path + "\\" + name);
        }
        return entries;
    }
    // An archive made with tva: each item is tva's "add" arguments (a file, or
    // "--recursive FOLDER").
    std::string MakeArchive(const std::string& name, const std::string& password,
                            const std::vector<std::string>& additions) const {
        const std::string archive = Path(name);
        EXPECT_EQ(Tva("create " + ShellQuote(archive), password).status, 0);
        for (const std::string& added : additions)
            EXPECT_EQ(Tva("add " + ShellQuote(archive) + " " + added, password).status, 0);
        return archive;
    }
    // The size an archive has once keepvault has stored the same files: the same archive
    // made by tva. While keepvault has it open nobody else may read it, so its size on
    // disk is what tells that the work has landed.
    std::uintmax_t SizeOnceStored(const std::vector<std::string>& additions,
                                  const std::vector<std::string>& removals = {}) {
        const std::string reference =
            MakeArchive("reference-" + std::to_string(++references_) + ".tva", "x", additions);
        for (const std::string& entry : removals)
            EXPECT_EQ(Tva("delete " + ShellQuote(reference) + " " + ShellQuote(entry), "x").status,
                      0);
        return fs::file_size(reference);
    }
    static std::uintmax_t SizeOf(const std::string& path) {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        return ec ? 0 : size;
    }

    // The main window of a keepvault process: its title starts with the product title.
    std::string MainWindow(const ChildProcess& program) const {
        std::string id;
        WaitUntil([&] {
            for (const WindowInfo& w : User().VisibleWindows(program.Pid()))
                if (w.title == "Tessellar" || StartsWith(w.title, "Tessellar [")) {
                    id = w.id;
                    return true;
                }
            return false;
        });
        return id;
    }
    // A window whose title begins so ("Password - " and the shortened path).
    std::string WaitWindowStarting(const std::string& start, pid_t pid) const {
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
    // The main window shows an open archive and no process runs.
    bool ArchiveShown(const std::string& main) const {
        const std::string title = User().Title(main);
        return StartsWith(title, "Tessellar [") && EndsWith(title, "]");
    }
    bool WaitArchiveShown(const std::string& main) const {
        return WaitUntil([&] { return ArchiveShown(main); });
    }
    bool WaitTitle(const std::string& id, const std::string& title) const {
        return WaitUntil([&] { return User().Title(id) == title; });
    }

    // Types the password into the password dialog the program shows, and confirms.
    void GivePassword(const ChildProcess& program, const std::string& password) const {
        const std::string dialog = WaitWindowStarting("Password - ", program.Pid());
        ASSERT_FALSE(dialog.empty()) << "no password dialog";
        TypeInWindow(dialog, password);
        PressInWindow(dialog, "Return");
    }
    // Opens the archive keepvault was started on with its password; its main window.
    std::string StartOpen(ChildProcess& program, const std::string& password) const {
        const std::string main = MainWindow(program); // before any message titled alike
        GivePassword(program, password);
        EXPECT_TRUE(WaitArchiveShown(main)) << User().Title(main);
        return main;
    }
    // The message box the program shows now, beside its main window; its text as a user
    // copies it.
    std::string Question(const ChildProcess& program, const std::vector<std::string>& besides,
                         std::string* text = nullptr) const {
        const std::string box = User().WaitAnotherWindow(kQuestionTitle, program.Pid(), besides);
        if (!box.empty() && text)
            *text = MessageText(box);
        return box;
    }

    // Down then Up: the first row ends selected whether or not the list had a current
    // row (Home alone only moves to a current row it is already on, selecting nothing).
    void SelectFirstRow(const std::string& main) const {
        PressInWindow(main, "Down");
        User().Key("Up");
    }

    static bool SameFile(const std::string& a, const std::string& b) {
        return fs::exists(a) && fs::exists(b) && Sandbox::ReadFile(a) == Sandbox::ReadFile(b);
    }

private:
    int references_ = 0;
};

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
    // The placement is kept for the next start.
    EXPECT_NE(RegistryValue(kOptions, "Width"), "<none>");
}

// New Archive, Add Include Subfolders, Extract, Delete, Enter on a row and Ctrl+Q, all by
// keyboard; the archive on disk and the extracted files are what the user asked for.
TEST_F(KeepvaultFlowsTest, ANewArchiveTakesAFolderGivesItBackAndLosesOneEntry) {
    KnownUser();
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 7 + i / 256) & 0xFF);
    const std::vector<std::string> files = {"data/a.txt", "data/b.bin", "data/sub/c d.txt",
                                            "data/sub/deep/e.txt"};
    WriteFile(files[0], "alpha\n");
    WriteFile(files[1], binary);
    WriteFile(files[2], "gamma with a blank in its name\n");
    WriteFile(files[3], "");
    const std::string archive = Path("vault.tva");
    const std::string password = "Se cret!";

    ChildProcess& keepvault = Start(KeepvaultProgram());
    const std::string main = MainWindow(keepvault);
    ASSERT_FALSE(main.empty());

    // New Archive: the name is typed without an extension; the file gets ".tva".
    PressInWindow(main, "ctrl+n");
    TypeIn("Save new archive as", Path("vault"));
    PressIn("Save new archive as", "Return");
    PressIn("New Archive", "alt+p");
    User().Type(password);
    User().Key("Tab");
    User().Type(password);
    User().Key("alt+c");
    ASSERT_TRUE(WaitArchiveShown(main)) << User().Title(main);
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(Path("vault")));

    // Add Include Subfolders.
    PressInWindow(main, "ctrl+i");
    TypeIn(kAddSubfolders, Path("data"));
    PressIn(kAddSubfolders, "Return");
    const auto withAll = SizeOnceStored({"--recursive " + ShellQuote(Path("data"))});
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(archive) == withAll && ArchiveShown(main); }))
        << SizeOf(archive) << " of " << withAll;

    // Extract the entire archive to the default folder beside it.
    PressInWindow(main, "ctrl+e");
    PressIn("Extract", "alt+a");
    User().Key("alt+e");
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& file : files)
            if (!SameFile(Path(file), Path("vault/" + file)))
                return false;
        return ArchiveShown(main);
    }));

    // Del on the first row asks, then the entry is gone from the archive.
    SelectFirstRow(main);
    User().Key("Delete");
    std::string asked;
    const std::string question = Question(keepvault, {main}, &asked);
    ASSERT_FALSE(question.empty());
    EXPECT_TRUE(Contains(asked, "Are you sure you want to delete this one file from the archive '" +
                                    archive + "'?"))
        << asked;
    PressInWindow(question, "alt+y");
    const auto withoutFirst =
        SizeOnceStored({"--recursive " + ShellQuote(Path("data"))}, {"data\\a.txt"});
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(archive) == withoutFirst && ArchiveShown(main); }))
        << SizeOf(archive) << " expected " << withoutFirst;

    // Enter on a row extracts it, as a double-click does: only that file comes out.
    fs::remove_all(Path("vault"));
    SelectFirstRow(main);
    User().Key("Return");
    PressIn("Extract", "alt+e"); // "Selected File(s)" is chosen for a selected row
    ASSERT_TRUE(WaitUntil(
        [&] { return SameFile(Path(files[1]), Path("vault/" + files[1])) && ArchiveShown(main); }));
    EXPECT_FALSE(fs::exists(Path("vault/data/sub")));

    PressInWindow(main, "ctrl+q");
    EXPECT_EQ(keepvault.WaitExit(Patience()), 0);
    EXPECT_EQ(
        Entries(archive, password),
        (std::vector<std::string>{"data\\b.bin", "data\\sub\\c d.txt", "data\\sub\\deep\\e.txt"}));
    EXPECT_EQ(Tva("test " + ShellQuote(archive), password).status, 0);
}

TEST_F(KeepvaultFlowsTest, AWrongPasswordIsRefusedAndTheRightOneOpens) {
    KnownUser();
    WriteFile("docs/letter.txt", "Dear Nina,\n");
    const std::string archive =
        MakeArchive("letters.tva", "right one", {"--recursive " + ShellQuote(Path("docs"))});

    ChildProcess& keepvault = Start(KeepvaultProgram(), {archive});
    const std::string main = MainWindow(keepvault);
    GivePassword(keepvault, "wrong one");
    std::string said;
    const std::string refusal = Question(keepvault, {main}, &said);
    ASSERT_FALSE(refusal.empty());
    EXPECT_TRUE(Contains(said, "Password is incorrect, access denied.")) << said;
    PressInWindow(refusal, "Return");
    EXPECT_TRUE(WaitTitle(main, "Tessellar")) << User().Title(main);

    // Again through File > Open Archive, with the right password.
    PressInWindow(main, "alt+f");
    User().Key("o");
    TypeIn("Open Archive", archive);
    PressIn("Open Archive", "Return");
    GivePassword(keepvault, "right one");
    ASSERT_TRUE(WaitArchiveShown(main)) << User().Title(main);
    PressInWindow(main, "ctrl+e");
    PressIn("Extract", "alt+e");
    EXPECT_TRUE(WaitUntil(
        [&] { return SameFile(Path("docs/letter.txt"), Path("letters/docs/letter.txt")); }));

    User().CloseBox(main);
    EXPECT_EQ(keepvault.WaitExit(Patience()), 0);
}

TEST_F(KeepvaultFlowsTest, AnArchiveOpenInAnotherWindowIsSaidSoAndOpensOnceItIsFree) {
    KnownUser();
    WriteFile("docs/a.txt", "a");
    const std::string archive =
        MakeArchive("shared.tva", "pw", {"--recursive " + ShellQuote(Path("docs"))});

    ChildProcess& first = Start(KeepvaultProgram(), {archive});
    const std::string firstMain = StartOpen(first, "pw");
    ChildProcess& second = Start(KeepvaultProgram(), {archive});
    const std::string secondMain = MainWindow(second);
    GivePassword(second, "pw");
    std::string said;
    const std::string refusal = Question(second, {secondMain}, &said);
    ASSERT_FALSE(refusal.empty());
    // What the engine knows, not a guess about the file's format.
    EXPECT_TRUE(
        Contains(said, "The archive '" + archive + "' is open in another program or window."))
        << said;
    EXPECT_FALSE(Contains(said, "Invalid file format")) << said;
    PressInWindow(refusal, "Return");
    EXPECT_TRUE(WaitTitle(secondMain, "Tessellar"));
    EXPECT_TRUE(ArchiveShown(firstMain)); // the first window keeps it

    User().Activate(firstMain); // the user turns to the first window and closes it
    PressInWindow(firstMain, "ctrl+q");
    EXPECT_EQ(first.WaitExit(Patience()), 0);
    User().Activate(secondMain);
    PressInWindow(secondMain, "ctrl+o");
    TypeIn("Open Archive", archive);
    PressIn("Open Archive", "Return");
    GivePassword(second, "pw");
    EXPECT_TRUE(WaitArchiveShown(secondMain)) << User().Title(secondMain);
    PressInWindow(secondMain, "ctrl+q");
    EXPECT_EQ(second.WaitExit(Patience()), 0);
}

// The close box during a long addition asks first; Yes stops the addition at its next
// safe point and the archive keeps every file added before.
TEST_F(KeepvaultFlowsTest, ClosingDuringALongAdditionAsksAndLeavesAWholeArchive) {
    KnownUser();
    WriteFile("kept/old.txt", "old");
    const std::string archive =
        MakeArchive("big.tva", "pw", {"--recursive " + ShellQuote(Path("kept"))});
    WriteFile("load/a1.txt", "first");
    WriteFile("load/a2.txt", "second");
    // Large and sparse: it costs no disk to make, and its copy takes seconds.
    const std::string huge = WriteFile("load/huge.bin", "");
    fs::resize_file(huge, 1024u * 1024u * 1024u);
    const auto beforeHuge =
        SizeOnceStored({"--recursive " + ShellQuote(Path("kept")), ShellQuote(Path("load/a1.txt")),
                        ShellQuote(Path("load/a2.txt"))});

    ChildProcess& keepvault = Start(KeepvaultProgram(), {archive});
    const std::string main = StartOpen(keepvault, "pw");
    PressInWindow(main, "ctrl+i");
    TypeIn(kAddSubfolders, Path("load"));
    PressIn(kAddSubfolders, "Return");
    const std::string progress = User().WaitWindow("Addition Process", keepvault.Pid());
    ASSERT_FALSE(progress.empty());
    // Once the big file is on its way, the program is held still while the user closes
    // its window: the close waits for it, and meets it in the middle of the copy.
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(archive) > beforeHuge + (1u << 20); }))
        << SizeOf(archive);
    keepvault.Pause();
    EXPECT_TRUE(EndsWith(User().Title(main), "] (Busy)")) << User().Title(main);
    User().CloseBox(main);
    keepvault.Resume();

    std::string asked;
    const std::string question = Question(keepvault, {main, progress}, &asked);
    ASSERT_FALSE(question.empty());
    EXPECT_TRUE(Contains(asked, "Are you sure you want to cancel the process?")) << asked;
    PressInWindow(question, "alt+y");
    // Cancelled, and the window stays.
    ASSERT_TRUE(WaitUntil([&] {
        return ArchiveShown(main) && User().FindWindow("Addition Process", keepvault.Pid()).empty();
    }));
    EXPECT_TRUE(keepvault.Running());
    EXPECT_EQ(SizeOf(archive), beforeHuge); // the unfinished entry is taken back
    PressInWindow(main, "ctrl+q");
    EXPECT_EQ(keepvault.WaitExit(Patience()), 0);

    EXPECT_EQ(Entries(archive, "pw"),
              (std::vector<std::string>{"kept\\old.txt", "load\\a1.txt", "load\\a2.txt"}));
    const CommandResult tested = Tva("test " + ShellQuote(archive), "pw");
    EXPECT_EQ(tested.status, 0) << tested.out;
}

// Files and folders dragged from another program onto the list are added as Add Files
// and Add Include Subfolders add them.
TEST_F(KeepvaultFlowsTest, FilesAndFoldersDroppedOnTheListAreAdded) {
    KnownUser();
    const std::string archive = MakeArchive("drops.tva", "pw", {});
    const std::string loose = WriteFile("desk/note.txt", "note");
    WriteFile("desk/tree/x.txt", "x");
    WriteFile("desk/tree/branch/y.txt", "yy");

    ChildProcess& keepvault = Start(KeepvaultProgram(), {archive});
    const std::string main = StartOpen(keepvault, "pw");
    ChildProcess& source = Start(DesktopHelperProgram(), {"drag", loose, Path("desk/tree")});
    const std::string from = User().WaitWindow("Drag source", source.Pid());
    ASSERT_FALSE(from.empty());
    // Out of the way of the list.
    User().MoveWindow(from, 900, 780);
    const WindowGeometry to = User().Geometry(main);

    // Press, move until the drag starts, move over the list until it takes the files,
    // release.
    User().MouseDown(from, 60, 60);
    int step = 0;
    ASSERT_TRUE(WaitUntil([&] {
        User().MouseMove(from, 80 + 10 * (++step % 4), 70);
        return Contains(source.Out(), "drag started");
    })) << source.Out();
    ASSERT_TRUE(WaitUntil([&] {
        User().MouseMove(main, to.width / 2 + (++step % 3), to.height * 3 / 4);
        return Contains(source.Out(), "target accepts copy");
    })) << source.Out();
    User().MouseUp();
    ASSERT_TRUE(WaitUntil([&] { return Contains(source.Out(), "dropped copy"); })) << source.Out();

    const auto stored =
        SizeOnceStored({ShellQuote(loose), "--recursive " + ShellQuote(Path("desk/tree"))});
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(archive) == stored && ArchiveShown(main); }))
        << SizeOf(archive) << " of " << stored;
    PressInWindow(main, "ctrl+q");
    EXPECT_EQ(keepvault.WaitExit(Patience()), 0);
    EXPECT_EQ(Entries(archive, "pw"),
              (std::vector<std::string>{"desk\\note.txt", "tree\\branch\\y.txt", "tree\\x.txt"}));
}

// F1 with no program to open the help page says so and where the page is.
TEST_F(KeepvaultFlowsTest, HelpWithNothingToOpenItSaysWhereThePageIs) {
    KnownUser();
    // As xdg-open answers on a desktop without a browser; and no opener at all.
    const std::string opener = WriteFile(
        "no-browser/xdg-open",
        "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    ::chmod(opener.c_str(), 0755);
    fs::create_directories(Path("nothing"));
    const std::string page =
        fs::path(KeepvaultProgram()).parent_path().string() + "/help/index.htm";
    for (const std::string& path : {Path("no-browser"), Path("nothing")}) {
        SCOPED_TRACE(path);
        ChildProcess& keepvault = Start(KeepvaultProgram(), {}, {"PATH=" + path});
        const std::string main = MainWindow(keepvault);
        ASSERT_FALSE(main.empty());
        PressInWindow(main, "F1");
        std::string said;
        const std::string box = Question(keepvault, {main}, &said);
        ASSERT_FALSE(box.empty());
        EXPECT_TRUE(Contains(said, "'" + page + "'")) << said;
        EXPECT_TRUE(Contains(said, "No program is set up to open the help page")) << said;
        PressInWindow(box, "Return");
        ASSERT_TRUE(User().WaitGoneWindow(box));
        PressInWindow(main, "ctrl+q");
        EXPECT_EQ(keepvault.WaitExit(Patience()), 0);
    }
}

// A placement stored on a larger screen, or before the display scale doubled, is fitted
// into the screen.
TEST_F(KeepvaultFlowsTest, AStoredPlacementLargerThanTheScreenIsFitted) {
    KnownUser();
    const struct {
        const char* scale;
        int width, height; // pixels at the time it was stored
    } cases[] = {{"1", 3000, 2400}, {"2", 1200, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        SetOption("Left", "0");
        SetOption("Top", "0");
        SetOption("Width", std::to_string(c.width * 15));
        SetOption("Height", std::to_string(c.height * 15));
        SetOption("WState", "0");
        ChildProcess& keepvault =
            Start(KeepvaultProgram(), {}, {"QT_SCALE_FACTOR=" + std::string(c.scale)});
        const std::string main = MainWindow(keepvault);
        ASSERT_FALSE(main.empty());
        PressInWindow(main, "Home"); // shown and taking keys
        const WindowGeometry g = User().Geometry(main);
        // The screen is 1280x1024; the window's frame lies around what xdotool reports.
        EXPECT_GE(g.x, 0);
        EXPECT_GE(g.y, 0);
        EXPECT_LE(g.x + g.width, 1280) << g.x << "+" << g.width;
        EXPECT_LE(g.y + g.height, 1024) << g.y << "+" << g.height;
        PressInWindow(main, "ctrl+q");
        EXPECT_EQ(keepvault.WaitExit(Patience()), 0);
    }
}

} // namespace
