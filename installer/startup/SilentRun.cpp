/*
 * Runs the installer without a window. It builds the run state, log, silent UI, fields and marks,
 * then loads the script with the same start-up code as the wizard. For an installation it walks
 * the pages in their wizard order with preset values, and any page may refuse. When none refuses,
 * it starts the run, writes the log's report to the output stream and turns the run's success into
 * an exit status. Every path past loading ends with CloseRun and then EndRun.
 */
#include "installer/startup/SilentRun.h"

#include "installer/log/ActionContext.h"
#include "installer/pages/FolderPage.h"
#include "installer/pages/InfoPage.h"
#include "installer/pages/ReadyPage.h"
#include "installer/pages/SelectionPages.h"
#include "installer/run/InstallRun.h"
#include "installer/script/SetupScript.h"
#include "installer/startup/SilentUi.h"
#include "installer/startup/StartupCommand.h"

#include <array>
#include <ostream>

namespace installer {

using installer::ActionContext;
using installer::FolderPage;
using installer::SetupScript;

int SilentRun::Run(const installer::StartupSwitches& switches, const std::string& programPath) {
    installer::RunState state;
    installer::InstallLog log(state);
    installer::WizardFields fields;
    installer::RunMarks marks;
    SilentUi ui(messages_);
    ActionContext context{state, log, ui, fields, marks};

    std::string commandLine = switches.CommandLine;
    // The switch is taken off a copy before loading, so LoadScript never sees it; it is applied
    // only once the script shows whether this is an uninstall.
    const bool repair = installer::StartupCommand::TakeRepairSwitch(commandLine);

    installer::StartupCommand startup(state, log, ui, ui, programPath);
    startup.LoadScript(commandLine);
    // LoadScript leaves ScriptPath empty when no file was found and the silent answer to choosing
    // one by hand was the default No; EndRun has then already run.
    if (state.ScriptPath.empty() || !state.IO.FileExist(state.ScriptPath)) {
        messages_ << "No setup script or uninstallation file to read." << std::endl;
        return kNoScript;
    }
    // RepairChosen follows UninstallMode, so "/repair" on an installation command is offered but
    // never chosen.
    if (repair) {
        state.RepairOffered = true;
        state.RepairChosen = state.UninstallMode;
    }

    installer::InstallRun run(context);
    installer::SelectionPages selection(context);
    installer::InfoPage infoPage(context);
    FolderPage folderPage(context);
    installer::ReadyPage readyPage(context);
    int status = kSucceeded;
    bool refused = false;

    if (!state.UninstallMode) {
        // The pages in their order, each with its presets and its check.
        if (SetupScript::StepShown(state.StepList, 3)) {
            std::array<installer::InfoField, 2> info;
            infoPage.PrepareInfoFields(info);
            refused = !infoPage.check_info(info);
        }
        if (!refused) {
            // The destination is set before check_folder runs, and a "/dir:" switch wins over the
            // page's default folder.
            fields.Destination = switches.HasDir ? switches.Dir : folderPage.DefaultFolder();
            // Made without a question, as when the wizard is past the Directory page.
            refused = !folderPage.check_folder(false, 6).Ok;
            if (refused)
                messages_ << "The installation folder '" << fields.Destination
                          << "' can not be used." << std::endl;
        }
        if (!refused) {
            selection.PrepareComponentsPage();
            selection.collect_files();
            selection.PrepareIconGroupPage();
            const auto options = readyPage.ReadyOptions();
            fields.DesktopIcon = options[0].Preset;
            fields.RunAfter = options[1].Preset;
            fields.ReadmeAfter = options[2].Preset;
        }
    }

    if (refused) {
        status = kPageRefused;
    } else {
        run.start_process();
        out_ << log.Report();
        out_.flush();
        status = state.RunSucceeded ? kSucceeded : kRunFailed;
    }

    // What closing the wizard window does.
    run.CloseRun();
    // "HotTerminal" changes nothing here: the process ends now anyway, with its status.
    startup.EndRun();
    return status;
}

} // namespace installer
