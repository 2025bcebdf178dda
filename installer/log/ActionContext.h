#pragma once
// What every installer action works with: the run state, the install log and report, the
// user interface, the wizard's control values and the marks of the current run.
#include "installer/InstallerUi.h"
#include "installer/log/InstallLog.h"
#include "installer/script/RunState.h"
#include "installer/script/WizardFields.h"

namespace installer {

struct ActionContext {
    RunState& State;
    InstallLog& Log;
    InstallerUi& Ui;
    WizardFields& Fields;
    RunMarks& Marks;
};

} // namespace installer
