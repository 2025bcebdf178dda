// The file, view and help commands of the main window, each through its menu item,
// toolbar button and key, with the questions answered by the scripted prompt.
#include "WindowFixture.h"

#include "HelpFile.h"
#include "frmOptions.h"

#include <QCheckBox>
#include <QPushButton>

#include <QHeaderView>
#include <QLineEdit>
#include <QStatusBar>

namespace MsgAnswer = manager::MsgAnswer;
namespace MsgStyle = manager::MsgStyle;

namespace kvtest {
namespace {

// Each TEST_P runs three times, once per Via value of the instantiation below, so a command is
// checked through its menu item, its tool button and its key.
class CommandsTest : public WindowTest, public ::testing::WithParamInterface<Via> {};

// Turns a std::string path into the QString that the window's texts are compared with.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The prompt answers the file dialog with the archive, then the password question with secret.
// Give receives the action name, the tool button index and the key of the command, and the
// parameter picks which of them is used.
TEST_P(CommandsTest, OpenWithTheRightPasswordFillsTheList) {
    const std::string archive =
        MakeArchive("box.tva", "secret", {{"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}});
    manager::frmMain& w = Window();
    prompt_.Files({Q(archive)}).Text("secret");
    Give(GetParam(), "mOpen", 1, Qt::CTRL | Qt::Key_O);

    ASSERT_EQ(prompt_.Asked().size(), 2u) << ViaName(GetParam());
    // For the file dialog, the record holds the caption as text and the filter as title.
    EXPECT_EQ(prompt_.Asked()[0].kind, "ShowOpenDialog");
    EXPECT_EQ(prompt_.Asked()[0].text, "Open Archive");
    EXPECT_EQ(prompt_.Asked()[0].title, "*.tva Tessellar Encrypted Archive|*.tva");
    EXPECT_EQ(prompt_.Asked()[1].kind, "AskPassword");
    EXPECT_EQ(prompt_.Asked()[1].text, "test comment");
    EXPECT_EQ(prompt_.Asked()[1].title, Q(archive));
    EXPECT_EQ(w.List()->RowCount(), 2);
    EXPECT_EQ(w.ArchiveName(), Q(archive));
    EXPECT_EQ(w.PathBox()->text(), Q(archive));
    EXPECT_EQ(w.windowTitle(),
              "Tessellar [" + Q(manager::IO().TextSmaller(archive, 30, "/")) + "]");
    // Every command that needs an open archive is now enabled, both in the menu and as tool
    // buttons 2 to 7.
    for (const char* item :
         {"mClose", "mProperties", "mAddFiles", "mExtract", "mDelete", "mRefresh"})
        EXPECT_TRUE(w.Action(item)->isEnabled()) << item;
    for (int i = 2; i <= 7; ++i)
        EXPECT_TRUE(w.ToolButton(i)->isEnabled()) << i;
}

// Created answers the new-archive dialog with a path and a password. The archive is opened at once
// with that password, so no second question comes, and it carries the engine's default comment.
TEST_P(CommandsTest, NewArchiveIsCreatedAndOpenedWithoutAskingThePassword) {
    manager::frmMain& w = Window();
    const QString path = Q(Path("made.tva"));
    prompt_.Created(path, "pw");
    Give(GetParam(), "mNew", 0, Qt::CTRL | Qt::Key_N);

    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].kind, "AskNewArchive");
    EXPECT_EQ(w.ArchiveName(), path);
    EXPECT_TRUE(w.Engine().IsOpen());
    EXPECT_EQ(w.List()->RowCount(), 0);
    EXPECT_EQ(Q(w.Engine().Comment()), "Tessellar Encrypted Archive Format 1.0");
}

// Closing asks nothing and turns off everything that needs an archive, while tool buttons 0, 1 and
// 8 stay enabled.
TEST_P(CommandsTest, CloseEmptiesTheWindow) {
    const std::string archive = MakeArchive("box.tva", "pw", {{"d/a.txt", "x"}});
    manager::frmMain& w = Window();
    OpenThrough(archive, "pw");
    ASSERT_TRUE(w.Engine().IsOpen());
    prompt_.Clear();
    Give(GetParam(), "mClose", 2, Qt::CTRL | Qt::Key_X);

    EXPECT_TRUE(prompt_.Asked().empty());
    EXPECT_FALSE(w.Engine().IsOpen());
    EXPECT_EQ(w.windowTitle(), "Tessellar");
    EXPECT_TRUE(w.PathBox()->text().isEmpty());
    EXPECT_EQ(w.List()->RowCount(), 0);
    EXPECT_FALSE(w.Action("mExtract")->isEnabled());
    for (int i = 2; i <= 7; ++i)
        EXPECT_FALSE(w.ToolButton(i)->isEnabled()) << i;
    for (int i : {0, 1, 8})
        EXPECT_TRUE(w.ToolButton(i)->isEnabled()) << i;
}

// ViaTestName names each instance after its way of giving the command.
INSTANTIATE_TEST_SUITE_P(Ways, CommandsTest,
                         ::testing::Values(Via::Menu, Via::Toolbar, Via::Shortcut), ViaTestName);

// These commands are tested one way only, mostly through their menu actions.
class FileCommandsTest : public WindowTest {};

// Three questions come in turn: the file dialog, the password (answered wrong) and the refusal,
// answered Ok. The joined list is printed when the count is off.
TEST_F(FileCommandsTest, WrongPasswordLeavesNoArchiveOpen) {
    const std::string archive = MakeArchive("box.tva", "right", {{"d/a.txt", "x"}});
    manager::frmMain& w = Window();
    prompt_.Files({Q(archive)}).Text("wrong").Code(MsgAnswer::Ok);
    w.Action("mOpen")->trigger();

    QStringList asked;
    for (const auto& q : prompt_.Asked())
        asked << q.kind + ": " + q.text;
    ASSERT_EQ(prompt_.Asked().size(), 3u) << asked.join(" | ").toStdString();
    EXPECT_EQ(prompt_.Asked()[2].text, "Password is incorrect, access denied.");
    EXPECT_EQ(prompt_.Asked()[2].style, MsgStyle::Exclamation);
    EXPECT_EQ(prompt_.Asked()[2].title, "Tessellar");
    EXPECT_FALSE(w.Engine().IsOpen());
    EXPECT_EQ(w.windowTitle(), "Tessellar");
    EXPECT_FALSE(w.Action("mClose")->isEnabled());
}

// The window's open fails with the message for an archive held elsewhere, not with a format
// message, and leaves the window empty.
TEST_F(FileCommandsTest, AnArchiveHeldByAnotherWindowIsReportedInTheEnginesWords) {
    const std::string archive = MakeArchive("box.tva", "pw", {{"d/a.txt", "x"}});
    LatchServ other; // another window of the program has it open
    other.SetArchive(archive);
    other.SetPassword("pw");
    ASSERT_TRUE(other.OpenArchive() & latch::Success);
    manager::frmMain& w = Window();
    prompt_.Files({Q(archive)}).Text("pw").Code(MsgAnswer::Ok);
    w.Action("mOpen")->trigger();

    ASSERT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    EXPECT_EQ(prompt_.Texts("MsgBox")[0],
              "The archive '" + Q(archive) + "' is open in another program or window.");
    EXPECT_FALSE(w.Engine().IsOpen());
    EXPECT_EQ(w.windowTitle(), "Tessellar");

    // A real format fault still reads as one.
    other.CloseArchive();
    // The TVA1 magic followed by 100 x bytes gets past the first format check, so the password is
    // asked, and opening then fails with the format message.
    const std::string plain = WriteFile("plain.tva", std::string("TVA1") + std::string(100, 'x'));
    prompt_.Clear();
    prompt_.Files({Q(plain)}).Text("pw").Code(MsgAnswer::Ok);
    w.Action("mOpen")->trigger();
    ASSERT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    EXPECT_EQ(prompt_.Texts("MsgBox")[0], "Invalid file format, file is not a TVA 1.0.");
}

// Activate lets the key click reach the window. As in the other exit tests, processEvents is
// called before the checks so that queued events have run.
TEST_F(FileCommandsTest, CtrlQExits) {
    manager::frmMain& w = Window();
    Activate();
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Unloaded());
    EXPECT_FALSE(w.isVisible());
}

// Text without the magic and an empty file are both refused right after the file dialog: two
// questions, no password prompt, and the engine stays closed.
TEST_F(FileCommandsTest, FilesThatAreNotArchivesAreRefusedBeforeAnyPassword) {
    const std::string cases[] = {WriteFile("plain.tva", "just some text, no archive here"),
                                 WriteFile("empty.tva", "")};
    manager::frmMain& w = Window();
    for (const std::string& file : cases) {
        prompt_.Clear();
        prompt_.Files({Q(file)}).Code(MsgAnswer::Ok);
        w.Action("mOpen")->trigger();
        ASSERT_EQ(prompt_.Asked().size(), 2u) << file;
        EXPECT_EQ(prompt_.Asked()[1].text,
                  "'" + Q(file) +
                      "'\r\nis not a Tessellar Encrypted Archive (TVA 1.0) file format.\r\n\r\nOr "
                      "Archive already opened.");
        EXPECT_EQ(prompt_.Asked()[1].style, MsgStyle::Exclamation);
        EXPECT_FALSE(w.Engine().IsOpen());
    }
}

// cut has the magic and 40 zero bytes, while half is a real archive cut to 200 bytes. Either check
// may refuse a file, so both messages are accepted, but exactly one message may come and nothing
// stays open.
TEST_F(FileCommandsTest, DamagedArchiveIsReportedAfterThePassword) {
    // The right magic and nothing else: the format test passes, opening does not.
    const std::string cut = WriteFile("cut.tva", std::string("TVA1") + std::string(40, '\0'));
    const std::string good = MakeArchive("good.tva", "pw", {{"d/a.txt", "x"}});
    std::string damaged = ReadFile(good);
    damaged.resize(200); // the header cut in half
    const std::string half = WriteFile("half.tva", damaged);
    manager::frmMain& w = Window();
    for (const std::string& file : {cut, half}) {
        prompt_.Clear();
        prompt_.Files({Q(file)}).Text("pw").Code(MsgAnswer::Ok);
        w.Action("mOpen")->trigger();
        const auto messages = prompt_.Texts("MsgBox");
        ASSERT_EQ(messages.size(), 1u) << file;
        EXPECT_TRUE(messages[0] == "Invalid file format, file is not a TVA 1.0." ||
                    messages[0].endsWith("Or Archive already opened."))
            << messages[0].toStdString();
        EXPECT_FALSE(w.Engine().IsOpen());
        EXPECT_EQ(w.windowTitle(), "Tessellar");
    }
}

// Dropping the last 2 bytes cuts into the data of d/b.txt, the last entry. The archive still opens
// and lists both rows, after one message naming the damaged entry.
TEST_F(FileCommandsTest, AnArchiveCutShortOpensWithAWarning) {
    // The last entry's data runs past the end of the file: what comes before it is intact
    // and can be taken out, but the window says that the archive is damaged.
    const std::string good = MakeArchive("good.tva", "pw", {{"d/a.txt", "x"}, {"d/b.txt", "bbbb"}});
    std::string damaged = ReadFile(good);
    damaged.resize(damaged.size() - 2);
    const std::string cut = WriteFile("cut.tva", damaged);
    manager::frmMain& w = Window();
    prompt_.Files({Q(cut)}).Text("pw").Code(MsgAnswer::Ok);
    w.Action("mOpen")->trigger();
    const auto messages = prompt_.Texts("MsgBox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Fatal Error: Archive was cut short, data lost possible: the data of "
                           "'d\\b.txt' runs past its end.");
    EXPECT_TRUE(w.Engine().IsOpen());
    EXPECT_EQ(w.List()->RowCount(), 2);
}

// An empty answer to the password question counts as cancel, so the archive opened before stays
// open with its one row.
TEST_F(FileCommandsTest, CancelledPasswordKeepsTheArchiveThatWasOpen) {
    const std::string first = MakeArchive("one.tva", "pw", {{"d/a.txt", "x"}});
    const std::string second = MakeArchive("two.tva", "pw", {});
    manager::frmMain& w = Window();
    OpenThrough(first, "pw");
    prompt_.Files({Q(second)}).Text("");
    w.Action("mOpen")->trigger();
    EXPECT_EQ(w.ArchiveName(), Q(first));
    EXPECT_TRUE(w.Engine().IsOpen());
    EXPECT_EQ(w.List()->RowCount(), 1);
}

// Choosing the open archive again asks no password and keeps it open.
TEST_F(FileCommandsTest, OpeningTheOpenArchiveAgainAsksNothing) {
    const std::string archive = MakeArchive("box.tva", "pw", {{"d/a.txt", "x"}});
    manager::frmMain& w = Window();
    OpenThrough(archive, "pw");
    prompt_.Clear();
    prompt_.Files({Q(archive)});
    w.Action("mOpen")->trigger();
    EXPECT_EQ(prompt_.Asked().size(), 1u); // the open dialog only
    EXPECT_TRUE(w.Engine().IsOpen());
}

// box.tva and BOX.tva are separate files here, so opening the second replaces the first, and the
// first's one row disappears.
TEST_F(FileCommandsTest, ANameDifferingOnlyInCaseIsAnotherArchive) {
    const std::string lower = MakeArchive("box.tva", "pw", {{"d/a.txt", "x"}});
    const std::string upper = MakeArchive("BOX.tva", "pw", {});
    manager::frmMain& w = Window();
    OpenThrough(lower, "pw");
    OpenThrough(upper, "pw");
    EXPECT_EQ(w.ArchiveName(), Q(upper));
    EXPECT_EQ(w.List()->RowCount(), 0);
    // The same file under another spelling of its path only gets the focus.
    prompt_.Clear();
    // src/../BOX.tva names the same file as the open archive, so only the file dialog is asked and
    // nothing changes.
    prompt_.Files({Q(Path("src/../BOX.tva"))});
    w.Action("mOpen")->trigger();
    EXPECT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(w.ArchiveName(), Q(upper));
}

// Creating a new archive over the path of the open one is refused with a message, answered Ok.
// After closing, the archive still holds its 7-byte entry.
TEST_F(FileCommandsTest, NewOverTheOpenArchiveIsRefusedAndKeepsIt) {
    const std::string archive = MakeArchive("box.tva", "pw", {{"d/a.txt", "keep me"}});
    manager::frmMain& w = Window();
    OpenThrough(archive, "pw");
    prompt_.Clear();
    prompt_.Created(Q(archive), "other").Code(MsgAnswer::Ok);
    w.Action("mNew")->trigger();
    ASSERT_EQ(prompt_.Asked().size(), 2u);
    EXPECT_EQ(prompt_.Asked()[1].text,
              "Error during archive creation, Archive maybe in use by another application or "
              "already opened. Access denied.");
    w.Action("mClose")->trigger();
    EXPECT_EQ(Entries(archive, "pw"), std::vector<std::string>{"d\\a.txt=7"});
}

// An empty path and password answer the new-archive dialog as a cancel: one question and no
// archive.
TEST_F(FileCommandsTest, CancelledNewDialogCreatesNothing) {
    manager::frmMain& w = Window();
    prompt_.Created({}, {});
    w.Action("mNew")->trigger();
    EXPECT_FALSE(w.Engine().IsOpen());
    EXPECT_EQ(prompt_.Asked().size(), 1u);
}

// The properties text is built by ContentsList::PropertiesMessage from the archive path and the
// entry count, 2 here.
TEST_F(FileCommandsTest, PropertiesShowTheArchiveMessage) {
    const std::string archive = MakeArchive("box.tva", "pw", {{"d/a.txt", "x"}, {"d/b.txt", "y"}});
    manager::frmMain& w = Window();
    OpenThrough(archive, "pw");
    prompt_.Clear();
    prompt_.Code(MsgAnswer::Ok);
    w.Action("mProperties")->trigger();
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].text, manager::ContentsList::PropertiesMessage(Q(archive), 2));
    EXPECT_EQ(prompt_.Asked()[0].title, "Archive Properties");
    EXPECT_EQ(prompt_.Asked()[0].style, MsgStyle::Information);
}

