// The wizard window on the offscreen platform: Next and Back over the pages, the checks
// on the way, the run started by the Process page, the closing questions, and whole
// installations, uninstalls and repairs of the sample application.
#include "Sandbox.h"
#include "WizardTestUi.h"
#include "installer/run/InstallRun.h"
#include "installer/wizard/frmexPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using installer::PromptAnswer;
namespace fs = std::filesystem;

// Only this prefix of the closing question is compared, as a test at position 0, so the rest of
// the question's wording can change without breaking the tests that use it.
const char* const Q1Start = "Demo Installation was not complete.\r\n\r\nAre you sure";

// Builds a demo script with pages 0 to 7 and the result page 9, so the caption counts 8 steps. The
// programs argument becomes Step4's set= value, which the Directory page joins with the
// application name: Path("progs") shows as Path("progs") + "/Demo". Core is level=hard, so it
// cannot be deselected. The single type Typical selects both components, and each of the two
// [file] entries belongs to one of them.
std::string DemoScript(const std::string& programs) {
    return "[Gantry]\nName=Demo\nURL=example.org/demo\n"
           "[Step0]\n[Step1]\nshow=yes\nfile=$installdir$\\license.txt\n"
           "[Step2]\nshow=yes\nfile=$installdir$\\readme.txt\n"
           "[Step3]\nshow=yes\nlevel=hard\n"
           "[Step4]\nshow=yes\nset=" +
           programs +
           "\n[Step5]\nshow=yes\nset=yes\nprop=1\n"
           "[Step6]\nshow=yes\nprop=links\n"
           "[Step7]\nshow=yes\nprop=yes,no,no\nvisible=yes,yes,no\n"
           "[Step9]\nshow=yes\nvisible=yes\n"
           "[type1]\nname=Typical\nset=1,2\n"
           "[component1]\nname=Core\nlevel=hard\nset=1\n"
           "[component2]\nname=Docs\nlevel=no\nset=2\n"
           "[file1]\nname=app.bin\npath=$appdir$\nsource=$installdir$\n"
           "[file2]\nname=readme.txt\npath=$appdir$\\doc\nsource=$installdir$\n"
           "[links]\nicon1=Demo\nset1=1\n";
}

// Each test opens its window over a fresh RunFixture, and the InstallRun and the window are both
// built over that fixture's context.
class WizardTest : public kvtest::SandboxTest {
protected:
    std::unique_ptr<kvtest::RunFixture> run;
    kvtest::ScriptedPrompts prompts;
    std::unique_ptr<installer::InstallRun> process;
    std::unique_ptr<installer::wizard::frmex> window;
    std::function<void()> fakeRun; // replaces the real run when set
    // Counts calls of the Terminate hook. The flag below records, at the latest call, whether the
    // run was idle and the first button still had a caption.
    int terminated = 0;
    bool runEndedAtTerminate = false;

    // The window and the run are built over run->context, so they are destroyed before the fixture
    // that owns that context.
    void TearDown() override {
        window.reset();
        process.reset();
        run.reset();
        kvtest::SandboxTest::TearDown();
    }

    // Loads the script and opens the window at its first page, as the start-up does.
    void Open(const std::string& script, bool uninstall = false) {
        // The old window and run still refer to the previous fixture, so they go before that
        // fixture is replaced below.
        window.reset();
        process.reset();
        run = std::make_unique<kvtest::RunFixture>();
        run->Load(script, uninstall);
        process = std::make_unique<installer::InstallRun>(run->context);
        installer::wizard::WizardHooks hooks;
        // A test sets fakeRun to stand in for the run and its results. Otherwise the real
        // InstallRun carries out the script, and it finishes before the click that started it
        // returns.
        hooks.StartProcess = [this] {
            if (fakeRun)
                fakeRun();
            else
                process->start_process();
        };
        hooks.CloseRun = [this] { process->CloseRun(); };
        hooks.Terminate = [this] {
            ++terminated;
            // The first button is read here so a test can tell that the run was already idle when
            // the wizard ended it, not ended while still in progress.
            runEndedAtTerminate = run->state.RunIdle && !window->Pages().cmds[0]->text().isEmpty();
        };
        window = std::make_unique<installer::wizard::frmex>(run->context, prompts, hooks);
        // Routes the status, progress and run-ended reports of the scripted user to this window,
        // as the start-up wiring does.
        kvtest::ForwardTo(run->ui, window.get());
        // The first page is laid out before the window is shown, so its caption, title and buttons
        // can be checked straight away.
        window->load_page();
        window->show();
    }

