// Reads arbitrary bytes as a setup script: the names, the step lists, the setup types,
// components and files, the shortcuts, and the word and list helpers on the values read.
// Everything happens in the scratch folder (HOME and TMPDIR point there in scripts/fuzz.sh).
#include "FuzzInput.h"
#include "installer/script/RunState.h"
#include "installer/script/ScriptLoader.h"
#include "installer/script/SetupScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The values of a loaded script go through the helpers the wizard applies to them.
void UseValue(const std::string& value) {
    volatile std::int32_t sink = 0;
    sink = sink + installer::SetupScript::WordValue(value);
    sink = sink + installer::SetupScript::NumberValue(value);
    for (std::int32_t field = 0; field < 4; ++field) {
        sink = sink + static_cast<std::int32_t>(
                          installer::SetupScript::ListField(value, field, ",", false).size());
        sink = sink + static_cast<std::int32_t>(
                          installer::SetupScript::ListField(value, field, "^", true).size());
    }
    sink = sink + static_cast<std::int32_t>(installer::ScriptLoader::ContainList(value).size());
    for (int step = 0; step <= 9; ++step)
        sink = sink + (installer::SetupScript::StepShown(value, step) ? 1 : 0);
}

// A section and key named by the input itself: its first line, split at "=".
void ReadNamed(const installer::SetupScript& script, const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    const std::size_t equals = line.find('=');
    const std::string section = line.substr(0, equals);
    const std::string key = equals == std::string::npos ? line : line.substr(equals + 1);
    for (std::int16_t entry = -1; entry <= 3; ++entry)
        UseValue(script.ReadScriptValue(section, key, entry, "default"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("setup.ini", data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);

    installer::RunState state;
    state.ScriptPath = path;
    installer::ScriptLoader::LoadNames(state);
    UseValue(state.AppName);
    UseValue(state.CompanyName);
    for (const bool uninstall : {false, true}) {
        state.UninstallMode = uninstall;
        installer::ScriptLoader::LoadStepList(state);
        UseValue(state.StepList);
    }

    const installer::SelectionBoxes boxes = installer::ScriptLoader::LoadSelection(state);
    for (const std::string& name : boxes.typeNames)
        UseValue(name);
    for (const std::string& name : boxes.componentNames)
        UseValue(name);
    for (const installer::FileClass& file : state.FileList) {
        UseValue(file.strName());
        UseValue(file.strProps());
    }
    for (const installer::ShortcutEntry& shortcut : installer::ScriptLoader::ReadShortcuts(path)) {
        UseValue(shortcut.title);
        UseValue(shortcut.path);
    }

    // The same reads from the file each time and from one snapshot of it.
    const installer::SetupScript live(path);
    const installer::SetupScript once = installer::SetupScript::InMemory(path);
    for (const installer::SetupScript* script : {&live, &once}) {
        UseValue(script->InstallStepList());
        UseValue(script->UninstallStepList());
        for (const char* key : {"Name", "Cabinet", "CabFile", "Steps", "Destination"})
            UseValue(script->ReadSetting("Gantry", key, 0));
        for (std::int16_t entry = 0; entry <= 2; ++entry)
            UseValue(script->ReadScriptValue("file1", "props", entry, ""));
        ReadNamed(*script, text);
    }
    return 0;
}
