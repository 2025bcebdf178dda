#pragma once
// Main: the installer's start with windows. Finds and reads the script, copies the
// program into the Windows folder, shows the background and the preparation window,
// then the wizard, and runs until its windows have closed.
#include "installer/log/ActionContext.h"
#include "installer/startup/StartupSwitches.h"

#include <QApplication>
#include <QPointer>
#include <memory>
#include <string>

namespace installer {
class InstallRun;
class StartupCommand;
} // namespace installer

namespace installer::wizard {

class WizardPrompts;
class WizardUi;
class frmbg;
class frmex;

// The run state and windows of one start; lives as long as the program's windows.
class WizardMain {
public:
    WizardMain(WizardUi& ui, WizardPrompts& prompts);
    ~WizardMain();
    WizardMain(const WizardMain&) = delete;
    WizardMain& operator=(const WizardMain&) = delete;

    // Everything up to the shown wizard; false when no script was found (nothing shown).
    bool Start(const installer::StartupSwitches& switches, const std::string& programPath);

    installer::RunState& State() { return state_; }
    installer::WizardFields& Fields() { return fields_; }
    frmex* Window() const;
    frmbg* Background() const { return background_.get(); }
    // The wizard window has closed and the run ended; "HotTerminal" asked for an exit.
    bool Ended() const { return ended_; }
    bool HotTerminal() const { return hotTerminal_; }

private:
    void ShowBackground();

    installer::RunState state_;
    installer::InstallLog log_{state_};
    installer::WizardFields fields_;
    installer::RunMarks marks_;
    WizardUi& ui_;
    WizardPrompts& prompts_;
    installer::ActionContext context_;
    std::unique_ptr<installer::StartupCommand> startup_;
    std::unique_ptr<installer::InstallRun> run_;
    std::unique_ptr<frmbg> background_;
    QPointer<frmex> window_;
    bool ended_ = false;
    bool hotTerminal_ = false;
};

// The program's start with the desktop's dialogs; returns the exit status.
int Main(QApplication& app, const installer::StartupSwitches& switches,
         const std::string& programPath);

} // namespace installer::wizard