    installer::wizard::frmexPages& P() { return window->Pages(); }
    int Step() const { return window->CurrentStep(); }
    // Indices into cmds as the tests use them: 0 is Close or Cancel, 1 is Back, 2 is Next, 3 is
    // Browse on the Directory page, and 4 saves the summary.
    void Next() { P().cmds[2]->click(); }
    void Back() { P().cmds[1]->click(); }
    bool Enabled(int button) { return P().cmds[static_cast<std::size_t>(button)]->isEnabled(); }
    std::string Caption() const { return window->windowTitle().toStdString(); }
    std::string Title() { return P().lbltle->text().toStdString(); }

    // Makes the sample application's loose and cabinet shapes in the sandbox.
    std::string Sample(const std::string& shape) {
        const std::string out = Path("examples");
        if (!fs::exists(out + "/" + shape + "/setup.ini")) {
            const kvtest::CommandResult made = kvtest::RunCommand(
                "bash " +
                kvtest::ShellQuote(std::string(KV_SOURCE_DIR) + "/scripts/make-examples.sh") + " " +
                kvtest::ShellQuote(out) + " 2>&1");
            if (made.status != 0)
                return std::string();
        }
        return out + "/" + shape + "/setup.ini";
    }

    // Next over every page of the sample up to the run, accepting what is preset.
    void WalkSampleToTheRun() {
        ASSERT_EQ(Step(), 0);
        Next();
        ASSERT_EQ(Step(), 1);
        P().chkaccept->click();
        Next();
        ASSERT_EQ(Step(), 2);
        Next();
        ASSERT_EQ(Step(), 3);
        Next();
        ASSERT_EQ(Step(), 4);
        run->ui.answers.push_back(PromptAnswer::Yes); // make the folder
        Next();
        ASSERT_EQ(Step(), 5);
        Next();
        ASSERT_EQ(Step(), 6);
        Next();
        ASSERT_EQ(Step(), 7);
        Next();
    }

    // Returns the first .exu entry found in the application folder, or an empty string when there
    // is none. The iteration order is unspecified, so with several such files any one of them may
    // come back. directory_iterator throws if AppDir does not exist.
    std::string UninstallFile() const {
        for (const auto& entry : fs::directory_iterator(run->state.AppDir)) {
            if (entry.path().extension() == ".exu")
                return entry.path().string();
        }
        return std::string();
    }
};

