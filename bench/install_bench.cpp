// Bench helper: a silent installation of every file of a setup script, or the uninstall
// of one, through the installer's own start-up, run and close as the unattended mode does
// them (questions get the unattended answers).
//
//   install_bench install SCRIPT FOLDER     installs into FOLDER; exit status 0 on success
//   install_bench uninstall FILE.exu        undoes that installation
//
// With INSTALL_BENCH_PHASES set, the time spent under each status title of the run (and
// in the cleanup after it) is printed on standard error.
#include "installer/log/ActionContext.h"
#include "installer/log/InstallLog.h"
#include "installer/run/InstallRun.h"
#include "installer/script/RunState.h"
#include "installer/script/ScriptLoader.h"
#include "installer/script/WizardFields.h"
#include "installer/startup/SilentUi.h"
#include "installer/startup/StartupCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The unattended mode's answers; the status titles mark the phases.
class PhaseUi : public installer::SilentUi {
public:
    PhaseUi() : SilentUi(std::cerr) {}

    void SetStatus(const std::string& text, const std::string& title) override {
        // The phase is the title; a cabinet's status comes with an empty title.
        const std::string phase = title.empty() ? text.substr(0, text.find('\n')) : title;
        if (phases_ && (marks_.empty() || marks_.back().first != phase))
            Mark(phase);
    }
    void Mark(const std::string& phase) {
        if (phases_)
            marks_.emplace_back(phase, std::chrono::steady_clock::now());
    }
    void PrintPhases() const {
        for (std::size_t i = 0; i + 1 < marks_.size(); ++i)
            std::fprintf(
                stderr, "  %-40.40s %8.3f s\n", marks_[i].first.c_str(),
                std::chrono::duration<double>(marks_[i + 1].second - marks_[i].second).count());
    }

private:
    bool phases_ = std::getenv("INSTALL_BENCH_PHASES") != nullptr;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> marks_;
};

int Run(bool uninstall, const std::string& path, const std::string& folder) {
    installer::RunState state;
    installer::InstallLog log(state);
    PhaseUi ui;
    installer::WizardFields fields;
    installer::RunMarks marks;
    installer::ActionContext context{state, log, ui, fields, marks};
    installer::InstallRun run(context);
    ui.Mark("loading the script"); // until the run's first status

    installer::StartupCommand startup(state, log, ui, ui,
                                      installer::StartupCommand::OwnProgramPath());
    startup.LoadScript(uninstall ? "/u:\"" + path + "\"" : path);
    if (state.ScriptPath.empty()) {
        std::fprintf(stderr, "install_bench: no script at %s\n", path.c_str());
        return 2;
    }
    if (!uninstall) {
        installer::ScriptLoader::LoadSelection(state);
        // Every file of the script: a list of thousands of file numbers does not fit in
        // a component's value.
        for (const installer::FileClass& f : state.FileList)
            state.SelectedFiles.Add(f.strName(), f.strPath(), f.strSource(), f.intLevel(),
                                    f.strVersion(), f.strProps(), f.strDestName());
        fields.Destination = folder;
        fields.GroupName = state.AppName;
    }
    run.start_process();
    const bool ok = state.RunSucceeded;

    ui.Mark("cleanup of the temporary files");
    run.CloseRun();
    startup.EndRun();
    ui.Mark("end");
    ui.PrintPhases();
    if (!ok)
        std::fprintf(stderr, "install_bench: the run failed:\n%s\n", log.Report().c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "install" && argc == 4)
        return Run(false, argv[2], argv[3]);
    if (mode == "uninstall" && argc == 3)
        return Run(true, argv[2], "");
    std::fprintf(stderr, "usage: install_bench install SCRIPT FOLDER | uninstall FILE.exu\n");
    return 2;
}