// ClearRows empties only the list, so a row count of 1 afterwards shows the archive was read
// again. The menu item and F5 are each tried, and neither asks anything.
TEST_F(FileCommandsTest, RefreshReloadsTheList) {
    const std::string archive = MakeArchive("box.tva", "pw", {{"d/a.txt", "x"}});
    manager::frmMain& w = Window();
    OpenThrough(archive, "pw");
    prompt_.Clear();
    w.List()->ClearRows();
    w.Action("mRefresh")->trigger();
    EXPECT_EQ(w.List()->RowCount(), 1);
    w.List()->ClearRows();
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.List()->RowCount(), 1);
    EXPECT_TRUE(prompt_.Asked().empty());
}

// Two empty file answers cancel both dialogs: Return in the path box and tool button 8 each open
// the Open dialog.
TEST_F(FileCommandsTest, PathBoxEnterAndTheDotsButtonRunOpen) {
    manager::frmMain& w = Window();
    prompt_.Files({}).Files({});
    QTest::keyClick(w.PathBox(), Qt::Key_Return);
    w.ToolButton(8)->click();
    ASSERT_EQ(prompt_.Asked().size(), 2u);
    EXPECT_EQ(prompt_.Asked()[0].text, "Open Archive");
    EXPECT_EQ(prompt_.Asked()[1].text, "Open Archive");
}