TEST_F(WizardTest, NextAndBackOverEveryPage) {
    WriteFile("setup/license.txt", "The licence terms.");
    WriteFile("setup/readme.txt", "Read me first.");
    Open(WriteFile("setup/setup.ini", DemoScript(Path("progs"))));

    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Caption(), "Demo Installation Wizard - Step 1 of 8");
    EXPECT_EQ(Title(), "Welcome");
    // Only the first 31 characters of the welcome text are compared.
    EXPECT_EQ(P().lblwel->text().left(31).toStdString(), "Gantrix 1.0 helps you step-by-s");
    EXPECT_TRUE(P().repairer->isHidden());
    // There is nothing to go back to on the first page, so Back is disabled.
    EXPECT_FALSE(Enabled(1));
    EXPECT_TRUE(Enabled(2));
    EXPECT_EQ(P().cmds[0]->text().toStdString(), "&Close");

    Next();
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(P().txtlic->toPlainText().toStdString(), "The licence terms.");
    EXPECT_EQ(P().chkaccept->text().toStdString(), "&I accept the terms of License Agreement.");
    // Next stays disabled until the licence is accepted, and accepting records AcceptState 1 in
    // the run state.
    EXPECT_FALSE(Enabled(2));
    P().chkaccept->click();
    EXPECT_TRUE(Enabled(2));
    EXPECT_EQ(run->state.AcceptState, 1);

    Next();
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(P().txtreadme->toPlainText().toStdString(), "Read me first.");

    Next();
    EXPECT_EQ(Step(), 3);
    EXPECT_EQ(P().lbls6->text().toStdString(), "&First Name:");
    EXPECT_EQ(P().lbls7->text().toStdString(), "&Last Name:");
    // A required field left empty keeps the wizard on the Information page.
    Next();
    EXPECT_EQ(Step(), 3);
    ASSERT_EQ(run->ui.questions.size(), 1u);
    EXPECT_EQ(run->ui.questions[0].text, "Please fill in the 'First Name' field.");
    P().txtfname->setText(QStringLiteral("Jane"));
    Next();
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(run->state.FirstName, "Jane");

    // The destination is the Step4 set= folder joined with the application name.
    const std::string folder = Path("progs") + "/Demo";
    EXPECT_EQ(P().txtdest->text().toStdString(), folder);
    EXPECT_TRUE(Enabled(2));
    // No: advice, and back on the Directory page with Next enabled.
    run->ui.questions.clear();
    run->ui.answers = {PromptAnswer::No};
    Next();
    EXPECT_EQ(Step(), 4);
    EXPECT_TRUE(Enabled(2));
    // Two questions: the folder-creation question that was answered No, then the advice that
    // followed it.
    ASSERT_EQ(run->ui.questions.size(), 2u);
    EXPECT_FALSE(fs::exists(folder));
    run->ui.answers = {PromptAnswer::Yes};
    Next();
    EXPECT_EQ(Step(), 5);
    EXPECT_TRUE(fs::is_directory(folder));

    // Back onto the Directory page asks nothing, even for a folder gone meanwhile.
    fs::remove(folder);
    run->ui.questions.clear();
    Back();
    EXPECT_EQ(Step(), 4);
    EXPECT_TRUE(run->ui.questions.empty());
    run->ui.answers = {PromptAnswer::Yes};
    Next();
    EXPECT_EQ(Step(), 5);
    // Exactly one question, because the removed folder has to be created again when moving
    // forward.
    EXPECT_EQ(run->ui.questions.size(), 1u);

    ASSERT_EQ(P().cmbtype->count(), 2);
    EXPECT_EQ(P().cmbtype->currentText().toStdString(), "Typical");
    EXPECT_EQ(P().lstcomps->item(0)->checkState(), Qt::Checked);
    // The list holds the script's one type plus Custom, so index 1 is Custom. The signal is
    // emitted directly, as a user's choice would be.
    emit P().cmbtype->activated(1); // Custom
    // The required component stays selected under Custom, with its message.
    run->ui.questions.clear();
    P().lstcomps->item(0)->setCheckState(Qt::Unchecked);
    // Core is level=hard, so unchecking it is undone at once and a single message is shown.
    EXPECT_EQ(P().lstcomps->item(0)->checkState(), Qt::Checked);
    ASSERT_EQ(run->ui.questions.size(), 1u);
    EXPECT_EQ(run->ui.questions[0].text, "This Demo component must be install.");
    P().lstcomps->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(P().lstcomps->item(1)->checkState(), Qt::Unchecked);

    Next();
    EXPECT_EQ(Step(), 6);
    EXPECT_EQ(P().lstgroup->item(0)->text().toStdString(), "(Default)");
    EXPECT_EQ(P().txtgroup->text().toStdString(), "Demo");
    EXPECT_EQ(run->state.SelectedFiles.Count(), 1u); // Docs deselected

    Next();
    EXPECT_EQ(Step(), 7);
    EXPECT_EQ(Caption(), "Demo Installation Wizard - Step 8 of 8");
    EXPECT_TRUE(P().chkdeskicon->isChecked());
    EXPECT_FALSE(P().chkdeskicon->isHidden());
    EXPECT_TRUE(P().chkreadme->isHidden());
    EXPECT_TRUE(run->fields.DesktopIcon);

    // The run, stood in for: it sees the Cancel caption and the selection of the pages.
    bool ran = false;
    // Checks the buttons and the caption while the run would be on, then sets the flags a finished
    // successful run sets. It calls RunEnded itself, because the real run would report its end
    // through OnRunEnded.
    fakeRun = [&] {
        ran = true;
        EXPECT_EQ(P().cmds[0]->text().toStdString(), "&Cancel");
        EXPECT_FALSE(Enabled(1));
        EXPECT_FALSE(Enabled(2));
        EXPECT_EQ(Caption(), "Demo Installation Wizard");
        EXPECT_EQ(run->state.IconList.Count(), 1u);
        EXPECT_EQ(run->state.AppDir, folder + "/");
        run->fields.RunStarted = true;
        run->log.add_report("Report line", installer::LogKind::Comment);
        run->state.RunSucceeded = true;
        run->fields.RunComplete = true;
        run->state.RunIdle = true;
        window->RunEnded();
    };
    Next();
    EXPECT_TRUE(ran);
    // A successful run goes on to result page 9.
    EXPECT_EQ(Step(), 9);
    EXPECT_EQ(Title(), "Successfully Completed");
    EXPECT_FALSE(Enabled(1));
    EXPECT_FALSE(Enabled(2));
    EXPECT_FALSE(P().cmds[4]->isHidden());
    EXPECT_NE(P().txtsum->toPlainText().toStdString().find("Report line"), std::string::npos);

    prompts.saveFile = Path("saved.txt");
    P().cmds[4]->click();
    // The saved file is the summary text followed by a CRLF.
    EXPECT_EQ(ReadFile(Path("saved.txt")), P().txtsum->toPlainText().toStdString() + "\r\n");
    P().btnEx->click();
    EXPECT_EQ(prompts.opened, std::vector<std::string>{"http://example.org/demo"});

    // A successful run closes without a question and keeps its folders.
    run->ui.questions.clear();
    P().cmds[0]->click();
    EXPECT_TRUE(window->Closed());
    EXPECT_TRUE(run->ui.questions.empty());
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(WizardTest, BrowseAppendsTheApplicationFolder) {
    Open(WriteFile("setup/setup.ini", DemoScript(Path("progs"))));
    // Walks pages 0 to 3, accepting the licence on page 1 and filling the required first name on
    // page 3, to reach the Directory page.
    for (int step = 0; step < 4; ++step) {
        if (step == 1)
            P().chkaccept->click();
        if (step == 3)
            P().txtfname->setText(QStringLiteral("J"));
        Next();
    }
    ASSERT_EQ(Step(), 4);
    prompts.folder = ""; // cancelled
    // An empty answer counts as a cancelled browse and leaves the destination unchanged.
    P().cmds[3]->click();
    EXPECT_EQ(P().txtdest->text().toStdString(), Path("progs") + "/Demo");
    fs::create_directories(Path("chosen"));
    prompts.folder = Path("chosen") + "/";
    P().cmds[3]->click();
    // The application folder is appended without doubling the trailing slash of the chosen folder,
    // and the new destination also reaches the wizard's fields.
    EXPECT_EQ(P().txtdest->text().toStdString(), Path("chosen") + "/Demo");
    EXPECT_EQ(run->fields.Destination, Path("chosen") + "/Demo");
    prompts.folder = "/";
    P().cmds[3]->click();
    // Choosing the root folder gives "/Demo".
    EXPECT_EQ(P().txtdest->text().toStdString(), "/Demo");
}

