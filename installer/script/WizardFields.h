#pragma once
// The values of the wizard's controls and window fields that the actions read and write.
// The wizard binds its widgets to them; the unattended mode fills them from presets.
#include <string>
#include <vector>

namespace installer {

struct WizardFields {
    std::string Destination;  // txtdest: the installation folder as typed (script path form)
    std::string GroupName;    // txtgroup: the Programs-menu group
    bool DesktopIcon = false; // chkdeskicon
    bool RunAfter = false;    // chkrun
    bool ReadmeAfter = false; // chkreadme

    std::vector<std::string> CreatedFolders; // made by the Directory page, in order
    bool RunStarted = false;
    bool RunComplete = false;
    bool CloseRequested = false;
};

// Per-run marks of the actions.
struct RunMarks {
    bool ReplacedFile = false;          // an existing file was overwritten
    bool ExtractionFailed = false;      // the cabinet handlers saw a missing file
    std::string CabinetPath;            // the cabinet in use (its temporary copy)
    std::string ExtractionFolder;       // where files without a source folder are taken from
    std::vector<std::string> TempFiles; // deleted last-added first at the end of the run
};

} // namespace installer