// With nothing open, a left double click in the list runs Open and a right one does nothing. With
// an archive open, the left double click asks for the extract options instead.
TEST_F(FileCommandsTest, DoubleClickInTheListExtractsOrOpens) {
    const std::string archive = MakeArchive("box.tva", "pw", {{"d/a.txt", "x"}});
    manager::frmMain& w = Window();
    prompt_.Files({});
    QTest::mouseDClick(w.List()->viewport(), Qt::LeftButton);
    QTest::mouseDClick(w.List()->viewport(), Qt::RightButton); // does nothing
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].text, "Open Archive");
    OpenThrough(archive, "pw");
    prompt_.Clear();
    prompt_.Extract({}, false, true);
    QTest::mouseDClick(w.List()->viewport(), Qt::LeftButton);
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].kind, "AskExtractOptions");
}

// An Enter event sent straight to a tool button puts its description in the status bar, and each
// text ends with a space.
TEST_F(FileCommandsTest, ToolbarHoverShowsItsText) {
    manager::frmMain& w = Window();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.ToolButton(0), &enter);
    EXPECT_EQ(w.StatusText(), "New: Create a new archive. ");
    QApplication::sendEvent(w.ToolButton(8), &enter);
    EXPECT_EQ(w.StatusText(), "Open: Open an existing archive. ");
}