TEST_F(WizardTest, OnlyWelcomeAndProcessInstallsAtOnce) {
    WriteFile("setup/app.bin", "binary");
    Open(WriteFile("setup/setup.ini",
                   "[Gantry]\nName=Demo\n[Step4]\nset=" + Path("progs") +
                       "\n[file1]\nname=app.bin\npath=$appdir$\nsource=$installdir$\n"));
    // Only the Welcome page and the Process page are listed, each step number framed by '#'. Step4
    // is not shown, yet its set= value still gives the destination.
    EXPECT_EQ(run->state.StepList, "#0#8#");
    EXPECT_EQ(Caption(), "Demo Installation Wizard");
    // Next on the Welcome page starts the real run at once.
    Next();
    // Neither types nor Custom: every file; the folder made by the run itself.
    EXPECT_EQ(ReadFile(Path("progs/Demo/app.bin")), "binary");
    EXPECT_TRUE(run->state.RunSucceeded);
    // No result page is listed, so the wizard stays on Process page 8, with only Close enabled.
    EXPECT_EQ(Step(), 8);
    EXPECT_EQ(P().cmds[0]->text().toStdString(), "&Close");
    EXPECT_FALSE(Enabled(1));
    EXPECT_FALSE(Enabled(2));
    P().cmds[0]->click();
    EXPECT_TRUE(window->Closed());
    EXPECT_TRUE(run->ui.questions.empty());
}

