// Main with windows, offscreen: the background window, the preparation window before
// the first page, the wizard's position, and the end of the run when the wizard closes.
// Questions are answered through the prompt interface; the preparation countdown is
// driven tick by tick from inside its wait.
#include "Sandbox.h"
#include "installer/cipher/wbxCryptHandler.h"
#include "installer/startup/StartupSwitches.h"
#include "installer/wizard/ShowPrep.h"
#include "installer/wizard/WizardMain.h"
#include "installer/wizard/WizardPrompts.h"
#include "installer/wizard/WizardUi.h"
#include "installer/wizard/frmbg.h"
#include "installer/wizard/frmex.h"
#include "installer/wizard/frmexPages.h"
#include "installer/wizard/frmprep.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QScreen>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

using installer::PromptAnswer;
using installer::StartupSwitches;

namespace {

// Runs WizardMain::Start through to the closing of the wizard. ScriptedWizardUi answers questions
// from a queue, falling back to each question's default, and records what was asked; NoPrompts
// returns nothing for every folder, save or URL request. DriveCountdown must be called before
// Start, so that its queued loop ticks the preparation window until it closes and Start can
// return. Tests then inspect the wizard window, the background window and the state, press the
// first command button to close, and call Settle before checking that the run ended.
class ScriptedWizardUi : public installer::wizard::WizardUi {
public:
    std::deque<PromptAnswer> answers;
    std::vector<std::string> asked;

    // Records each question; with the queue empty, the default button is returned, so a test that
    // sets no answers accepts every default.
    PromptAnswer Ask(const std::string& text, installer::PromptButtons, installer::PromptIcon,
                     PromptAnswer defaultButton, const std::string&) override {
        asked.push_back(text);
        if (answers.empty())
            return defaultButton;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Always an empty path, so no file is chosen here.
    std::string AskOpenFile(const std::string&, std::uint32_t) override { return {}; }
};

class NoPrompts : public installer::wizard::WizardPrompts {
public:
    std::string AskFolder(const std::string&) override { return {}; }
    std::string AskSaveFile(const std::string&) override { return {}; }
    void OpenUrl(const std::string&) override {}
};

class StartupWizardTest : public kvtest::SandboxTest {
protected:
    ScriptedWizardUi ui;
    NoPrompts prompts;

    std::string Program() { return WriteFile("prog/Hoist1", "program"); }

    // Runs the preparation window's countdown as soon as its wait has begun.
    static void DriveCountdown() {
        // Queued, so the loop runs only once an event loop turns, which happens in the preparation
        // window's wait inside Start; post it before calling Start.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                while (installer::wizard::frmprep* prep = installer::wizard::CurrentPrep())
                    prep->dly_Timer();
            },
            Qt::QueuedConnection);
    }
    static StartupSwitches Switches(const std::vector<std::string>& args) {
        return StartupSwitches::Read(args);
    }
    // Processes posted DeferredDelete events so deletions asked for while closing take effect
    // before the checks.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(StartupWizardTest, BackgroundPreparationAndWizardInTheCorner) {
    // Background=yes with scheme 4 and a banner, plus NoCenter to place the wizard in the corner.
    const std::string script =
        WriteFile("app/setup.ini", "[Gantry]\r\nName=Demo\r\nBackground=yes\r\nBgColor=4\r\n"
                                   "BgBanner=yes\r\nNoCenter=yes\r\n");
    installer::wizard::WizardMain main(ui, prompts);
    DriveCountdown();
    ASSERT_TRUE(main.Start(Switches({Path("app")}), Program()));

    installer::wizard::frmex* window = main.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->CurrentStep(), 0);
    EXPECT_EQ(installer::wizard::CurrentPrep(), nullptr);
    EXPECT_TRUE(ui.asked.empty());

    installer::wizard::frmbg* background = main.Background();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->isVisible());
    EXPECT_EQ(background->Scheme(), 4);
    EXPECT_EQ(background->windowTitle(), "Gantry");
    EXPECT_TRUE(main.State().BackgroundShown);

    const QRect screen = window->screen()->geometry();
    // With NoCenter, the wizard's outer frame ends 120 twips in from the screen's right and bottom
    // edges, each converted with its own axis's DPI.
    const int inset = installer::wizard::frmbg::Twips(120, window->logicalDpiX());
    EXPECT_EQ(window->frameGeometry().right(), screen.right() - inset);
    EXPECT_EQ(window->frameGeometry().bottom(),
              screen.bottom() - installer::wizard::frmbg::Twips(120, window->logicalDpiY()));

    // Close on the welcome page closes without a question and ends the run.
    window->cmds_Click(0);
    Settle();
    EXPECT_TRUE(main.Ended());
    EXPECT_FALSE(main.HotTerminal());
    EXPECT_FALSE(background->isVisible());
    EXPECT_TRUE(ui.asked.empty());
    // Ending the run leaves a plain script in place.
    EXPECT_TRUE(std::filesystem::exists(script));
}

