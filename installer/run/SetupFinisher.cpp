/*
 * Performs the closing steps of an installation through the shared ActionContext. finish_setup
 * reads the script's step7 and registry sections, makes shortcuts through add_icon, opens chosen
 * files through Opener, and hands the uninstall registration, file types, keys and values to
 * RegEntryAction. Icon commands resolve against the collapsed AppDir, and an icon whose target
 * file is missing is skipped. Each numbered registry list is read from 1 upward until its driving
 * entry is empty. An entry whose level word gives kNoWord is skipped without ending the loop, and
 * the last argument passed on is false only for kHardWord.
 */
#include "installer/run/SetupFinisher.h"

#include "installer/run/IconAction.h"
#include "installer/run/RegEntryAction.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/ShellOpen.h"

#include <string>
#include <vector>

namespace installer {

namespace {

// The icon file name that stands for the uninstall command rather than for a file under the
// installation folder.
const char* const kUninstallMark = "$uninstalling$";

// Adds separator unless folder is empty or already ends with either slash; e.g. "C:\App" gives
// "C:\App\", while "" stays "" so the name joined after it stays relative.
std::string WithTrailing(const std::string& folder, char separator) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder;
    return folder + separator;
}

// Field index of a "^"-separated list; callers count from 0, where field 0 holds the level word.
std::string Field(const std::string& value, int index) {
    return SetupScript::ListField(value, index, "^", true);
}

} // namespace

SetupFinisher::SetupFinisher(ActionContext& context)
    : Opener(&platform::ShellOpen::Open), context_(context) {}

// Always true: the outcome of IconAction::Perform is not examined, and the log line is left to the
// caller (finish_setup calls IconAction::Record after each add_icon).
bool SetupFinisher::add_icon(const std::string& group, const std::string& title,
                             const std::string& command, const std::string& workFolder,
                             const std::string& location, bool alsoUninstallCopy) {
    IconAction::Perform(context_, group, title, command, workFolder, location, alsoUninstallCopy);
    return true;
}

