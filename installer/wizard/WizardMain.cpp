#include "WizardMain.h"

#include "ActionContext.h"
#include "InstallRun.h"
#include "SetupScript.h"
#include "ShowPrep.h"
#include "StartupCommand.h"
#include "TextMacros.h"
#include "WizardPrompts.h"
#include "WizardUi.h"
#include "frmbg.h"
#include "frmex.h"
#include "frmexPages.h"

#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <memory>

namespace wizard {

using installer::SetupScript;

int Main(QApplication& app, const installer::StartupSwitches& switches,
         const std::string& programPath) {
    installer::RunState state;
    installer::InstallLog log(state);
    installer::WizardFields fields;
    installer::RunMarks marks;
    WizardUi ui;
    installer::ActionContext context{state, log, ui, fields, marks};
    const installer::TextMacros macros(state);
    SetPrepExpander([&macros](const std::string& text) { return macros.ExpandText(text); });

    std::unique_ptr<frmbg> background;
    installer::StartupCommand startup(state, log, ui, ui, programPath);
    startup.CloseBackground = [&background] {
        if (background)
            background->close();
    };

    startup.LoadScript(switches.CommandLine);
    if (state.ScriptPath.empty() || !state.IO.FileExist(state.ScriptPath)) {
        SetPrepExpander(nullptr);
        return 0;
    }
    const SetupScript script = state.Script();

    if (SetupScript::IsYesWord(script.ReadScriptValue("Gantry", "Background", 0, "no"))) {
        state.BackgroundShown = true;
        background = std::make_unique<frmbg>();
        const int scheme =
            SetupScript::NumberValue(script.ReadScriptValue("Gantry", "BgColor", 0, "0"));
        const bool banner =
            SetupScript::IsYesWord(script.ReadScriptValue("Gantry", "BgBanner", 0, "no"));
        background->Configure(scheme, banner,
                              QString::fromStdString(macros.ExpandText("$app$ $wact$ Wizard")));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            background->setGeometry(screen->geometry());
        background->show();
    }

    installer::InstallRun run(context);
    DesktopPrompts prompts;
    bool hotTerminal = false;
    WizardHooks hooks;
    hooks.StartProcess = [&run] { run.start_process(); };
    hooks.CleanupTemp = [&run] { run.Sources().cleanup_temp(); };
    hooks.ShowBannerPicture = [&background](const std::string& file) {
        if (background)
            background->LoadPicture(QString::fromStdString(file));
    };
    hooks.RepaintBackground = [&background, &macros] {
        if (background)
            background->SetBannerText(
                QString::fromStdString(macros.ExpandText("$app$ $wact$ Wizard")));
    };
    hooks.ShowBackground = [&background](bool shown) {
        if (background)
            background->setVisible(shown);
    };
    hooks.CloseBackground = [&background] {
        if (background)
            background->close();
    };
    hooks.Terminate = [&startup, &hotTerminal] { hotTerminal = startup.EndRun(); };

    // Loaded hidden: its load event runs, the first page is prepared behind the
    // preparation window.
    QPointer<frmex> window = new frmex(context, prompts, std::move(hooks));
    window->setAttribute(Qt::WA_DeleteOnClose);
    ui.SetWizard(window);
    if (background)
        background->SetWizard(window);
    if (switches.HasDir) {
        window->Pages().txtdest->setText(QString::fromStdString(switches.Dir));
        fields.Destination = switches.Dir;
    }

    ShowPrep(window, "Initializing $app$ $wact$ Wizard, Please wait...", true, 1, true);
    if (!window)
        return 0;
    window->load_page();
    window->show();
    window->repaint();
    if (state.BackgroundShown &&
        SetupScript::IsYesWord(script.ReadScriptValue("Gantry", "NoCenter", 0, "no"))) {
        if (QScreen* screen = window->screen()) {
            const QRect area = screen->geometry();
            const int inX = frmbg::Twips(120, window->logicalDpiX());
            const int inY = frmbg::Twips(120, window->logicalDpiY());
            window->move(area.right() + 1 - window->frameGeometry().width() - inX,
                         area.bottom() + 1 - window->frameGeometry().height() - inY);
        }
    }
    ShowPrep(window, "", false, 0, true);

    int status = 0;
    if (!window->Closed())
        status = app.exec();
    // "HotTerminal": the process ends at once with status 0; the caller exits now.
    if (hotTerminal)
        status = 0;
    background.reset();
    SetPrepExpander(nullptr);
    return status;
}

} // namespace wizard