TEST_F(StartupWizardTest, EncipheredScriptCopyGoesWhenTheWizardCloses) {
    const std::string script = WriteFile(
        "app/setup.ini", "[Gantry]\r\nName=Secret\r\nHotTerminal=yes\r\n[Step4]\r\nshow=yes\r\n");
    installer::wbxCryptHandler crypt;
    crypt.FileHeader("Gantry");
    ASSERT_EQ(crypt.EncryptFile(script, installer::wbxCryptHandler::InstallerKey(), true, ""),
              script);

    installer::wizard::WizardMain main(ui, prompts);
    DriveCountdown();
    // The script path as its own argument, with /dir: filling the destination field.
    ASSERT_TRUE(main.Start(Switches({script, "/dir:" + Path("chosen")}), Program()));
    EXPECT_EQ(main.State().AppName, "Secret");
    EXPECT_EQ(main.Window()->windowTitle().toStdString().rfind("Secret Installation Wizard", 0),
              0u);
    EXPECT_EQ(main.Window()->Pages().txtdest->text().toStdString(), Path("chosen"));
    // The script has no Background key, so no background window is made.
    EXPECT_EQ(main.Background(), nullptr);
    const std::string plain = main.State().PlainScriptPath;
    ASSERT_TRUE(std::filesystem::exists(plain));

    main.Window()->cmds_Click(0);
    Settle();
    EXPECT_TRUE(main.Ended());
    EXPECT_TRUE(main.HotTerminal());
    // HotTerminal=yes is reported, and the deciphered copy is gone once the wizard has closed.
    EXPECT_FALSE(std::filesystem::exists(plain));
}

TEST_F(StartupWizardTest, RepairSwitchStartsTheUninstallWizardWithRepairChecked) {
    // An uninstall file that offers the repair itself, so only the switch differs.
    const std::string exu = WriteFile("app/install1.exu", "[Gantry]\r\nName=Demo\r\nRepair=yes\r\n"
                                                          "Steps=##0#8#9##\r\n");
    // Only the arguments change between cases; the file itself has Repair=yes.
    struct Case {
        std::vector<std::string> args;
        bool repair;
    } cases[] = {
        {{"/u:" + exu}, false},
        {{"/u:" + exu, "/repair"}, true},
        {{"/repair", "/u:" + exu}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Each round gets a new WizardMain that shares ui, whose queue is empty, so any question
        // takes its default.
        installer::wizard::WizardMain main(ui, prompts);
        DriveCountdown();
        ASSERT_TRUE(main.Start(Switches(c.args), Program()));
        installer::wizard::frmex* window = main.Window();
        ASSERT_NE(window, nullptr);
        QCheckBox* option = window->Pages().repairer;
        EXPECT_TRUE(option->isVisibleTo(window));
        EXPECT_EQ(option->isChecked(), c.repair);
        EXPECT_EQ(main.State().RepairChosen, c.repair);
        EXPECT_EQ(option->text().toStdString(), "&Repair the Demo links and icons only.");
        EXPECT_EQ(window->windowTitle().toStdString(),
                  c.repair ? "Demo Repairation Wizard - Step 1 of 1"
                           : "Demo Uninstallation Wizard - Step 1 of 1");
        // Unchecking it by hand is still an uninstall.
        if (c.repair) {
            // Clicking the checked box clears RepairChosen at once.
            option->click();
            EXPECT_FALSE(main.State().RepairChosen);
        }
        // Closes from the first page so the next round starts with no wizard open.
        window->cmds_Click(0);
        Settle();
        EXPECT_TRUE(main.Ended());
    }
}

TEST_F(StartupWizardTest, NoScriptShowsNoWindow) {
    // One No answers the not-found question.
    ui.answers = {PromptAnswer::No};
    installer::wizard::WizardMain main(ui, prompts);
    EXPECT_FALSE(main.Start(Switches({Path("missing.ini")}), Program()));
    EXPECT_EQ(main.Window(), nullptr);
    EXPECT_EQ(main.Background(), nullptr);
    EXPECT_EQ(ui.asked.size(), 1u);
    EXPECT_TRUE(main.Ended());
    // Passes either when there are no top-level widgets or when none of them is visible.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

} // namespace
