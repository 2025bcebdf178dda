#pragma once
// Loads what the script declares into the run state as data: the application's name,
// setup types, components, files, and the raw shortcut entries. The wizard fills its
// boxes from what LoadSelection returns; expansion of macros happens later.
#include "installer/script/RunState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace installer {

// What the setup-type box and the component list show, in record order.
struct SelectionBoxes {
    std::vector<std::string> typeNames;      // visible setup types, "Custom" last if offered
    std::vector<std::string> componentNames; // one per ComponentList record
    bool hasCustom = false;
};

// One shortcut as written in the script, unexpanded.
struct ShortcutEntry {
    std::string title;
    static constexpr std::int32_t kUninstaller = -1;
    std::int32_t file = 0; // file number, kUninstaller for the uninstaller's shortcut
    std::string path;
};

class ScriptLoader {
public:
    // AppName and CompanyName from "Gantry" of state.ScriptPath.
    static void LoadNames(RunState& state);

    // The step list for the kind of run state.UninstallMode says.
    static void LoadStepList(RunState& state);

    // Replaces TypeList, ComponentList and FileList by the script's setup types (then
    // Custom when offered, then the hidden "SETUP" record), components and files.
    static SelectionBoxes LoadSelection(RunState& state);

    // The shortcuts of the section named by "prop" of "step6"; none unless "icon1" is set.
    static std::vector<ShortcutEntry> ReadShortcuts(const std::string& scriptPath);

    // "," + the 1-based numbers of a "set" value + ",". Blanks around the numbers and
    // empty entries are dropped, so "1, 3" means components 1 and 3.
    static std::string ContainList(const std::string& setValue);
};

} // namespace installer
