// Hoist1: the installer. With "/silent" it runs without any window (and without a
// display); otherwise it shows the wizard.
#include "installer/startup/SilentRun.h"
#include "installer/startup/StartupCommand.h"
#include "installer/startup/StartupSwitches.h"
#include "installer/wizard/DisplayGuard.h"
#include "installer/wizard/WizardMain.h"

#include <QApplication>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Printed whole, and nothing else done, when --help or -h appears anywhere among the arguments,
// even after other switches.
const char* const kUsage =
    "Usage: Hoist1 [FOLDER | SCRIPT]               install with the wizard\n"
    "       Hoist1 /u:\"FILE.exu\" [/repair]         uninstall (or repair the shortcuts)\n"
    "       Hoist1 /silent [/dir:\"FOLDER\"] [FOLDER | SCRIPT]\n"
    "       Hoist1 /silent [/repair] /u:\"FILE.exu\"\n"
    "       Hoist1 --help | --version\n"
    "\n"
    "Gantrix 1.0 installs the application that a setup script (setup.ini or install.exi)\n"
    "describes, beside the script or in the FOLDER given, and records every change in an\n"
    "uninstall file (.exu) that /u: undoes again.\n"
    "  /silent       no windows and no display: every page takes its preset, every\n"
    "                question its default answer; the summary goes to standard output.\n"
    "                Exit status 0 success, 1 the run failed, 2 nothing to read, 3 a page\n"
    "                refused its preset.\n"
    "  /dir:FOLDER   the installation folder.\n"
    "  /repair       with /u:, re-create the application's shortcuts instead of\n"
    "                uninstalling it.\n";

// Matches whole arguments exactly and with case, so "--HELP" or "--help=1" is not found.
bool Has(const std::vector<std::string>& args, const char* wanted) {
    return std::find(args.begin(), args.end(), wanted) != args.end();
}

} // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped: only the user's arguments are searched for switches.
    std::vector<std::string> args;
    for (int at = 1; at < argc; ++at)
        args.emplace_back(argv[at]);
    // Help is checked before version, so with both given only the usage is printed; either way the
    // exit status is 0.
    if (Has(args, "--help") || Has(args, "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (Has(args, "--version")) {
        std::cout << "Hoist1 (Gantrix 1.0) " << KV_VERSION << "\n";
        return 0;
    }
    const installer::StartupSwitches switches = installer::StartupSwitches::Read(args);
    // When the program cannot find its own path, argv[0] is used as typed, which may be relative
    // or a bare name.
    std::string program = installer::StartupCommand::OwnProgramPath();
    if (program.empty() && argc > 0)
        program = argv[0];

    // The silent branch returns before any QApplication exists, so it never needs a display; its
    // exit status is whatever Run returns.
    if (switches.Silent) {
        installer::SilentRun silent(std::cout, std::cerr);
        return silent.Run(switches, program);
    }
    // The guard spans only QApplication's construction, the step that needs a display, and Release
    // disarms it once that returns; its second text points to /silent as the way without one.
    installer::wizard::DisplayGuard noDisplay("Hoist1", "/silent installs without one");
    QApplication app(argc, argv);
    noDisplay.Release();
    QApplication::setApplicationName("Gantrix 1.0");
    // The wizard gets the same parsed switches and program path as the silent run; its result is
    // the exit status.
    return installer::wizard::Main(app, switches, program);
}
