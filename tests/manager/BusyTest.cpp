// A process in the window: the busy state, the progress window, and closing or
// exiting while the engine works. The close and the exit are queued before the
// command runs; they run inside the engine's progress event, where the window lets
// pending events through.
#include "WindowFixture.h"

#include "frmproc.h"

#include <QLineEdit>
#include <QMenuBar>

namespace MsgAnswer = manager::MsgAnswer;
namespace MsgStyle = manager::MsgStyle;

namespace kvtest {
namespace {

// Turns a test's std::string path into the QString that the window's texts are compared with.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

class BusyTest : public WindowTest {
protected:
    // The prompt record is cleared after the archive is opened, so the tests count only the
    // questions of their own command. 4 << 20 is 4194304 bytes of 'b'.
    void SetUp() override {
        WindowTest::SetUp();
        archive_ = MakeArchive("box.tva", "pw", {{"docs/small.txt", "small"}});
        Window();
        OpenThrough(archive_, "pw");
        ASSERT_TRUE(window_->Engine().IsOpen());
        prompt_.Clear();
        // Large enough for many chunks, so the engine checks for cancel more than once.
        big_ = WriteFile("in/docs/big.bin", std::string(4 << 20, 'b'));
    }
    // Runs during the first progress event of the next process.
    void DuringProcess(std::function<void()> action) {
        // The action is posted with a queued connection rather than called, so it waits in the
        // event queue until something processes events. The tests' lambdas capture their locals by
        // reference and fill them in from there.
        QMetaObject::invokeMethod(window_.get(), std::move(action), Qt::QueuedConnection);
    }
    // Entries reads the file with an engine of its own, and an archive held open by a window is
    // refused to another engine. So the window's archive is closed first, unless the window is
    // already unloaded. The result lists name=size strings such as docs\small.txt=5.
    std::vector<std::string> Stored() {
        if (!window_->Unloaded())
            window_->Action("mClose")->trigger();
        return Entries(archive_, "pw");
    }

    std::string archive_;
    std::string big_;
};

// The locals start at the opposite of what is expected, so these checks fail if the queued lambda
// never ran during the addition.
TEST_F(BusyTest, WindowIsLockedAndShowsTheProgressWhileAdding) {
    QString title, caption;
    bool busy = false, fileMenu = true, list = true, toolbar = true;
    manager::frmproc* progress = nullptr;
    DuringProcess([&] {
        title = window_->windowTitle();
        progress = window_->ProgressDialog();
        caption = progress ? progress->windowTitle() : QString();
        busy = manager::Flags().busy;
        fileMenu = window_->menuBar()->actions().at(0)->isEnabled();
        list = window_->List()->isEnabled();
        toolbar = window_->Toolbar()->isEnabled();
    });
    prompt_.Files({Q(big_)});
    window_->Action("mAddFiles")->trigger();

    // While busy, the title is the usual one with " (Busy)" appended.
    EXPECT_EQ(title, "Tessellar [" + Q(manager::IO().TextSmaller(archive_, 30, "/")) + "] (Busy)");
    EXPECT_NE(progress, nullptr);
    EXPECT_EQ(caption, "Addition Process");
    EXPECT_TRUE(busy);
    EXPECT_FALSE(fileMenu);
    EXPECT_FALSE(list);
    EXPECT_FALSE(toolbar);
    // Afterwards everything is back.
    EXPECT_FALSE(manager::Flags().busy);
    EXPECT_FALSE(manager::Flags().progressShown);
    EXPECT_EQ(window_->ProgressDialog(), nullptr);
    EXPECT_EQ(window_->windowTitle(),
              "Tessellar [" + Q(manager::IO().TextSmaller(archive_, 30, "/")) + "]");
    EXPECT_TRUE(window_->menuBar()->actions().at(0)->isEnabled());
    EXPECT_TRUE(window_->List()->isEnabled());
    // Two rows: docs/small.txt and the added big.bin.
    EXPECT_EQ(window_->List()->RowCount(), 2);
}

// While the addition runs, Open is given through its menu item, New through Ctrl+N, and tool
// button 0 is clicked. Activate comes first so that the key click reaches the window.
TEST_F(BusyTest, CommandsGivenDuringAProcessDoNothing) {
    DuringProcess([&] {
        window_->Action("mOpen")->trigger();
        Activate();
        QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
        window_->ToolButton(0)->click();
    });
    prompt_.Files({Q(big_)});
    window_->Action("mAddFiles")->trigger();
    EXPECT_EQ(prompt_.Asked().size(), 1u); // only the add dialog
    // Two rows show that the addition still finished in spite of the commands.
    EXPECT_EQ(window_->List()->RowCount(), 2);
}

// The prompt answers the file dialog with big_, then the cancel question with Yes. The
// processEvents call afterwards lets events still queued run before the checks.
TEST_F(BusyTest, ClosingWhileAddingAsksAndYesCancelsTheAddition) {
    DuringProcess([&] { window_->close(); });
    prompt_.Files({Q(big_)}).Code(MsgAnswer::Yes);
    window_->Action("mAddFiles")->trigger();
    QCoreApplication::processEvents();

    const auto messages = prompt_.Texts("MsgBox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Are you sure you want to cancel the process?");
    // Asked()[0] is the file dialog, so the cancel question is entry 1.
    EXPECT_EQ(prompt_.Asked()[1].style, MsgStyle::YesNo | MsgStyle::Exclamation);
    // The window stays open and usable; the archive holds what it held.
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->Unloaded());
    EXPECT_FALSE(manager::Flags().busy);
    EXPECT_FALSE(manager::Flags().cancelRequested);
    EXPECT_TRUE(window_->Action("mAddFiles")->isEnabled());
    // One row: the cancelled addition left only docs/small.txt.
    EXPECT_EQ(window_->List()->RowCount(), 1);
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\small.txt=5"});
}

// Two closes are queued in one action, with two No answers. Each close asks again, and neither
// stops the addition.
TEST_F(BusyTest, ClosingWhileAddingAndAnsweringNoLetsItFinish) {
    DuringProcess([&] {
        window_->close();
        window_->close(); // asked again: the first answer was No
    });
    prompt_.Files({Q(big_)}).Code(MsgAnswer::No).Code(MsgAnswer::No);
    window_->Action("mAddFiles")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt_.Texts("MsgBox").size(), 2u);
    EXPECT_TRUE(window_->isVisible());
    // Both entries are stored, big.bin with its full 4 << 20 = 4194304 bytes.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"docs\\small.txt=5",
                                                  "docs\\big.bin=" + std::to_string(4 << 20)}));
}