TEST_F(FileCommandsTest, OptionsAreStoredAndApplied) {
    manager::frmMain& w = Window();
    manager::OptionsAnswer options;
    options.Accepted = true;
    options.DisplaySplash = false;
    options.DisplayOpenDialog = true;
    options.Toolbar = false;
    options.StatusBar = false;
    options.Associate = false;
    options.AssociateChanged = true;
    options.ExtractFolder = Q(Path("out"));
    manager::AssociateArchiveType(false);
    prompt_.Options(options);
    // Ctrl+T opens the options, which are answered with options.
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);

    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].style, 3); // toolbar and status bar were shown
    // Accepted answers are stored as the strings 0 and 1.
    EXPECT_EQ(manager::GetAppSetting("Options", "DisplaySplash", "x"), "0");
    EXPECT_EQ(manager::GetAppSetting("Options", "DisplayOpenDialog", "x"), "1");
    EXPECT_EQ(manager::GetAppSetting("Options", "Accosiate", "x"), "0");
    EXPECT_EQ(manager::GetAppSetting("Options", "ExtractFolder", "x"), Q(Path("out")));
    EXPECT_FALSE(w.ToolbarMark());
    EXPECT_FALSE(w.StatusBarMark());
    EXPECT_FALSE(w.Toolbar()->isVisible());
    EXPECT_FALSE(w.StatusBar()->isVisible());
    EXPECT_EQ(manager::IO().GetRegValue("", "", "", "<none>", ".tva", 0x80000000u), "<none>");

    // Cancelled: nothing changes; untouched association box: nothing written.
    prompt_.Options({});
    w.Action("mOptions")->trigger();
    EXPECT_EQ(manager::GetAppSetting("Options", "DisplayOpenDialog", "x"), "1");
    // An accepted answer with Associate true but AssociateChanged false must not write the
    // association.
    options.AssociateChanged = false;
    options.Associate = true;
    prompt_.Options(options);
    w.Action("mOptions")->trigger();
    EXPECT_EQ(manager::IO().GetRegValue("", "", "", "<none>", ".tva", 0x80000000u), "<none>");
}