TEST_F(WizardTest, ClosingBeforeTheRunAsksFromPageOne) {
    Open(WriteFile("setup/setup.ini", DemoScript(Path("progs"))));
    // Esc does nothing before the Process page.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->Closed());
    Next();
    P().chkaccept->click();
    Next();
    Next();
    P().txtfname->setText(QStringLiteral("J"));
    Next();
    run->ui.answers = {PromptAnswer::Yes};
    Next(); // folder made
    ASSERT_EQ(Step(), 5);
    ASSERT_TRUE(fs::is_directory(Path("progs/Demo")));
    // Pressing Escape here is not followed by a question check. The questions are cleared so that
    // the counts below cover only the Close clicks.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    run->ui.questions.clear();

    run->ui.answers = {PromptAnswer::No};
    P().cmds[0]->click();
    EXPECT_FALSE(window->Closed());
    ASSERT_EQ(run->ui.questions.size(), 1u);
    // A position-0 rfind equal to 0 means the question starts with Q1Start.
    EXPECT_EQ(run->ui.questions[0].text.rfind(Q1Start, 0), 0u);
    EXPECT_EQ(run->ui.questions[0].icon, installer::PromptIcon::Question);
    // The question's caption is the WizardTitle that Load builds.
    EXPECT_EQ(run->ui.questions[0].caption, run->state.WizardTitle);

    run->ui.answers = {PromptAnswer::Yes};
    P().cmds[0]->click();
    EXPECT_TRUE(window->Closed());
    EXPECT_EQ(terminated, 1);
    // Without a successful run the folders the Directory page made go again.
    EXPECT_FALSE(fs::exists(Path("progs")));
    // The file list is emptied along with the created folders.
    EXPECT_EQ(run->state.FileList.Count(), 0u);
}

TEST_F(WizardTest, EnterMovesOnWhenNextIsEnabled) {
    Open(WriteFile("setup/setup.ini", DemoScript(Path("progs"))));
    // Return on the Welcome page moves on, because Next is enabled there.
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_EQ(Step(), 1);
    // Accepting gives Next the focus, so Enter goes on.
    P().chkaccept->click();
    // Key_Enter is the keypad key, and it works the same way as Return.
    QTest::keyClick(window.get(), Qt::Key_Enter);
    EXPECT_EQ(Step(), 2);
}

TEST_F(WizardTest, ClosingOnTheWelcomePageAsksNothing) {
    Open(WriteFile("setup/setup.ini", DemoScript(Path("progs"))));
    // Closing before anything has been done needs no confirmation.
    window->close();
    EXPECT_TRUE(window->Closed());
    EXPECT_TRUE(run->ui.questions.empty());
}

