#pragma once
// Everything the installer keeps for the whole process, owned by its main module and
// handed to the parts that need it. The windows are not part of it.
#include "common/wbxIOHandler.h"
#include "installer/cipher/wbxCryptHandler.h"
#include "installer/script/CompCollect.h"
#include "installer/script/Files.h"
#include "installer/script/IconCollect.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TypeCollect.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace installer {

class RunState {
public:
    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    std::string WizardTitle;    // expanded "$app$ $wact$ Wizard"
    bool UninstallMode = false; // "/u:" given
    bool RepairOffered = false; // "/repair" given, or the uninstall file allows it
    bool RepairChosen = false;  // repair option checked in an uninstall run
    bool BackgroundShown = false;
    std::string AppName;
    std::string CompanyName;
    std::string ScriptPath;      // the script or uninstall file being read
    std::string PlainScriptPath; // its deciphered temporary copy
    std::string StepList;
    std::string AppDir; // installation folder with a trailing separator
    bool RunSucceeded = false;
    bool AbortRequested = false; // checked between files and log lines
    // No run in progress: true from the start, so closing before any run is allowed.
    bool RunIdle = true;
    std::string FirstName;
    std::string LastName;
    std::int16_t AcceptState = 0; // 1 when the licence box is checked

    TypeCollect TypeList;
    CompCollect ComponentList;
    Files FileList;      // every file of the script
    Files SelectedFiles; // the files of the current selection
    IconCollect IconList;

    std::ofstream LogFile; // the open install log; closed when not open
    std::string LogPath;

    wbxIOHandler IO;
    wbxCryptHandler Crypt;

    // Reads go to the file named by ScriptPath at the time of each read.
    SetupScript Script() const { return SetupScript(ScriptPath); }

    // When the wizard window closes: types, components and both file lists go.
    void ReleaseSelection();
};

} // namespace installer
