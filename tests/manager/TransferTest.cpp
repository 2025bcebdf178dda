// Adding, extracting and deleting through the main window, with the replace and
// overwrite questions answered by the scripted prompt.
#include "WindowFixture.h"

#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <sys/stat.h>

namespace MsgAnswer = manager::MsgAnswer;
namespace MsgStyle = manager::MsgStyle;

namespace kvtest {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Choice-dialog answers as these tests use them; kClosed equals the 2 that ScriptedPrompt returns
// for a choice answered without a code, which stands for a dialog closed without an answer.
constexpr int kYes = 6, kYesToAll = 1, kNo = 7, kNoToAll = 5, kClosed = 2;

class TransferTest : public WindowTest {
protected:
    // Builds box.tva with password "pw", opens it the way the window does while answering the
    // password question, then clears the prompt so each test sees only its own questions.
    manager::frmMain& OpenBox(const std::vector<std::pair<std::string, std::string>>& files) {
        archive_ = MakeArchive("box.tva", "pw", files);
        manager::frmMain& w = Window();
        OpenThrough(archive_, "pw");
        EXPECT_TRUE(w.Engine().IsOpen());
        prompt_.Clear();
        return w;
    }
    // Replaces the selection with whole rows, so {0, 2} selects the first and third rows.
    void Select(std::initializer_list<int> rows) {
        auto* list = window_->List();
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Closes the archive through the window's menu, then reads the entries back from the file, so
    // checks see what was written rather than what the list shows; entries look like
    // "folder\\name=size".
    std::vector<std::string> Stored() {
        window_->Action("mClose")->trigger();
        return Entries(archive_, "pw");
    }
    // Formats a size the way the program's questions do, so expected texts follow the program's
    // own formatting.
    static QString Bytes(int n) { return Q(manager::IO().FormatByte(n, 0, true)); }
    std::string archive_;
};

// Each test of this suite runs three times: through the menu item, the toolbar button and the
// shortcut.
class AddFilesWays : public TransferTest, public ::testing::WithParamInterface<Via> {};

TEST_P(AddFilesWays, AddsTheChosenFileUnderItsFolderName) {
    manager::frmMain& w = OpenBox({});
    const std::string file = WriteFile("in/docs/new.txt", "new");
    prompt_.Files({Q(file)});
    // The file sits at in/docs/new.txt but is stored as docs\\new.txt: only its last folder is
    // kept.
    Give(GetParam(), "mAddFiles", 3, Qt::CTRL | Qt::Key_F);

    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].text, "Add Files");
    // For an open dialog the title field carries the filter, description and pattern joined by
    // "|", and flag true means several files may be chosen.
    EXPECT_EQ(prompt_.Asked()[0].title, "*.* (All Files)|*.*");
    EXPECT_TRUE(prompt_.Asked()[0].flag);
    EXPECT_EQ(w.List()->RowCount(), 1);
    EXPECT_FALSE(manager::Flags().busy);
    EXPECT_EQ(w.windowTitle(),
              "Tessellar [" + Q(manager::IO().TextSmaller(archive_, 30, "/")) + "]");
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\new.txt=3"});
}

