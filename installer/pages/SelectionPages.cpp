/*
 * Drives the Components and Icon Group pages through a SelectionState. load_selection fills the
 * type box and the component list, SelectType and the click handlers keep the selection and the
 * description in step, and collect_files turns the chosen components into SelectedFiles. Type and
 * component records are looked up 1-based by box position. load_groups lists the folders under the
 * path GetSpecialPath(2) gives and rebuilds IconList and AppDir from the script's shortcuts.
 */
#include "installer/pages/SelectionPages.h"

#include "installer/script/ScriptLoader.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace installer {

namespace {

// Numbers are matched with a comma on each side, so ",12," matches neither 1 nor 2, and a list
// must begin and end with a comma.
bool Contains(const std::string& list, std::size_t number) {
    return list.find("," + std::to_string(number) + ",") != std::string::npos;
}

void CopyInto(Files& into, const FileClass& f) {
    into.Add(f.strName(), f.strPath(), f.strSource(), f.intLevel(), f.strVersion(), f.strProps(),
             f.strDestName());
}

} // namespace

void SelectionPages::load_selection() {
    // Returns only when both boxes hold entries; otherwise a reload resets the type choice to none
    // and every component to unselected.
    if (!state_.TypeEntries.empty() && !state_.ComponentEntries.empty())
        return;
    const SelectionBoxes boxes = ScriptLoader::LoadSelection(context_.State);
    state_.TypeEntries = boxes.typeNames;
    state_.TypeTag = boxes.hasCustom ? "1" : "";
    state_.SelectedType = -1;
    state_.ComponentEntries = boxes.componentNames;
    state_.ComponentSelected.assign(boxes.componentNames.size(), false);
}

void SelectionPages::SelectType(int index) {
    // An out-of-range index becomes -1, and cmbtype_Click still runs, leaving a blank description.
    if (index < 0 || index >= static_cast<int>(state_.TypeEntries.size()))
        index = -1;
    state_.SelectedType = index;
    cmbtype_Click();
}

void SelectionPages::PrepareComponentsPage() {
    load_selection();
    if (state_.SelectedType >= 0)
        return;
    const SetupScript script = context_.State.Script();
    // The 16-bit value of "prop" minus 1; out of range gives the first entry.
    const auto k = static_cast<std::int16_t>(
        SetupScript::NumberValue(script.ReadScriptValue("Step5", "prop", 0, std::string())) - 1);
    const int count = static_cast<int>(state_.TypeEntries.size());
    // An empty box (no types, no Custom) has nothing to select.
    if (count > 0)
        SelectType(k >= 0 && k < count ? k : 0);
}

bool SelectionPages::CustomSelected() const {
    // Custom is the last box entry, and only when TypeTag marks it as offered.
    return state_.TypeTag == "1" && state_.SelectedType >= 0 &&
           state_.SelectedType == static_cast<int>(state_.TypeEntries.size()) - 1;
}

void SelectionPages::cmbtype_Click() {
    const TextMacros macros(context_.State);
    // Set first so that every early return below leaves a blank description.
    state_.Description = "\r\n\r\n";
    const int i = state_.SelectedType;
    if (i < 0 || i >= static_cast<int>(state_.TypeEntries.size()))
        return;
    const TypeClass* type = context_.State.TypeList.Item(static_cast<std::size_t>(i) + 1);
    if (type == nullptr)
        return;
    state_.Description = state_.TypeEntries[static_cast<std::size_t>(i)] + ":\r\n" +
                         macros.ExpandText(type->strDescription() + "\r\n\r\n");
    if (CustomSelected())
        return;
    // The flag makes lstcomps_Click ignore the changes made here. A type containing ",1,3,"
    // selects entries 0 and 2.
    state_.SyncingComponents = true;
    for (std::size_t j = 0; j < state_.ComponentSelected.size(); ++j)
        state_.ComponentSelected[j] = Contains(type->strContain(), j + 1);
    state_.SyncingComponents = false;
}

void SelectionPages::lstcomps_Click(int j) {
    if (state_.SyncingComponents || j < 0 || j >= static_cast<int>(state_.ComponentSelected.size()))
        return;
    const auto at = static_cast<std::size_t>(j);
    const TextMacros macros(context_.State);
    const CompClass* component = context_.State.ComponentList.Item(at + 1);
    // Applies only under Custom and only when the entry has just been unselected: a hard level
    // puts it back and warns, while a soft level only warns.
    if (CustomSelected() && component != nullptr && !state_.ComponentSelected[at]) {
        const std::int16_t w = SetupScript::WordValue(component->strLevel());
        if (w == SetupScript::kHardWord) {
            state_.ComponentSelected[at] = true;
            context_.Ui.Ask(macros.ExpandText("This $appname$ component must be install."),
                            PromptButtons::Ok, PromptIcon::Exclamation, PromptAnswer::Ok,
                            context_.State.WizardTitle);
        } else if (w == SetupScript::kSoftWord) {
            context_.Ui.Ask(macros.ExpandText("It's recommended to install this component.\\n\\nIt "
                                              "maybe that $appname$ will not work properly "
                                              "without this component."),
                            PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok,
                            context_.State.WizardTitle);
        }
    }
    // Rebuilds the description. Under a type other than Custom it also resets the components from
    // the type, so a click there does not stay.
    cmbtype_Click();
    if (component != nullptr && at < state_.ComponentEntries.size())
        state_.Description +=
            state_.ComponentEntries[at] + ":\r\n" + macros.ExpandText(component->strDescription());
}

