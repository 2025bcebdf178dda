#pragma once
// What every installer action works with: the run state, the install log and report, the
// user interface, the wizard's control values and the marks of the current run.
#include "InstallLog.h"
#include "InstallerUi.h"
#include "RunState.h"
#include "WizardFields.h"

namespace installer {

struct ActionContext {
    RunState& State;
    InstallLog& Log;
    InstallerUi& Ui;
    WizardFields& Fields;
    RunMarks& Marks;
};

} // namespace installer
