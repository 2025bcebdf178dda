#pragma once
// Scripted answers for the wizard's dialogs, the installer's scripted user passed on to a
// window, and a run state with its friends, so window tests and page-rule tests drive
// everything without a person.
#include "installer/log/ActionContext.h"
#include "installer/log/InstallLog.h"
#include "installer/script/RunState.h"
#include "installer/script/ScriptLoader.h"
#include "installer/wizard/WizardPrompts.h"
#include "installer/wizard/frmex.h"
#include "tests/installer/support/ScriptedUi.h"

#include <string>
#include <vector>

namespace kvtest {

// Passes what a run shows on to window, as the wizard's own interface does.
inline void ForwardTo(ScriptedUi& ui, installer::wizard::frmex* window) {
    ui.OnStatus = [window](const std::string& text, const std::string& title) {
        window->set_status(text, title);
    };
    ui.OnProgress = [window](int percent) { window->set_progress(percent); };
    ui.OnRunEnded = [window] { window->RunEnded(); };
    ui.OnPrepareUnvisitedPages = [window] { window->PrepareUnvisitedPages(); };
}

class ScriptedPrompts : public installer::wizard::WizardPrompts {
public:
    std::string folder;
    std::string saveFile;
    std::vector<std::string> opened;
    int folderAsks = 0;

    std::string AskFolder(const std::string&) override {
        ++folderAsks;
        return folder;
    }
    std::string AskSaveFile(const std::string&) override { return saveFile; }
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
};

// A run state over one script, with the log, the answers and the wizard's fields.
struct RunFixture {
    installer::RunState state;
    installer::InstallLog log{state};
    ScriptedUi ui;
    installer::WizardFields fields;
    installer::RunMarks marks;
    installer::ActionContext context{state, log, ui, fields, marks};

    // Reads the script as the start-up does: names, step list, wizard title.
    void Load(const std::string& scriptPath, bool uninstall = false) {
        state.ScriptPath = scriptPath;
        state.UninstallMode = uninstall;
        installer::ScriptLoader::LoadNames(state);
        installer::ScriptLoader::LoadStepList(state);
        state.WizardTitle =
            state.AppName + (uninstall ? " Uninstallation" : " Installation") + " Wizard";
    }
};

} // namespace kvtest