TEST_P(AddFilesWays, ExtractsTheSelectedRowOnly) {
    manager::frmMain& w = OpenBox({{"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}});
    Select({1});
    const QString out = Q(Path("out"));
    prompt_.Extract(out, false, false);
    Give(GetParam(), "mExtract", 6, Qt::CTRL | Qt::Key_E);

    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].kind, "AskExtractOptions");
    // The suggested folder is named after the archive beside it, so box.tva gives "box/"; flag is
    // true because a row is selected.
    EXPECT_EQ(prompt_.Asked()[0].text, Q(Path("box/")));
    EXPECT_TRUE(prompt_.Asked()[0].flag);
    EXPECT_EQ(ReadFile(Path("out/docs/b.txt")), "beta");
    EXPECT_FALSE(std::filesystem::exists(Path("out/docs/a.txt")));
    EXPECT_EQ(w.List()->RowCount(), 2);
}

TEST_P(AddFilesWays, DeletesTheSelectedRowsAfterAsking) {
    manager::frmMain& w =
        OpenBox({{"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}, {"docs/c.txt", "gamma"}});
    Select({0, 2});
    prompt_.Code(MsgAnswer::Yes);
    Give(GetParam(), "mDelete", 7, Qt::SHIFT | Qt::Key_Delete);

    ASSERT_EQ(prompt_.Asked().size(), 1u);
    // The question counts the selected rows, here 2; a single row reads "this one file", as later
    // tests show.
    EXPECT_EQ(prompt_.Asked()[0].text, "Are you sure you want to delete these 2 files from the "
                                       "archive '" +
                                           Q(archive_) + "'?");
    EXPECT_EQ(prompt_.Asked()[0].style, MsgStyle::YesNo | MsgStyle::Exclamation);
    EXPECT_EQ(w.List()->RowCount(), 1);
    // Rows 0 and 2 are gone, so only b.txt ("beta", 4 bytes) remains.
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\b.txt=4"});
}

INSTANTIATE_TEST_SUITE_P(Ways, AddFilesWays,
                         ::testing::Values(Via::Menu, Via::Toolbar, Via::Shortcut), ViaTestName);

// A key of Qt::Key_unknown means the item has no shortcut.
struct FolderCase {
    const char* action; // menu item
    int button;         // toolbar button, -1 none
    QKeyCombination key;
    bool include;
};

class AddFolderWays : public TransferTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(AddFolderWays, AddsTheFolderWithOrWithoutItsSubfolders) {
    const FolderCase c = GetParam();
    OpenBox({});
    WriteFile("pick/data/a.txt", "a");
    WriteFile("pick/data/sub/b.txt", "bb");
    for (int way = 0; way < 3; ++way) {
        // Ways without a button or a shortcut are skipped, so the popup items run through the menu
        // only.
        if ((way == 1 && c.button < 0) || (way == 2 && c.key.key() == Qt::Key_unknown)) {
            continue;
        }
        SCOPED_TRACE(way);
        // Each way starts from a fresh empty archive: close it, delete it, create it again and
        // reopen it.
        window_->Action("mClose")->trigger();
        std::filesystem::remove(archive_);
        archive_ = MakeArchive("box.tva", "pw", {});
        OpenThrough(archive_, "pw");
        prompt_.Clear();
        // The browse answer is the folder, whose last name "data" becomes the stored folder.
        prompt_.Text(Q(Path("pick/data")));
        if (way == 0)
            window_->Action(c.action)->trigger();
        else if (way == 1)
            window_->ToolButton(c.button)->click();
        else {
            // Activating the window lets keyClick reach its shortcuts.
            Activate();
            QTest::keyClick(window_.get(), c.key.key(), c.key.keyboardModifiers());
        }
        ASSERT_EQ(prompt_.Asked().size(), 1u);
        EXPECT_EQ(prompt_.Asked()[0].text,
                  c.include ? "Select a folder to add entire files include subfolders:"
                            : "Select a folder to add entire files:");
        // Without subfolders, sub/b.txt is left out; the sizes are 1 and 2 bytes.
        const std::vector<std::string> expected =
            c.include ? std::vector<std::string>{"data\\a.txt=1", "data\\sub\\b.txt=2"}
                      : std::vector<std::string>{"data\\a.txt=1"};
        EXPECT_EQ(Stored(), expected);
        EXPECT_FALSE(manager::Flags().busy);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, AddFolderWays,
    ::testing::Values(FolderCase{"mAddFolder", 4, Qt::CTRL | Qt::Key_L, false},
                      FolderCase{"mAddInclude", -1, Qt::CTRL | Qt::Key_I, true},
                      FolderCase{"mAddFolderPOP", -1, QKeyCombination(Qt::Key_unknown), false},
                      FolderCase{"mAddIncludePOP", -1, QKeyCombination(Qt::Key_unknown), true}),
    [](const ::testing::TestParamInfo<FolderCase>& param) {
        return std::string(param.param.action);
    });

TEST_F(TransferTest, ReplaceQuestionsOfAddFiles) {
    struct Case {
        const char* name;
        // The choice answers and message answers share one list and are consumed in the order the
        // program asks.
        std::vector<int> answers; // choice answers, then message answers
        std::vector<std::string> stored;
        int choices;  // how many replace questions
        int messages; // how many "Can not replace" messages
    };
    // A replaced entry moves after the kept ones, as "yes then no" shows (b first, then the new a
    // of 7 bytes); "no to all" skips b with a "Can not replace" message answered Ok; closing each
    // question keeps both files without any message.
    const Case cases[] = {
        {"yes to all", {kYesToAll}, {"docs\\a.txt=7", "docs\\b.txt=6"}, 1, 0},
        {"yes then no", {kYes, kNo}, {"docs\\b.txt=4", "docs\\a.txt=7"}, 2, 0},
        {"no to all", {kNoToAll, MsgAnswer::Ok}, {"docs\\a.txt=5", "docs\\b.txt=4"}, 1, 1},
        {"closed", {kClosed, kClosed}, {"docs\\a.txt=5", "docs\\b.txt=4"}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's window is closed and dropped so each case opens a fresh archive.
        if (window_) {
            window_->close();
            DropWindow();
        }
        std::filesystem::remove(Path("box.tva"));
        OpenBox({{"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}});
        const std::string a = WriteFile("new/docs/a.txt", "ALPHA!!");
        const std::string b = WriteFile("new/docs/b.txt", "BETA!!");
        prompt_.Files({Q(a), Q(b)});
        for (int answer : c.answers)
            prompt_.Code(answer);
        window_->Action("mAddFiles")->trigger();

        const auto choices = prompt_.Texts("ShowChoiceDialog");
        ASSERT_EQ(static_cast<int>(choices.size()), c.choices);
        // Line breaks are "\r\n"; the stored size 5 ("alpha") comes first, then the new file's
        // path and size 7 ("ALPHA!!").
        EXPECT_EQ(choices[0], "File 'a.txt' in folder 'docs'\r\nSize: " + Bytes(5) +
                                  "\r\n\r\nAlready exists in archive. Do you want to replace it "
                                  "with this one?\r\n\r\n'" +
                                  Q(a) + "'\r\nSize: " + Bytes(7));
        const auto messages = prompt_.Texts("MsgBox");
        ASSERT_EQ(static_cast<int>(messages.size()), c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(messages[0],
                      "Can not replace '" + Q(manager::IO().TextSmaller(b, 30, "/")) + "'");
        }
        // No question found the queue empty, so the program asked no more than the answers
        // prepared.
        EXPECT_EQ(prompt_.Unanswered(), 0);
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(TransferTest, AddFolderUnderSkipAllOnlyNotesTheStatusBar) {
    OpenBox({{"data/a.txt", "alpha"}, {"data/b.txt", "beta"}});
    WriteFile("pick/data/a.txt", "ALPHA!!");
    const std::string b = WriteFile("pick/data/b.txt", "BETA!!");
    // The browse answer comes first, then one choice; under Add Folder, No to All skips b without
    // the message Add Files shows.
    prompt_.Text(Q(Path("pick/data/"))).Code(kNoToAll);
    window_->Action("mAddFolder")->trigger();
    EXPECT_EQ(prompt_.Texts("ShowChoiceDialog").size(), 1u);
    EXPECT_TRUE(prompt_.Texts("MsgBox").empty());
    EXPECT_EQ(Stored(), (std::vector<std::string>{"data\\a.txt=5", "data\\b.txt=4"}));
}

TEST_F(TransferTest, EmptyFolderAndCancelledBrowseAddNothing) {
    OpenBox({});
    std::filesystem::create_directories(Path("pick/empty"));
    // The empty folder yields an information message; it is the second question because the browse
    // came first.
    prompt_.Text(Q(Path("pick/empty"))).Code(MsgAnswer::Ok);
    window_->Action("mAddInclude")->trigger();
    ASSERT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    EXPECT_EQ(prompt_.Texts("MsgBox")[0], "Folder(s) was empty.");
    EXPECT_EQ(prompt_.Asked()[1].style, MsgStyle::Information);
    prompt_.Clear();
    // An empty browse answer cancels: one question, nothing added, and the busy flag cleared.
    prompt_.Text({});
    window_->Action("mAddFolder")->trigger();
    EXPECT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_FALSE(manager::Flags().busy);
    EXPECT_TRUE(Stored().empty());
}

TEST_F(TransferTest, FileThatVanishedBeforeAddingIsReported) {
    OpenBox({});
    const std::string gone = Path("in/docs/gone.txt");
    const std::string kept = WriteFile("in/docs/kept.txt", "kept");
    // Ok on the failure message lets adding go on with kept.txt; the Cancel test below stops
    // instead.
    prompt_.Files({Q(gone), Q(kept)}).Code(MsgAnswer::Ok);
    window_->Action("mAddFiles")->trigger();
    ASSERT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    EXPECT_EQ(prompt_.Texts("MsgBox")[0],
              "Can not add '" + Q(manager::IO().TextSmaller(gone, 30, "/")) + "' to the archive!");
    EXPECT_FALSE(manager::Flags().busy);
    EXPECT_TRUE(window_->Action("mAddFiles")->isEnabled());
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\kept.txt=4"});
}

TEST_F(TransferTest, AFileTheEngineRefusesIsReportedWithItsReason) {
    OpenBox({});
    WriteFile("pick/data/ok.txt", "ok");
    // Cyrillic letters: the archive's code page (1252) has no form for them.
    const std::string odd = WriteFile("pick/data/\xd0\xb6\xd0\xb8.txt", "zh");
    prompt_.Text(Q(Path("pick/data"))).Code(MsgAnswer::Ok);
    window_->Action("mAddInclude")->trigger();

    ASSERT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    const QString text = prompt_.Texts("MsgBox")[0];
    const QString headline =
        "Can not add '" + Q(manager::IO().TextSmaller(odd, 30, "/")) + "' to the archive!";
    // The message joins the headline and the engine's reason with a blank line, and only its start
    // and end are fixed here.
    EXPECT_TRUE(text.startsWith(headline + "\r\n\r\nCannot add '")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("code page 1252 cannot store.")) << text.toStdString();
    EXPECT_EQ(Stored(), std::vector<std::string>{"data\\ok.txt=2"});
}

TEST_F(TransferTest, DroppedFilesAndFoldersAreAddedAsAddFilesAndAddIncludeSubfoldersAddThem) {
    manager::frmMain& w = OpenBox({{"docs/a.txt", "alpha"}});
    const std::string loose = WriteFile("drop/docs/a.txt", "new alpha");
    WriteFile("drop/tree/b.txt", "b");
    WriteFile("drop/tree/sub/c.txt", "cc");
    prompt_.Code(kYes); // the replace question for docs\a.txt, as Add Files asks it
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(loose)), QUrl::fromLocalFile(Q(Path("drop/tree"))),
                  QUrl("https://example.org/x.txt")});
    QWidget* target = w.List()->viewport();
    // The drag enter must be accepted before the drop is sent.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents(); // the addition runs once the drop has ended

    ASSERT_EQ(prompt_.Texts("ShowChoiceDialog").size(), 1u);
    EXPECT_TRUE(prompt_.Texts("ShowChoiceDialog")[0].startsWith("File 'a.txt' in folder 'docs'"));
    EXPECT_EQ(w.List()->RowCount(), 3);
    EXPECT_FALSE(manager::Flags().busy);
    // The loose file is stored under its folder as Add Files would store it, and the dropped
    // folder with its subfolders as Add Include would.
    EXPECT_EQ(Stored(),
              (std::vector<std::string>{"docs\\a.txt=9", "tree\\b.txt=1", "tree\\sub\\c.txt=2"}));
}

TEST_F(TransferTest, DelAsksLikeShiftDelAndEnterExtractsTheRowLikeADoubleClick) {
    manager::frmMain& w = OpenBox({{"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}});
    Select({1});
    Activate();
    w.List()->setFocus();
    // No answers the question Del asks, the same one Shift+Del asks, so nothing is deleted.
    prompt_.Code(MsgAnswer::No);
    QTest::keyClick(w.List(), Qt::Key_Delete);
    ASSERT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    EXPECT_EQ(prompt_.Texts("MsgBox")[0],
              "Are you sure you want to delete this one file from the archive '" + Q(archive_) +
                  "'?");

    prompt_.Clear();
    prompt_.Extract(Q(Path("out")), false, false);
    // Return extracts just the selected row, as a double-click does.
    QTest::keyClick(w.List(), Qt::Key_Return);
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].kind, "AskExtractOptions");
    EXPECT_TRUE(prompt_.Asked()[0].flag);
    EXPECT_EQ(ReadFile(Path("out/docs/b.txt")), "beta");
    EXPECT_FALSE(std::filesystem::exists(Path("out/docs/a.txt")));
    EXPECT_EQ(w.List()->RowCount(), 2);

    // Nothing selected: the row the keyboard is on is the one.
    w.List()->clearSelection();
    // setCurrentIndex also selects the row, so the selection is cleared again to leave only the
    // current row.
    w.List()->setCurrentIndex(w.List()->model()->index(0, 0));
    w.List()->clearSelection();
    prompt_.Clear();
    prompt_.Extract(Q(Path("out2")), false, false);
    QTest::keyClick(w.List(), Qt::Key_Return);
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_TRUE(prompt_.Asked()[0].flag);
    EXPECT_EQ(ReadFile(Path("out2/docs/a.txt")), "alpha");
    EXPECT_FALSE(std::filesystem::exists(Path("out2/docs/b.txt")));
}

TEST_F(TransferTest, CancelOnAFailedFileStopsTheRest) {
    OpenBox({});
    const std::string gone = Path("in/docs/gone.txt");
    const std::string kept = WriteFile("in/docs/kept.txt", "kept");
    // Cancel on the failure message stops everything, so kept.txt is never added although it
    // exists.
    prompt_.Files({Q(gone), Q(kept)}).Code(MsgAnswer::Cancel);
    window_->Action("mAddFiles")->trigger();
    EXPECT_TRUE(Stored().empty());
}

TEST_F(TransferTest, OverwriteQuestionsOfExtract) {
    OpenBox({{"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}, {"docs/c.txt", "gamma"}});
    const QString out = Q(Path("out"));
    const auto prepare = [&] {
        WriteFile("out/docs/a.txt", "old a");
        WriteFile("out/docs/b.txt", "old b");
        WriteFile("out/docs/c.txt", "old c");
        prompt_.Clear();
    };
    // No, then Yes to All: a kept, b and c replaced with one question less.
    prepare();
    // Overwrite is left unchecked, so each existing file is asked about: No for a, then Yes to All
    // covers b and c.
    prompt_.Extract(out, false, true).Code(kNo).Code(kYesToAll);
    window_->Action("mExtract")->trigger();
    auto choices = prompt_.Texts("ShowChoiceDialog");
    ASSERT_EQ(choices.size(), 2u);
    // The question shows the destination path with its size on disk, then the stored name with a
    // backslash and its size, printed as a plain 5 rather than formatted.
    EXPECT_EQ(choices[0], "File: '" + Q(Path("out/docs/a.txt")) + "'\r\nSize: " + Bytes(5) +
                              "\r\n\r\nAlready exists. Do you want to replace it with this "
                              "one?\r\n\r\n'docs\\a.txt'\r\nSize: 5");
    EXPECT_EQ(ReadFile(Path("out/docs/a.txt")), "old a");
    EXPECT_EQ(ReadFile(Path("out/docs/b.txt")), "beta");
    EXPECT_EQ(ReadFile(Path("out/docs/c.txt")), "gamma");

    // The dialog's box starts the next run again: unchecked asks; a closed question
    // keeps the file; No to All keeps the rest.
    prepare();
    // Closing the question for a keeps it, and No to All keeps b and c without asking again.
    prompt_.Extract(out, false, true).Code(kClosed).Code(kNoToAll);
    window_->Action("mExtract")->trigger();
    EXPECT_EQ(prompt_.Texts("ShowChoiceDialog").size(), 2u);
    EXPECT_EQ(ReadFile(Path("out/docs/a.txt")), "old a");
    EXPECT_EQ(ReadFile(Path("out/docs/b.txt")), "old b");
    EXPECT_EQ(ReadFile(Path("out/docs/c.txt")), "old c");

    // Overwrite checked: no question at all.
    prepare();
    prompt_.Extract(out, true, true);
    window_->Action("mExtract")->trigger();
    // Only the extract dialog itself is asked.
    EXPECT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(ReadFile(Path("out/docs/a.txt")), "alpha");
    EXPECT_EQ(ReadFile(Path("out/docs/c.txt")), "gamma");
    EXPECT_FALSE(manager::Flags().busy);
}

TEST_F(TransferTest, StatusBarNamesTheExtractDialogWhileItIsOpen) {
    struct Case {
        const char* name;
        bool cancel;
    };
    for (const Case& c : {Case{"extracted", false}, Case{"cancelled", true}}) {
        SCOPED_TRACE(c.name);
        manager::frmMain& w = OpenBox({{"docs/a.txt", "alpha"}});
        w.SetStatusText("before", false, true);
        QString during;
        Answer answer;
        // An empty destination cancels the dialog; overwrite and extract-all are both set.
        answer.extract = {c.cancel ? QString() : Q(Path("out")), true, true};
        // during reads the status text while the dialog is being asked, before the program
        // continues.
        answer.during = [&] { during = w.StatusText(); };
        prompt_.Push(std::move(answer));
        w.Action("mExtract")->trigger();
        // While the dialog is open the status reads "Extract " with a trailing space, and
        // afterwards it is empty in both cases.
        EXPECT_EQ(during, "Extract ");
        EXPECT_EQ(w.StatusText(), "");
        EXPECT_EQ(std::filesystem::exists(Path("out/docs/a.txt")), !c.cancel);
        // The window, output and archive are removed so the next case's OpenBox starts fresh.
        DropWindow();
        std::filesystem::remove_all(Path("out"));
        std::filesystem::remove(archive_);
    }
}

TEST_F(TransferTest, CancelledExtractDialogExtractsNothing) {
    OpenBox({{"docs/a.txt", "alpha"}});
    prompt_.Extract({}, false, true);
    window_->Action("mExtract")->trigger();
    EXPECT_EQ(prompt_.Asked().size(), 1u);
    // With no row selected, flag is false.
    EXPECT_FALSE(prompt_.Asked()[0].flag); // no row selected
    // A cancel creates nothing, not even the suggested "box" folder.
    EXPECT_FALSE(std::filesystem::exists(Path("box")));
}

TEST_F(TransferTest, DestinationThatCannotBeMadeIsReported) {
    OpenBox({{"docs/a.txt", "alpha"}});
    // A plain file named blocker makes it impossible to create blocker/out.
    WriteFile("blocker", "a file where a folder should be");
    prompt_.Extract(Q(Path("blocker/out")), false, true).Code(MsgAnswer::Ok);
    window_->Action("mExtract")->trigger();
    ASSERT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    EXPECT_EQ(prompt_.Texts("MsgBox")[0], "Invalid folder name, use a valid name.");
    EXPECT_FALSE(manager::Flags().busy);
    EXPECT_TRUE(window_->Action("mExtract")->isEnabled());
}

TEST_F(TransferTest, HostileStoredPathsNeverLeaveTheDestination) {
    archive_ = Path("box.tva");
    {
        LatchServ engine;
        engine.SetArchive(archive_);
        engine.SetPassword("pw");
        ASSERT_TRUE(engine.CreateArchive() & latch::Success);
        ASSERT_TRUE(engine.OpenArchive() & latch::Success);
        const std::string file = WriteFile("src/evil.txt", "evil");
        // The stored folder "..\\.." would climb out of the destination; the program refuses this
        // entry with a message and still extracts the rest.
        engine.AddFile(file, "..\\..", false);
        engine.AddFile(WriteFile("src/fine.txt", "fine"), "ok", false);
        engine.CloseArchive();
    }
    manager::frmMain& w = Window();
    OpenThrough(archive_, "pw");
    ASSERT_EQ(w.List()->RowCount(), 2);
    prompt_.Clear();
    prompt_.Extract(Q(Path("a/b/out")), false, true).Code(MsgAnswer::Ok);
    w.Action("mExtract")->trigger();
    const auto messages = prompt_.Texts("MsgBox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can not extract '..\\..\\evil.txt' form the archive!");
    // Followed literally, ..\\..\\evil.txt under a/b/out would land at a/evil.txt; both that place
    // and the sandbox root stay free of it.
    EXPECT_FALSE(std::filesystem::exists(Path("evil.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("a/evil.txt")));
    EXPECT_EQ(ReadFile(Path("a/b/out/ok/fine.txt")), "fine");
}

TEST_F(TransferTest, ALinkStandingInTheDestinationIsNeverFollowed) {
    archive_ = Path("box.tva");
    {
        LatchServ engine;
        engine.SetArchive(archive_);
        engine.SetPassword("pw");
        ASSERT_TRUE(engine.CreateArchive() & latch::Success);
        ASSERT_TRUE(engine.OpenArchive() & latch::Success);
        engine.AddFile(WriteFile("src/x.txt", "x"), "sub", false);
        engine.AddFile(WriteFile("src/y.txt", "y"), "sub\\deeper", false);
        engine.AddFile(WriteFile("src/top.txt", "top"), "", false);
        engine.CloseArchive();
    }
    Window();
    OpenThrough(archive_, "pw");
    prompt_.Clear();
    std::filesystem::create_directories(Path("elsewhere"));
    std::filesystem::create_directories(Path("out"));
    // out/sub is a link to elsewhere, so both entries under sub, the deeper one included, are
    // refused with one message each, and elsewhere stays empty.
    std::filesystem::create_directory_symlink(Path("elsewhere"), Path("out/sub"));
    // Two Ok answers, one for each refused entry.
    prompt_.Extract(Q(Path("out")), false, true).Code(MsgAnswer::Ok).Code(MsgAnswer::Ok);
    window_->Action("mExtract")->trigger();
    const auto messages = prompt_.Texts("MsgBox");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Can not extract 'sub\\x.txt' form the archive!");
    EXPECT_EQ(messages[1], "Can not extract 'sub\\deeper\\y.txt' form the archive!");
    EXPECT_TRUE(std::filesystem::is_empty(Path("elsewhere")));
    EXPECT_EQ(ReadFile(Path("out/top.txt")), "top");
    EXPECT_FALSE(manager::Flags().busy);
}

TEST_F(TransferTest, DeleteWithNothingSelectedOnlySaysSo) {
    manager::frmMain& w = OpenBox({{"docs/a.txt", "alpha"}});
    // With nothing selected, delete shows an information message instead of asking.
    prompt_.Code(MsgAnswer::Ok);
    w.Action("mDelete")->trigger();
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].text, "No file selected to delete!");
    EXPECT_EQ(prompt_.Asked()[0].style, MsgStyle::Information);
    Select({0});
    prompt_.Clear();
    prompt_.Code(MsgAnswer::No);
    w.Action("mDelete")->trigger();
    EXPECT_EQ(prompt_.Asked()[0].text,
              "Are you sure you want to delete this one file from the archive '" + Q(archive_) +
                  "'?");
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\a.txt=5"});
}

TEST_F(TransferTest, ReadOnlyArchiveRefusesAdditionsAndStaysUsable) {
    archive_ = MakeArchive("box.tva", "pw", {{"docs/a.txt", "alpha"}});
    ::chmod(archive_.c_str(), 0444);
    // The archive file is read-only before it is opened, so opening works but writing fails.
    manager::frmMain& w = Window();
    OpenThrough(archive_, "pw");
    ASSERT_TRUE(w.Engine().IsOpen());
    prompt_.Clear();
    const std::string file = WriteFile("in/docs/new.txt", "new");
    prompt_.Files({Q(file)}).Code(MsgAnswer::Ok);
    w.Action("mAddFiles")->trigger();
    const auto messages = prompt_.Texts("MsgBox");
    ASSERT_EQ(messages.size(), 1u);
    // The message uses the engine's "Cannot add" wording and Exclamation style, while extract
    // stays enabled and the list keeps its row.
    EXPECT_TRUE(messages[0].startsWith("Cannot add '")) << messages[0].toStdString();
    EXPECT_EQ(prompt_.Asked()[1].style, MsgStyle::Exclamation);
    EXPECT_FALSE(manager::Flags().busy);
    EXPECT_TRUE(w.Action("mExtract")->isEnabled());
    EXPECT_EQ(w.List()->RowCount(), 1);
    ::chmod(archive_.c_str(), 0644);
    // Write access is restored before reading back, and the entries show that the failed add left
    // the archive unchanged.
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\a.txt=5"});
}

TEST_F(TransferTest, SelectAllSelectsEveryRow) {
    manager::frmMain& w = OpenBox({{"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}});
    // Ctrl+A sent to the window selects both rows, listed by row number.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.List()->SelectedItemData(), (QList<int>{0, 1}));
}

} // namespace
} // namespace kvtest