// Runs twice, once answered and once cancelled, each time with a fresh window dropped at the end.
// answer.during reads the status bar while the password dialog is open, when it shows the archive
// name shortened to 12.
TEST_F(FileCommandsTest, StatusBarNamesThePasswordDialogWhileItIsOpen) {
    const std::string archive = MakeArchive("a-long-archive-name.tva", "secret", {{"a.txt", "a"}});
    const QString caption = "Password - " + Q(manager::IO().TextSmaller(archive, 12, "/")) + " ";
    for (const QString& password : {QString("secret"), QString()}) {
        SCOPED_TRACE(password.isEmpty() ? "cancelled" : "answered");
        manager::frmMain& w = Window();
        QString during;
        Answer answer;
        answer.text = password;
        answer.during = [&] { during = w.StatusText(); };
        prompt_.Files({Q(archive)}).Push(std::move(answer));
        w.Action("mOpen")->trigger();
        EXPECT_EQ(during, caption);
        // Closed: emptied, then an opened archive's list tells its totals there.
        if (password.isEmpty())
            EXPECT_EQ(w.StatusText(), "");
        else
            EXPECT_TRUE(w.StatusText().startsWith("Selected 0 file(s)"))
                << w.StatusText().toStdString();
        EXPECT_EQ(w.Engine().IsOpen(), !password.isEmpty());
        DropWindow();
    }
}

