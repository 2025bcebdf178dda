/*
 * Builds the state, log, UI links and run objects of one start. Start then reads the script, shows
 * the optional background and creates the hidden wizard window, wired back to this object through
 * hooks. It loads the window's first page behind the preparation window. context_ bundles
 * references to the members declared before it, so the window, the run and the startup command all
 * share one state and one set of fields. Main calls Start, enters the event loop only when the run
 * has not already ended, and turns a "HotTerminal" end into status 0.
 */
#include "installer/wizard/WizardMain.h"

#include "installer/run/InstallRun.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "installer/startup/StartupCommand.h"
#include "installer/wizard/ShowPrep.h"
#include "installer/wizard/WizardPrompts.h"
#include "installer/wizard/WizardUi.h"
#include "installer/wizard/frmbg.h"
#include "installer/wizard/frmex.h"
#include "installer/wizard/frmexPages.h"

#include <QLineEdit>
#include <QScreen>

namespace installer::wizard {

using installer::SetupScript;

WizardMain::WizardMain(WizardUi& ui, WizardPrompts& prompts)
    : ui_(ui), prompts_(prompts), context_{state_, log_, ui_, fields_, marks_},
      startup_(std::make_unique<installer::StartupCommand>(state_, log_, ui_, ui_, "")),
      run_(std::make_unique<installer::InstallRun>(context_)) {
    // The expander captures this; the destructor clears it again so the preparation window never
    // expands texts through a destroyed object.
    SetPrepExpander(
        [this](const std::string& text) { return installer::TextMacros(state_).ExpandText(text); });
}

WizardMain::~WizardMain() {
    // The preparation window was opened with the wizard window as owner, so it is closed before
    // that window goes.
    ShowPrep(nullptr, "", false, 0, true);
    // window_ is a QPointer. With WA_DeleteOnClose, a wizard window the user closed has already
    // deleted itself and reads null here, so only a still-open window is detached from the UI and
    // deleted.
    if (window_) {
        ui_.SetWizard(nullptr);
        delete window_.data();
    }
    background_.reset();
    SetPrepExpander(nullptr);
}

frmex* WizardMain::Window() const {
    return window_;
}

void WizardMain::ShowBackground() {
    const SetupScript script = state_.Script();
    state_.BackgroundShown = true;
    background_ = std::make_unique<frmbg>();
    // BgColor picks the band scheme; the default 0 paints no bands (see frmbg::Bands).
    const int scheme =
        SetupScript::NumberValue(script.ReadScriptValue("Gantry", "BgColor", 0, "0"));
    const bool banner =
        SetupScript::IsYesWord(script.ReadScriptValue("Gantry", "BgBanner", 0, "no"));
    background_->Configure(
        scheme, banner,
        QString::fromStdString(installer::TextMacros(state_).ExpandText("$app$ $wact$ Wizard")));
    // Covers the whole primary screen; without one the window keeps its default geometry.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        background_->setGeometry(screen->geometry());
    background_->show();
}

bool WizardMain::Start(const installer::StartupSwitches& switches, const std::string& programPath) {
    // Replaces the one made by the constructor, which had no program path.
    startup_ = std::make_unique<installer::StartupCommand>(state_, log_, ui_, ui_, programPath);
    startup_->CloseBackground = [this] {
        if (background_)
            background_->close();
    };
    startup_->LoadScript(switches.CommandLine);
    // No usable script: the run counts as ended, and Main returns 0 without entering the event
    // loop.
    if (state_.ScriptPath.empty() || !state_.IO.FileExist(state_.ScriptPath)) {
        ended_ = true;
        return false;
    }
    // "/repair" says what the user came for: the repair option starts checked, so that
    // Enter on the welcome page repairs instead of uninstalling everything.
    std::string withoutRepair = switches.CommandLine;
    // The switch is taken from a copy; only its presence matters, and only in uninstall mode.
    if (installer::StartupCommand::TakeRepairSwitch(withoutRepair) && state_.UninstallMode)
        state_.RepairChosen = true;
    const SetupScript script = state_.Script();
    if (SetupScript::IsYesWord(script.ReadScriptValue("Gantry", "Background", 0, "no")))
        ShowBackground();

    // The window calls back through these hooks. The background hooks check background_ because it
    // exists only when the script asks for "Background".
    WizardHooks hooks;
    hooks.StartProcess = [this] { run_->start_process(); };
    hooks.CloseRun = [this] { run_->CloseRun(); };
    hooks.ShowBannerPicture = [this](const std::string& file) {
        if (background_)
            background_->LoadPicture(QString::fromStdString(file));
    };
    hooks.RepaintBackground = [this] {
        if (background_)
            background_->SetBannerText(QString::fromStdString(
                installer::TextMacros(state_).ExpandText("$app$ $wact$ Wizard")));
    };
    hooks.ShowBackground = [this](bool shown) {
        if (background_)
            background_->setVisible(shown);
    };
    hooks.CloseBackground = [this] {
        if (background_)
            background_->close();
    };
    // Keeps EndRun's answer for Main, which turns a true answer into exit status 0.
    hooks.Terminate = [this] {
        hotTerminal_ = startup_->EndRun();
        ended_ = true;
    };

    // Loaded hidden: its load event runs and the first page is prepared behind the
    // preparation window.
    window_ = new frmex(context_, prompts_, std::move(hooks));
    // Closing the window deletes it and nulls window_, which the destructor and the check after
    // ShowPrep rely on.
    window_->setAttribute(Qt::WA_DeleteOnClose);
    ui_.SetWizard(window_);
    if (background_)
        background_->SetWizard(window_);
    // setText already updates Destination through the textChanged connection; the field is also
    // set directly.
    if (switches.HasDir) {
        window_->Pages().txtdest->setText(QString::fromStdString(switches.Dir));
        fields_.Destination = switches.Dir;
    }

    // A positive counter makes this call wait in a local event loop until the countdown closes the
    // preparation window. Events run meanwhile, so the wizard may have been closed and deleted by
    // the time it returns.
    ShowPrep(window_, "Initializing $app$ $wact$ Wizard, Please wait...", true, 1, true);
    if (!window_)
        return false;
    window_->load_page();
    window_->show();
    window_->repaint();
    // With a background and "NoCenter", the window goes to the bottom-right corner, inset 120
    // twips. At 96 dpi that is 120*96/1440 = 8 px, so on a 1920-wide screen a 576-px frame lands
    // at x = 1920 - 576 - 8 = 1336.
    if (state_.BackgroundShown &&
        SetupScript::IsYesWord(script.ReadScriptValue("Gantry", "NoCenter", 0, "no"))) {
        if (QScreen* screen = window_->screen()) {
            const QRect area = screen->geometry();
            const int inX = frmbg::Twips(120, window_->logicalDpiX());
            const int inY = frmbg::Twips(120, window_->logicalDpiY());
            window_->move(area.right() + 1 - window_->frameGeometry().width() - inX,
                          area.bottom() + 1 - window_->frameGeometry().height() - inY);
        }
    }
    // The first page is shown, so the preparation window is closed.
    ShowPrep(window_, "", false, 0, true);
    return true;
}

int Main(QApplication& app, const installer::StartupSwitches& switches,
         const std::string& programPath) {
    WizardUi ui;
    DesktopPrompts prompts;
    // Declared after ui and prompts, so it is destroyed first, while its references are still
    // valid.
    WizardMain main(ui, prompts);
    if (!main.Start(switches, programPath))
        return 0;
    int status = 0;
    // Terminate may already have run during Start; then the event loop is skipped.
    if (!main.Ended())
        status = app.exec();
    // "HotTerminal": the process ends at once, with status 0.
    return main.HotTerminal() ? 0 : status;
}

} // namespace installer::wizard