TEST_F(WizardTest, EscDuringTheRunAsksAndStopsIt) {
    Open(WriteFile("setup/setup.ini", "[Gantry]\nName=Demo\n[Step9]\nshow=yes\n"));
    fakeRun = [&] {
        run->fields.RunStarted = true;
        run->state.RunIdle = false;
        run->ui.answers = {PromptAnswer::No};
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(run->state.AbortRequested); // No: the run goes on
        run->ui.answers = {PromptAnswer::Yes};
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_TRUE(run->state.AbortRequested);
        EXPECT_FALSE(window->Closed()); // open until the run has noticed
        run->state.RunIdle = true;
        run->fields.RunComplete = true;
    };
    Next();
    // One question for each Escape press.
    EXPECT_EQ(run->ui.questions.size(), 2u);
    // The closing held back during the run completes once the start hook returns with the run idle
    // and complete, even though RunEnded was never called.
    EXPECT_TRUE(window->Closed());
}

TEST_F(WizardTest, EachSampleInstallsAndUninstalls) {
    // SCOPED_TRACE tags each failure with its shape. GTEST_SKIP skips the whole test, so if a
    // shape cannot be made, the shape after it is not tried either.
    for (const std::string shape : {"notekeeper", "notekeeper-cab"}) {
        SCOPED_TRACE(shape);
        const std::string script = Sample(shape);
        if (script.empty())
            GTEST_SKIP() << "the sample could not be made (gcab and a TrueType font needed)";
        Open(script);
        WalkSampleToTheRun();
        EXPECT_TRUE(run->state.RunSucceeded);
        ASSERT_EQ(Step(), 9);
        EXPECT_EQ(Title(), "Successfully Completed");
        // AppDir ends with a slash, so file paths are appended to it directly.
        const std::string appDir = run->state.AppDir;
        EXPECT_TRUE(fs::exists(appDir + "bin/notekeeper"));
        EXPECT_TRUE(fs::exists(appDir + "readme.txt"));
        const std::string exu = UninstallFile();
        ASSERT_FALSE(exu.empty());
        P().cmds[0]->click();
        EXPECT_TRUE(window->Closed());

        // The uninstall wizard: welcome with the repair option, then the run.
        Open(exu, true);
        // "Uninstaller=#0#8#9#" gives doubled "#" characters; they are harmless.
        EXPECT_NE(run->state.StepList.find("#0#8#9#"), std::string::npos);
        EXPECT_EQ(run->state.StepList.find("#7#"), std::string::npos);
        EXPECT_FALSE(P().repairer->isHidden());
        EXPECT_FALSE(P().repairer->isChecked());
        EXPECT_TRUE(P().lblwel->text().endsWith(
            QStringLiteral("You can change wizard to repair Notekeeper links and icons using "
                           "above option.")));
        EXPECT_EQ(Title(), "Welcome");
        EXPECT_EQ(P().lbldes->text().left(41).toStdString(),
                  "Welcome to the Notekeeper uninstallation ");
        // Next on the uninstall welcome page runs the uninstall straight away.
        Next();
        EXPECT_TRUE(run->state.RunSucceeded);
        EXPECT_EQ(Step(), 9);
        EXPECT_FALSE(fs::exists(appDir + "bin/notekeeper"));
        // The uninstall removes its own .exu file as well.
        EXPECT_FALSE(fs::exists(exu));
        run->ui.questions.clear();
        P().cmds[0]->click();
        EXPECT_TRUE(window->Closed());
        EXPECT_TRUE(run->ui.questions.empty());
    }
}

