/*
 * Fills the RunState and plain result structs from the script through SetupScript. LoadNames and
 * LoadStepList read the file again for each key, while LoadSelection and ReadShortcuts load it
 * into memory once, since they walk numbered sections and read several keys of each. Every
 * numbered walk starts at 1 and stops at the first section whose marking key is empty, so a gap
 * ends the list: with type1, type2 and type4, type4 is never read.
 */
#include "installer/script/ScriptLoader.h"

#include "platform/PlainText.h"

#include "installer/script/SetupScript.h"

namespace installer {

void ScriptLoader::LoadNames(RunState& state) {
    const SetupScript script(state.ScriptPath);
    state.AppName = script.ReadSetting("Gantry", "Name", 0);
    state.CompanyName = script.ReadSetting("Gantry", "Company", 0);
}

void ScriptLoader::LoadStepList(RunState& state) {
    const SetupScript script(state.ScriptPath);
    state.StepList = state.UninstallMode ? script.UninstallStepList() : script.InstallStepList();
}

std::string ScriptLoader::ContainList(const std::string& setValue) {
    // Commas on both sides of every number let a ",n," search match whole numbers only, so ",1,"
    // is not found in ",11,". Example: "1, 3" gives ",1," and then ",1,3,"; an empty value gives
    // just ",".
    std::string list = ",";
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = setValue.find(',', from);
        // Entries that trim to nothing, as the middle one of "1,,2", add nothing to the list.
        const std::string entry = platform::PlainText::TrimBlanks(
            setValue.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!entry.empty())
            list += entry + ",";
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return list;
}

SelectionBoxes ScriptLoader::LoadSelection(RunState& state) {
    const SetupScript script = SetupScript::InMemory(state.ScriptPath);
    SelectionBoxes boxes;
    state.TypeList = TypeCollect();
    state.ComponentList = CompCollect();
    state.FileList = Files();

    for (int n = 1;; ++n) {
        const std::string section = "type" + std::to_string(n);
        const std::string set = script.ReadScriptValue(section, "set", 0, std::string());
        if (set.empty())
            break;
        // A type with no "name" is shown as "Type#2" for section type2.
        boxes.typeNames.push_back(
            script.ReadScriptValue(section, "name", 0, "Type#" + std::to_string(n)));
        state.TypeList.Add(script.ReadScriptValue(section, "desc", 0, std::string()),
                           ContainList(set));
    }

    for (int n = 1;; ++n) {
        const std::string section = "component" + std::to_string(n);
        const std::string set = script.ReadScriptValue(section, "set", 0, std::string());
        if (set.empty())
            break;
        state.ComponentList.Add(script.ReadScriptValue(section, "desc", 0, std::string()),
                                script.ReadScriptValue(section, "level", 0, std::string()),
                                ContainList(set));
        boxes.componentNames.push_back(
            script.ReadScriptValue(section, "name", 0, "Component#" + std::to_string(n)));
    }

    for (int n = 1;; ++n) {
        const std::string section = "file" + std::to_string(n);
        const std::string name = script.ReadScriptValue(section, "name", 0, std::string());
        if (name.empty())
            break;
        auto read = [&](const char* key) {
            return script.ReadScriptValue(section, key, 0, std::string());
        };
        // A level is read as a word: "hard" gives kHardWord, and a missing or unknown level gives
        // kSoftWord.
        FileClass* file = state.FileList.Add(name, read("path"), read("source"),
                                             SetupScript::WordValue(read("level")), read("version"),
                                             read("prop"), read("destname"));
        // A record without "destname" installs under its own name.
        if (file != nullptr && file->strDestName().empty())
            file->strDestName(file->strName());
    }

    // A missing "set" reads as empty, which WordValue counts as soft rather than yes, so Custom is
    // offered only on an explicit yes-word. Its empty contain list names no component.
    if (SetupScript::IsYesWord(script.ReadScriptValue("step5", "set", 0, std::string()))) {
        boxes.typeNames.push_back("Custom");
        state.TypeList.Add("Select components you want to install.", std::string());
        boxes.hasCustom = true;
    }
    // Not shown in the box: collect_files keeps the current component selection here.
    state.TypeList.Add("SETUP", std::string());
    return boxes;
}

std::vector<ShortcutEntry> ScriptLoader::ReadShortcuts(const std::string& scriptPath) {
    const SetupScript script = SetupScript::InMemory(scriptPath);
    std::vector<ShortcutEntry> entries;
    const std::string section = script.ReadScriptValue("step6", "prop", 0, std::string());
    if (section.empty())
        return entries;
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        const std::string title =
            script.ReadScriptValue(section, "icon" + number, 0, std::string());
        if (title.empty())
            break;
        ShortcutEntry entry;
        entry.title = title;
        // "-1" gives kUninstaller, and a value with no leading number gives file 0.
        entry.file = SetupScript::NumberValue(
            script.ReadScriptValue(section, "set" + number, 0, std::string()));
        entry.path = script.ReadScriptValue(section, "path" + number, 0, std::string());
        entries.push_back(entry);
    }
    return entries;
}

} // namespace installer
