// Hoist1: the installer. With "/silent" it runs without any window (and without a
// display); otherwise it shows the wizard.
#include "SilentRun.h"
#include "StartupCommand.h"
#include "StartupSwitches.h"
#include "WizardMain.h"

#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int at = 1; at < argc; ++at)
        args.emplace_back(argv[at]);
    const installer::StartupSwitches switches = installer::StartupSwitches::Read(args);
    std::string program = installer::StartupCommand::OwnProgramPath();
    if (program.empty() && argc > 0)
        program = argv[0];

    if (switches.Silent) {
        wizard::SilentRun silent(std::cout, std::cerr);
        return silent.Run(switches, program);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Gantrix 1.0");
    return wizard::Main(app, switches, program);
}