TEST_F(WizardTest, CancelDuringTheInstallationRollsBack) {
    const std::string script = Sample("notekeeper");
    if (script.empty())
        GTEST_SKIP() << "the sample could not be made";
    Open(script);
    bool cancelled = false;
    // The scripted user counts its process-events calls. On the third one, Close is clicked in the
    // middle of the run, only once, with both confirmations queued as Yes.
    run->ui.OnProcessEvents = [&](int call) {
        if (call == 3 && !cancelled) {
            cancelled = true;
            // Q1 yes, then the rollback question yes.
            run->ui.answers = {PromptAnswer::Yes, PromptAnswer::Yes};
            P().cmds[0]->click();
        }
    };
    WalkSampleToTheRun();
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(
        run->ui.AskedContaining("Notekeeper Installation was not complete.\r\n\r\nAre you"));
    EXPECT_TRUE(run->ui.AskedContaining("Rollback"));
    EXPECT_FALSE(run->state.RunSucceeded);
    const std::string appDir = run->state.AppDir;
    ASSERT_FALSE(appDir.empty());
    // Rolled back: nothing installed, no uninstall file, the made folders gone.
    EXPECT_FALSE(fs::exists(appDir));
    EXPECT_EQ(Step(), 8);
    // The run ends back on Process page 8. Next stays enabled because the result page is in the
    // list, and that page reports the error.
    EXPECT_TRUE(Enabled(2)); // the result page is listed
    EXPECT_EQ(P().cmds[0]->text().toStdString(), "&Close");
    Next();
    EXPECT_EQ(Title(), "Error During Installation");
}

TEST_F(WizardTest, RepairRecreatesShortcutsOnly) {
    const std::string script = Sample("notekeeper");
    if (script.empty())
        GTEST_SKIP() << "the sample could not be made";
    Open(script);
    WalkSampleToTheRun();
    ASSERT_TRUE(run->state.RunSucceeded);
    const std::string appDir = run->state.AppDir;
    const std::string exu = UninstallFile();
    P().cmds[0]->click();

    // Remove the Programs-menu shortcuts the installation made.
    const std::string programs = installer::RunState().IO.GetSpecialPath(2);
    std::vector<std::string> shortcuts;
    // The file names are collected first and removed afterwards, so the tree is not changed while
    // recursive_directory_iterator walks it.
    for (const auto& entry : fs::recursive_directory_iterator(programs)) {
        if (entry.is_regular_file())
            shortcuts.push_back(entry.path().string());
    }
    ASSERT_FALSE(shortcuts.empty());
    for (const std::string& file : shortcuts)
        fs::remove(file);

    Open(exu, true);
    // Ticking the repair option sets RepairChosen and switches the caption and description to the
    // repair wording.
    P().repairer->click();
    EXPECT_TRUE(run->state.RepairChosen);
    EXPECT_NE(Caption().find("Repairation"), std::string::npos);
    EXPECT_NE(P().lbldes->text().toStdString().find("repairation"), std::string::npos);
    Next();
    EXPECT_TRUE(run->state.RunSucceeded);
    // Repair brings back each removed shortcut and leaves the installed program and the uninstall
    // file in place.
    for (const std::string& file : shortcuts)
        EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(appDir + "bin/notekeeper"));
    EXPECT_TRUE(fs::exists(exu));
}