// Answers the Options command with the program's own dialog, used as a person would.
class DialogOptionsPrompt : public ScriptedPrompt {
public:
    // When true, the association box is clicked once, which flips its state.
    bool clickAssociation = false;
    // Creates the options dialog, sets its bar checks from the window's state, clicks the
    // association box chks5 when asked to, presses cmdOk and returns what the dialog answers.
    manager::OptionsAnswer AskOptions(QWidget* owner, bool toolbarShown,
                                      bool statusBarShown) override {
        const auto dialog = manager::frmOptions::AnswerOnly(owner);
        dialog->SetBarStates(toolbarShown, statusBarShown);
        if (clickAssociation)
            dialog->findChild<QCheckBox*>("chks5")->click();
        dialog->findChild<QPushButton*>("cmdOk")->click();
        return dialog->Answer();
    }
};

// SetAssociator replaces the association work with a recorder of its remove flag, so only the
// calls are checked: a change makes one call and no change makes none.
TEST_F(FileCommandsTest, OptionsRunTheAssociationOncePerChange) {
    manager::frmMain& w = Window();
    DialogOptionsPrompt dialogs;
    std::vector<bool> removals;
    w.SetAssociator([&](bool remove) { removals.push_back(remove); });

    dialogs.clickAssociation = true; // checked at start: the click unchecks it
    w.Action("mOptions")->trigger();
    EXPECT_EQ(removals, std::vector<bool>{true});
    EXPECT_EQ(manager::GetAppSetting("Options", "Accosiate", "x"), "0");

    dialogs.clickAssociation = false;
    w.Action("mOptions")->trigger();
    // No click means no change and no call.
    EXPECT_EQ(removals, std::vector<bool>{true});

    dialogs.clickAssociation = true;
    w.Action("mOptions")->trigger();
    EXPECT_EQ(removals, (std::vector<bool>{true, false}));
    EXPECT_EQ(manager::GetAppSetting("Options", "Accosiate", "x"), "1");
    EXPECT_EQ(manager::GetAppSetting("Options", "ExtractFolder", "x"), "/archive");
    // Makes the fixture's prompt the program's prompt again before dialogs goes out of scope.
    manager::SetPrompt(&prompt_);
}

