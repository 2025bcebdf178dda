#pragma once
// Main: the installer's start with windows. Finds and reads the script, copies the
// program into the Windows folder, shows the background and the preparation window,
// then the wizard, and runs until its windows have closed.
#include "StartupSwitches.h"

#include <QApplication>
#include <string>

namespace wizard {

// Returns the process's exit status.
int Main(QApplication& app, const installer::StartupSwitches& switches,
         const std::string& programPath);

} // namespace wizard