TEST_F(WizardTest, CancelDuringTheUninstallAsksAndClosesAtOnce) {
    const std::string script = Sample("notekeeper");
    if (script.empty())
        GTEST_SKIP() << "the sample could not be made";
    Open(script);
    WalkSampleToTheRun();
    ASSERT_TRUE(run->state.RunSucceeded);
    const std::string appDir = run->state.AppDir;
    const std::string exu = UninstallFile();
    P().cmds[0]->click();

    Open(exu, true);
    // The installation window's own close already counted one Terminate, so the count starts again
    // here.
    terminated = 0;
    // As the program runs it: the window deletes itself when closed.
    installer::wizard::frmex* raw = window.get();
    // With WA_DeleteOnClose, Qt deletes the window after close; QPointer becomes null once that
    // deletion happens.
    raw->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<installer::wizard::frmex> alive(raw);
    bool asked = false;
    bool closedWhileRunning = false;
    run->ui.OnProcessEvents = [&](int call) {
        if (call == 2 && !asked) {
            asked = true;
            run->ui.answers = {PromptAnswer::Yes};
            raw->Pages().cmds[0]->click();
            closedWhileRunning = raw->Closed();
            // Flushing deferred deletes here, while the run is still on the stack, must not
            // destroy the window the run is using.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(alive.isNull()); // still alive while the run is on the stack
        }
    };
    raw->Pages().cmds[2]->click();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(closedWhileRunning);
    EXPECT_TRUE(run->ui.AskedContaining("can not compeletely uninstall Notekeeper"));
    EXPECT_FALSE(run->state.RunSucceeded);
    // The run was ended once the walk had stopped.
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(runEndedAtTerminate);
    // The walk stopped: lines not reached stay installed.
    EXPECT_TRUE(fs::exists(appDir + "bin/notekeeper"));
    (void)window.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(WizardTest, EnteringTheProcessPageChecksTheEntries) {
    std::string nameSeen;
    fakeRun = [&] {
        nameSeen = run->state.LastName;
        run->fields.RunStarted = true;
        run->state.RunSucceeded = true;
        run->state.RunIdle = true;
        run->fields.RunComplete = true;
    };
    // Information page right before the run: its required field is still checked and
    // the names reach the run.
    Open(WriteFile("setup/setup.ini", "[Gantry]\nName=Demo\n[Step3]\nshow=yes\nlevel=none,hard\n"));
    Next();
    ASSERT_EQ(Step(), 3);
    // The Information page is the last one before the run, and leaving it still checks its
    // required field.
    Next();
    EXPECT_EQ(Step(), 3);
    ASSERT_EQ(run->ui.questions.size(), 1u);
    EXPECT_EQ(run->ui.questions[0].text, "Please fill in the 'Last Name' field.");
    P().txtlname->setText(QStringLiteral("Doe"));
    Next();
    // Once the field is filled, Next goes straight to Process page 8, and the run sees the name
    // typed in.
    EXPECT_EQ(Step(), 8);
    EXPECT_EQ(nameSeen, "Doe");

    // Directory page right before the run: the folder is made without a question.
    Open(WriteFile("setup/setup.ini",
                   "[Gantry]\nName=Demo\n[Step4]\nshow=yes\nset=" + Path("progs") + "\n"));
    Next();
    ASSERT_EQ(Step(), 4);
    Next();
    // Leaving the Directory page for the run creates the folder without asking.
    EXPECT_EQ(Step(), 8);
    EXPECT_TRUE(run->ui.questions.empty());
    EXPECT_TRUE(fs::is_directory(Path("progs/Demo")));
    // Both folders that were made are recorded, parent first, each with a trailing slash; these
    // are what a close without a successful run removes.
    EXPECT_EQ(run->fields.CreatedFolders,
              (std::vector<std::string>{Path("progs/"), Path("progs/Demo/")}));
}

TEST_F(WizardTest, BackgroundPictureFollowsTheSteps) {
    const std::string picture = WriteFile("setup/step0.bmp", "BM");
    // The window is built by hand because BackgroundShown must be set before load_page, which Open
    // calls immediately. No run is attached and the window is not shown.
    run = std::make_unique<kvtest::RunFixture>();
    std::vector<std::string> shown;
    const std::string script =
        WriteFile("setup/setup.ini", "[Gantry]\nName=Demo\n[Step0]\nBmp=$installdir$\\step0.bmp\n"
                                     "[Step2]\nshow=yes\nBmp=$installdir$\\missing.bmp\n");
    run->Load(script);
    run->state.BackgroundShown = true;
    installer::wizard::WizardHooks hooks;
    hooks.ShowBannerPicture = [&](const std::string& file) { shown.push_back(file); };
    window = std::make_unique<installer::wizard::frmex>(run->context, prompts, hooks);
    window->load_page();
    Next(); // step 2: its picture is missing, the previous one stays
    Back(); // step 0 again: already shown
    // Only step 0's picture was shown, and only once.
    EXPECT_EQ(shown, std::vector<std::string>{picture});
}

} // namespace
