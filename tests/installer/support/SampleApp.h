#pragma once
// A sample application for end-to-end installer tests, written into a test's sandbox:
// its files, a setup script (setup types, components, files with share/font properties,
// shortcuts with one for the uninstaller, a file type, registry keys and values), in one
// of several layouts. Also loads it into a run state the way the wizard would.
#include "installer/run/InstallRun.h"
#include "installer/script/RunState.h"
#include "tests/installer/support/ScriptedUi.h"

#include <string>
#include <vector>

namespace kvtest {

struct SampleFile {
    std::string name;              // name at the source (in the cabinet)
    std::string content;           // bytes
    std::string path = "$appdir$"; // target folder, script form
    std::string props;             // "share", "font", "register" ...
    std::string level;             // level word
    std::string destName;          // empty: name
};

class SampleApp {
public:
    enum class Layout {
        Loose,       // files beside the script in "files\", named as their own source folder
        LooseBeside, // "Cabinet=yes" but no cabinet: the files beside the script are used
        Cabinet,     // one MSZIP cabinet made with gcab
        CabinetSet,  // the same files spread over two cabinets of one set
    };

    // The default sample: a program, a read-me in a sub-folder, a shared library and a
    // data file; two components, two setup types.
    SampleApp();
    // A font for the tests that check font lines (from the system's DejaVu fonts); false
    // when there is none to copy.
    bool AddFont();

    std::vector<SampleFile> files;
    std::string name = "Sample App";
    bool encrypt = false;
    bool makeLink = false;
    bool withRegistry = true;
    // Extra lines for the "Gantry" section ("Key=value\r\n" each).
    std::string extraGantry;

    // Writes the script, the files and the cabinets into folder (made if missing).
    // Returns the script's path, or "" when a tool failed (message in error).
    std::string Write(const std::string& folder, Layout layout);
    std::string error;

    // Prepares state as start-up does for an installation run from script: header of
    // enciphered files, names, step list, wizard title, the records of the script.
    static void LoadInstall(installer::RunState& state, const std::string& scriptPath);
    // Every file of every component in component order, as collect_files would with all
    // components selected; the shortcuts as load_groups builds them for appDir.
    static void SelectAll(installer::RunState& state, const std::string& appDir);
    // Prepares state as start-up does for "/u:" uninstallFile: deciphered into a
    // temporary copy when it is enciphered. repair selects the repair run.
    static void LoadUninstall(installer::RunState& state, const std::string& uninstallFile,
                              bool repair);
    // The lines of an uninstall file as the undo walk reads them (deciphered when it was
    // written enciphered); none when it cannot be read.
    static std::vector<std::string> UninstallLines(const std::string& uninstallFile);

    // Registry locations the default sample writes.
    static constexpr const char* kCompanyKey = "Software\\Sample Co";
    static constexpr const char* kAppKey = "Software\\Sample Co\\Sample App";
    static constexpr const char* kTypeExtension = ".sampx";
    static constexpr const char* kTypeName = "SampleApp.Document";

private:
    std::string Script(Layout layout) const;
};

// Everything one run of the installer's actions needs, wired together.
struct RunRig {
    installer::RunState state;
    installer::InstallLog log{state};
    ScriptedUi ui{&state};
    installer::WizardFields fields;
    installer::RunMarks marks;
    installer::ActionContext context{state, log, ui, fields, marks};
    installer::InstallRun run{context};
};

// The selection as the wizard makes it: the Components page with its first setup type,
// collect_files, then the Icon Group page's load_groups for rig.fields.Destination.
void SelectWithPages(RunRig& rig);

} // namespace kvtest