void SelectionPages::collect_files() {
    RunState& run = context_.State;
    // The Components page may never have been shown (step 5 not listed): take the
    // selection it would have preset, rather than installing nothing.
    if (state_.TypeEntries.empty() && state_.ComponentEntries.empty())
        PrepareComponentsPage();
    // Checked after the preset, so a script with no types at all installs every file of FileList.
    if (state_.TypeEntries.empty()) {
        // No setup type and no Custom: nothing can be chosen, so every file goes.
        run.SelectedFiles = Files();
        for (const FileClass& f : run.FileList)
            CopyInto(run.SelectedFiles, f);
        return;
    }
    // With entries but no type chosen, SelectedFiles is left as it was.
    if (state_.SelectedType < 0)
        return;
    run.SelectedFiles = Files();
    // The type record after the last box entry takes the component choice as its contain list.
    TypeClass* hidden = run.TypeList.Item(state_.TypeEntries.size() + 1);
    std::string contain = ",";
    for (std::size_t j = 0; j < state_.ComponentSelected.size(); ++j) {
        if (state_.ComponentSelected[j])
            contain += std::to_string(j) + ",";
    }
    if (hidden != nullptr)
        hidden->strContain(contain);
    for (std::size_t c = 1; c <= run.ComponentList.Count(); ++c) {
        if (!Contains(contain, c - 1))
            continue;
        const std::string& files = run.ComponentList.Item(c)->strContain();
        for (std::size_t f = 1; f <= run.FileList.Count(); ++f) {
            // A component's contain list holds 1-based file numbers; a file in two chosen
            // components is added once per component.
            if (Contains(files, f))
                CopyInto(run.SelectedFiles, *run.FileList.Item(f));
        }
    }
}

void SelectionPages::load_groups() {
    RunState& run = context_.State;
    const TextMacros macros(run);
    // The group list is built once per SelectionPages; IconList and AppDir below are rebuilt on
    // every call.
    if (state_.GroupEntries.empty()) {
        state_.GroupEntries.push_back("(Default)");
        const std::string programs = run.IO.GetSpecialPath(2);
        std::vector<std::string> names;
        std::error_code error;
        if (!programs.empty()) {
            // The error_code form never throws: an unreadable folder or a failed step ends the
            // listing with what was found so far.
            for (std::filesystem::directory_iterator it(programs, error), end; !error && it != end;
                 it.increment(error)) {
                const std::string name = it->path().filename().string();
                // Only entries that are folders are kept.
                if (name != "." && name != ".." && run.IO.DirExist(run.IO.Diriz(programs) + name))
                    names.push_back(name);
            }
        }
        // Sorted, so the list reads the same on every run; "(Default)" stays first.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const std::string la = platform::PlainText::LowerAscii(a);
            const std::string lb = platform::PlainText::LowerAscii(b);
            // Case-blind order with exact order as the tie-break, so "Apps" comes before "apps".
            return la != lb ? la < lb : a < b;
        });
        state_.GroupEntries.insert(state_.GroupEntries.end(), names.begin(), names.end());
    }

    run.IconList = IconCollect();
    run.IconList.strName(macros.ExpandText("$appname$"));
    run.AppDir = run.IO.Diriz(ScriptPaths::ToHostPath(context_.Fields.Destination));

    const SetupScript script = run.Script();
    const std::string appDir = macros.ExpandText("$appdir$");
    for (const ShortcutEntry& entry : ScriptLoader::ReadShortcuts(run.ScriptPath)) {
        // The uninstaller shortcut has no file record and points at the "$uninstalling$" macro.
        if (entry.file == ShortcutEntry::kUninstaller) {
            run.IconList.Add(macros.ExpandText(entry.title), "$uninstalling$", std::string());
            continue;
        }
        const std::string section = "file" + std::to_string(entry.file);
        const std::string name = script.ReadScriptValue(section, "name", 0, std::string());
        const std::string folder = ScriptPaths::HostPath(
            macros, script.ReadScriptValue(section, "path", 0, std::string()));
        std::string target =
            run.IO.Diriz(folder) +
            macros.ExpandPath(script.ReadScriptValue(section, "destname", 0, name));
        if (!appDir.empty() && target.compare(0, appDir.size(), appDir) == 0) {
            // Makes the target relative to the application folder. With appDir "/opt/app/" and
            // target "/opt/app/bin/run", erasing 8 characters leaves "/bin/run", and dropping the
            // slash then gives "bin/run".
            target.erase(0, appDir.size() - 1);
            if (!target.empty() && target.front() == '/')
                target.erase(0, 1);
        }
        run.IconList.Add(macros.ExpandText(entry.title), target,
                         ScriptPaths::HostPath(macros, entry.path));
    }
}

void SelectionPages::PrepareIconGroupPage() {
    load_groups();
    const SetupScript script = context_.State.Script();
    const TextMacros macros(context_.State);
    if (state_.DefaultGroupName.empty())
        state_.DefaultGroupName =
            macros.ExpandText(script.ReadScriptValue("step6", "set", 0, "$appname$"));
    if (context_.Fields.GroupName.empty())
        context_.Fields.GroupName = state_.DefaultGroupName;
    // GroupEnabled is read only the first time the page is set up; only a no-word in entry 1 of
    // "visible" disables the group list.
    if (state_.GroupListTag != "1") {
        state_.GroupListTag = "1";
        state_.GroupEnabled =
            !SetupScript::IsNoWord(script.ReadScriptValue("step6", "visible", 1, "yes"));
    }
}

void SelectionPages::lstgroup_Click(int index) {
    if (index < 0 || index >= static_cast<int>(state_.GroupEntries.size()))
        return;
    context_.Fields.GroupName =
        index == 0 ? state_.DefaultGroupName : state_.GroupEntries[static_cast<std::size_t>(index)];
}

} // namespace installer