bool SetupFinisher::finish_setup() {
    RunState& state = context_.State;
    const TextMacros macros(state);
    // A reader over the script file named at this moment; every ReadScriptValue below goes through
    // it.
    const SetupScript script = state.Script();
    // Expands macros as a path and then collapses repeated backslashes, so parts that bring their
    // own separators don't double them.
    const auto expand = [&macros](const std::string& text) {
        return TextMacros::CollapseBackslashes(macros.ExpandPath(text));
    };

    // 1. The group.
    const std::string group = context_.Fields.GroupName.empty() ? macros.ExpandText("$appname$")
                                                                : context_.Fields.GroupName;
    // The log path is quoted so a path with spaces stays one argument; the same command serves the
    // uninstall icon and the uninstall registration.
    const std::string uninstallCommand =
        state.IO.GetWinDir() + "Hoist1.exe" + " /u:" + "\"" + state.LogPath + "\"";
    const std::string appDir = TextMacros::CollapseBackslashes(state.AppDir);
    // The command of an icon; empty when its target is not installed.
    const auto commandOf = [&](const IconClass& icon) {
        // The uninstall mark needs no file check; any other target is the installation folder plus
        // the script's relative name, in host form.
        if (icon.strFile() == kUninstallMark)
            return uninstallCommand;
        const std::string target = ScriptPaths::ToHostPath(appDir + icon.strFile());
        return state.IO.FileExist(target) ? target : std::string();
    };

    // 2. The icons of the group.
    for (const IconClass& icon : state.IconList) {
        // An empty command means the target is not installed, so the icon gets neither a shortcut
        // nor a log line.
        const std::string command = commandOf(icon);
        if (command.empty())
            continue;
        // The uninstall icon gets no working folder but does get an uninstall copy, and it is
        // logged under the uninstall-entry place.
        if (icon.strFile() == kUninstallMark) {
            add_icon(group, icon.strTitle(), command, "", "", true);
            IconAction::Record(context_.Log, IconAction::Place::UninstallEntry, group,
                               icon.strTitle(), command);
        } else {
            add_icon(group, icon.strTitle(), command, icon.strPath(), "", false);
            IconAction::Record(context_.Log, IconAction::Place::Group, group, icon.strTitle(),
                               command, icon.strPath());
        }
    }

    // 3. The desktop shortcut of the first icon.
    if (context_.Fields.DesktopIcon && state.IconList.Count() > 0) {
        // Item is 1-based, so index 1 is the first icon; the Count() > 0 test above keeps it from
        // being nullptr.
        const IconClass& first = *state.IconList.Item(1);
        const std::string command = commandOf(first);
        const std::string location = macros.ExpandPath("$desktopdir$");
        // Entry 1 of step7's set gives the desktop title; when it is empty the icon's own title is
        // used, otherwise the entry is macro-expanded.
        std::string title = script.ReadScriptValue("step7", "set", 1, "");
        title = title.empty() ? first.strTitle() : macros.ExpandText(title);
        // Skipped when the first icon's target is missing or the desktop folder expands to
        // nothing.
        if (!command.empty() && !location.empty()) {
            add_icon(group, title, command, first.strPath(), location, false);
            IconAction::Record(context_.Log, IconAction::Place::Desktop, group, title, command,
                               first.strPath(), location);
        }
    }

    // 4. Start the program, open the read-me.
    const auto openFile = [&](int entry) {
        // The set entry holds a 1-based number into FileList (every file of the script); e.g. "4"
        // opens the fourth file, while a value below 1 or past Count() opens nothing.
        const std::int32_t number = SetupScript::NumberValue(
            script.ReadScriptValue("step7", "set", static_cast<std::int16_t>(entry), ""));
        if (number < 1)
            return;
        const FileClass* file = state.FileList.Item(static_cast<std::size_t>(number));
        if (!file)
            return;
        // A file renamed on install is found under its destination name.
        const std::string name =
            file->strDestName().empty() ? file->strName() : file->strDestName();
        // Folder and name are expanded separately and joined with one backslash before conversion
        // to a host path.
        const std::string path =
            ScriptPaths::ToHostPath(WithTrailing(expand(file->strPath()), '\\') + expand(name));
        // Nothing is opened when the file is absent or no Opener is set; Opener's result is
        // ignored.
        if (state.IO.FileExist(path) && Opener)
            Opener(path);
    };
    // Set entry 2 names the program to run, entry 3 the read-me.
    if (context_.Fields.RunAfter)
        openFile(2);
    if (context_.Fields.ReadmeAfter)
        openFile(3);

    // 5. The uninstall registration.
    if (!state.UninstallMode && !state.LogPath.empty() && state.IO.FileExist(state.LogPath)) {
        context_.Log.add_report("Adding uninstallation options...", LogKind::RegEntry);
        RegEntryAction::AddUninstallEntry(context_, macros.ExpandText("$appname$"),
                                          uninstallCommand);
    }

    // 6. File types.
    for (int n = 1;; ++n) {
        // The report comes before the empty test, so it is also written on the final pass that
        // finds no entry.
        context_.Log.add_report("Registring file type...", LogKind::RegEntry);
        // typeN is one "^" list: the level word, then the five arguments of AddFileType; the whole
        // value is expanded before it is split.
        const std::string value =
            expand(script.ReadScriptValue("registry", "type" + std::to_string(n), 0, ""));
        if (value.empty())
            break;
        // kNoWord skips this type, but the loop goes on with n + 1; only an empty value ends it.
        const std::int16_t level = SetupScript::WordValue(Field(value, 0));
        if (level == SetupScript::kNoWord)
            continue;
        RegEntryAction::AddFileType(context_, Field(value, 1), Field(value, 2), Field(value, 3),
                                    TextMacros::CollapseBackslashes(Field(value, 4)),
                                    TextMacros::CollapseBackslashes(Field(value, 5)),
                                    level != SetupScript::kHardWord);
    }

    // 7. Registry keys. The parent key is expanded too, so the key made is the key logged.
    for (int n = 1;; ++n) {
        // key_nameN ends the list when it is empty; key_level, key_root and key_key are read with
        // the same N.
        const std::string number = std::to_string(n);
        const std::string name =
            expand(script.ReadScriptValue("registry", "key_name" + number, 0, ""));
        if (name.empty())
            break;
        context_.Log.add_report("Adding registry key entries...", LogKind::RegEntry);
        const std::int16_t level =
            SetupScript::WordValue(script.ReadScriptValue("registry", "key_level" + number, 0, ""));
        if (level == SetupScript::kNoWord)
            continue;
        // Only the root name is left unexpanded.
        const std::string root = script.ReadScriptValue("registry", "key_root" + number, 0, "");
        const std::string parent =
            expand(script.ReadScriptValue("registry", "key_key" + number, 0, ""));
        RegEntryAction::AddKey(context_, root, parent, name, level != SetupScript::kHardWord);
    }

    // 8. Registry values.
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        // The end test uses the raw val_dataN, so expansion can't end the list early; the data is
        // expanded only when it is passed on.
        const std::string rawData = script.ReadScriptValue("registry", "val_data" + number, 0, "");
        if (rawData.empty())
            break;
        context_.Log.add_report("Adding registry value entries...", LogKind::RegEntry);
        const std::int16_t level =
            SetupScript::WordValue(script.ReadScriptValue("registry", "val_level" + number, 0, ""));
        if (level == SetupScript::kNoWord)
            continue;
        const std::string root = script.ReadScriptValue("registry", "val_root" + number, 0, "");
        const std::string key =
            expand(script.ReadScriptValue("registry", "val_key" + number, 0, ""));
        const std::string name =
            expand(script.ReadScriptValue("registry", "val_name" + number, 0, ""));
        RegEntryAction::SetValue(context_, root, key, name, expand(rawData),
                                 level != SetupScript::kHardWord);
    }
    // Always true: none of the steps reports a failure here.
    return true;
}

} // namespace installer