// The window's archive is closed first because a second engine cannot open an archive that a
// window holds. LatchServ then adds big.bin under docs directly, and its result flags are tested
// with & latch::Success.
TEST_F(BusyTest, ClosingWhileExtractingCancelsTheRest) {
    window_->Action("mClose")->trigger();
    {
        LatchServ engine;
        engine.SetArchive(archive_);
        engine.SetPassword("pw");
        ASSERT_TRUE(engine.OpenArchive() & latch::Success);
        ASSERT_TRUE(engine.AddFile(big_, "docs", false) & latch::Success);
        engine.CloseArchive();
    }
    // The archive is reopened and the prompt cleared, so the one message counted is the cancel
    // question.
    OpenThrough(archive_, "pw");
    prompt_.Clear();
    DuringProcess([&] { window_->close(); });
    prompt_.Extract(Q(Path("out")), false, true).Code(MsgAnswer::Yes);
    window_->Action("mExtract")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt_.Texts("MsgBox").size(), 1u);
    // The Yes answer cancelled the extraction before big.bin was written to out.
    EXPECT_FALSE(std::filesystem::exists(Path("out/docs/big.bin")));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(manager::Flags().busy);
}

// Exit during the addition cancels it without asking, unloads the window, closes the engine and
// stores the settings. ToolBar is stored as True because the toolbar was shown.
TEST_F(BusyTest, ExitWhileAddingCancelsAndClosesAtTheEnd) {
    DuringProcess([&] { window_->Action("mExit")->trigger(); });
    prompt_.Files({Q(big_)});
    window_->Action("mAddFiles")->trigger();
    QCoreApplication::processEvents();

    EXPECT_TRUE(prompt_.Texts("MsgBox").empty()); // the shutdown path asks nothing
    EXPECT_TRUE(window_->Unloaded());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->Engine().IsOpen());
    EXPECT_EQ(manager::GetAppSetting("Options", "ToolBar", "x"), "True");
    // Stored skips mClose here because the window is unloaded.
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\small.txt=5"});
}

// in/docs holds big.bin from SetUp and more.txt; prompt_.Text answers the folder question with its
// path.
TEST_F(BusyTest, ExitWhileAddingAFolderStopsAfterTheRunningFile) {
    WriteFile("in/docs/more.txt", "more");
    DuringProcess([&] { window_->Action("mExit")->trigger(); });
    prompt_.Text(Q(Path("in/docs")));
    window_->Action("mAddFolder")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->Unloaded());
    // Neither file of the folder reached the archive.
    EXPECT_EQ(Stored(), std::vector<std::string>{"docs\\small.txt=5"});
}

} // namespace
} // namespace kvtest