// Each view command flips both its menu mark and the visibility of its bar.
TEST_F(FileCommandsTest, ViewCommandsToggleToolbarAndStatusBar) {
    manager::frmMain& w = Window();
    EXPECT_TRUE(w.ToolbarMark());
    w.Action("mToolbar")->trigger();
    EXPECT_FALSE(w.ToolbarMark());
    EXPECT_FALSE(w.Toolbar()->isVisible());
    w.Action("mToolbar")->trigger();
    EXPECT_TRUE(w.Toolbar()->isVisible());
    w.Action("mStatusBar")->trigger();
    EXPECT_FALSE(w.StatusBar()->isVisible());
    EXPECT_FALSE(w.StatusBarMark());
}

// SetHelpOpener replaces the opener with a recorder that reports success. F1 and mContents each
// either open the index or report it missing, so the two counts add up to 2. The opener is reset
// before the checks.
TEST_F(FileCommandsTest, HelpOpensTheIndexBesideTheProgram) {
    manager::frmMain& w = Window();
    QStringList opened;
    manager::SetHelpOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    QTest::keyClick(&w, Qt::Key_F1);
    w.Action("mContents")->trigger();
    manager::SetHelpOpener({});
    // Either opened or reported missing; never silently nothing.
    const auto missing = prompt_.Texts("MsgBox");
    EXPECT_EQ(opened.size() + static_cast<qsizetype>(missing.size()), 2);
    for (const QString& text : missing)
        EXPECT_EQ(text, "'" + manager::HelpIndexPath() + "' not found!");
}

// The toolbar is hidden before exit, so ToolBar is stored as False while StatusBar stays True. A
// column width is stored too, since the x default does not come back.
TEST_F(FileCommandsTest, ExitClosesTheWindowAndStoresItsSettings) {
    manager::frmMain& w = Window();
    w.Action("mToolbar")->trigger();
    w.Action("mExit")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Unloaded());
    EXPECT_EQ(manager::GetAppSetting("Options", "ToolBar", "x"), "False");
    EXPECT_EQ(manager::GetAppSetting("Options", "StatusBar", "x"), "True");
    EXPECT_NE(manager::GetAppSetting("Options", "ColumnWidth#0", "x"), "x");
}

// The About command shows the splash with its timer stopped, and a Space key on the splash starts
// the timer.
TEST_F(FileCommandsTest, AboutShowsTheSplashWithoutATimer) {
    manager::frmMain& w = Window();
    EXPECT_EQ(w.Action("mAbout")->text(), "&About Tessellar...");
    w.Action("mAbout")->trigger();
    ASSERT_NE(manager::Splash(), nullptr);
    EXPECT_TRUE(manager::Splash()->isVisible());
    EXPECT_FALSE(manager::Splash()->Timer().isActive());
    EXPECT_EQ(w.StatusText(), "About Tessellar... ");
    QTest::keyClick(manager::Splash(), Qt::Key_Space);
    EXPECT_TRUE(manager::Splash()->Timer().isActive());
}

} // namespace
} // namespace kvtest
