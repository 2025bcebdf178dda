#include "installer/run/SetupFinisher.h"

#include "installer/run/FileInstaller.h"
#include "installer/run/RegistryEntries.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/RegistryStore.h"
#include "platform/ShellOpen.h"
#include "platform/ShortcutFile.h"

#include <string>
#include <vector>

namespace installer {

namespace {

const char* const kUninstallMark = "$uninstalling$";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// A key or value that was there before the run is logged as a comment: the undo walk
// passes over it, so the uninstall never takes away what the installation did not make.
const char* const kExisted = "EXISTED: ";

std::string WithTrailing(const std::string& folder, char separator) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder;
    return folder + separator;
}

// A group or sub-folder name inside the Programs menu: its parts, never "." or "..", so
// no name of the script or the user reaches outside the menu folder.
std::string InsideFolder(const std::string& text) {
    std::string out;
    std::string part;
    const auto flush = [&out, &part] {
        if (!part.empty() && part != "." && part != "..")
            out += out.empty() ? part : "\\" + part;
        part.clear();
    };
    for (char c : text) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    return out;
}

// A shortcut title is a file name: a separator in it would make it a path.
std::string FileNameOf(const std::string& title) {
    std::string out = title;
    for (char& c : out) {
        if (c == '\\' || c == '/')
            c = '-';
    }
    return out;
}

std::string Field(const std::string& value, int index) {
    return SetupScript::ListField(value, index, "^", true);
}

} // namespace

SetupFinisher::SetupFinisher(ActionContext& context, FileInstaller& files)
    : Opener(&platform::ShellOpen::Open), context_(context), files_(files) {}

bool SetupFinisher::add_icon(const std::string& group, const std::string& title,
                             const std::string& command, const std::string& workFolder,
                             const std::string& location, bool alsoUninstallCopy) {
    RunState& state = context_.State;
    const TextMacros macros(state);
    const std::string extension = platform::ShortcutFile::ShortcutExtension();
    context_.Ui.SetStatus("", "Adding Icon " + title +
                                  (location.empty() ? " to Programs menu" : "") + "...");

    std::string target;
    if (!location.empty()) {
        target = WithTrailing(location, '\\');
    } else {
        target = WithTrailing(macros.ExpandPath("$programsmenudir$"), '\\');
        const std::string groupPart = InsideFolder(group);
        const std::string subPart = InsideFolder(workFolder);
        if (!groupPart.empty())
            target += groupPart + "\\";
        if (!subPart.empty())
            target += subPart + "\\";
    }
    const std::string folder = ScriptPaths::ToHostPath(target);
    const std::string shortcut = folder + FileNameOf(title) + extension;
    context_.Log.add_report(shortcut, LogKind::IconFile);
    files_.make_dirs(folder);

    // The shortcut is written where Program Manager's copy would have gone; its working
    // folder is the program's own, as Program Manager gives an item without one.
    const bool created = platform::ShortcutFile::Create(shortcut, title, command, "");

    if (created && alsoUninstallCopy &&
        SetupScript::IsYesWord(state.Script().ReadScriptValue("Gantry", "MakeLink", 0, ""))) {
        const std::string copy =
            ScriptPaths::ToHostPath(WithTrailing(state.AppDir, '\\') +
                                    FileNameOf(macros.ExpandText("Uninstall $app$")) + extension);
        if (platform::ShortcutFile::Create(copy, title, command, ""))
            context_.Log.WriteLog(copy, LogKind::Copy);
    }
    // A shortcut that could not be written is not logged: the undo walk would delete
    // whatever file of that name is there.
    if (created)
        context_.Log.WriteLog(shortcut, LogKind::IconFile);
    return true;
}

bool SetupFinisher::finish_setup() {
    RunState& state = context_.State;
    const TextMacros macros(state);
    const SetupScript script = state.Script();
    const auto expand = [&macros](const std::string& text) {
        return TextMacros::CollapseBackslashes(macros.ExpandPath(text));
    };

    // 1. The group.
    const std::string group = context_.Fields.GroupName.empty() ? macros.ExpandText("$appname$")
                                                                : context_.Fields.GroupName;
    const std::string uninstallCommand =
        state.IO.GetWinDir() + "Hoist1.exe" + " /u:" + "\"" + state.LogPath + "\"";
    const std::string appDir = TextMacros::CollapseBackslashes(state.AppDir);
    // The command of an icon; empty when its target is not installed.
    const auto commandOf = [&](const IconClass& icon) {
        if (icon.strFile() == kUninstallMark)
            return uninstallCommand;
        const std::string target = ScriptPaths::ToHostPath(appDir + icon.strFile());
        return state.IO.FileExist(target) ? target : std::string();
    };

    // 2. The icons of the group.
    for (const IconClass& icon : state.IconList) {
        const std::string command = commandOf(icon);
        if (command.empty())
            continue;
        if (icon.strFile() == kUninstallMark) {
            add_icon(group, icon.strTitle(), command, "", "", true);
            context_.Log.WriteLog(group + "^" + icon.strTitle() + "^" + command + "^",
                                  LogKind::Icon);
        } else {
            add_icon(group, icon.strTitle(), command, icon.strPath(), "", false);
            context_.Log.WriteLog(group + "^" + icon.strTitle() + "^" + command + "^" +
                                      icon.strPath() + "^",
                                  LogKind::Icon);
        }
    }

    // 3. The desktop shortcut of the first icon.
    if (context_.Fields.DesktopIcon && state.IconList.Count() > 0) {
        const IconClass& first = *state.IconList.Item(1);
        const std::string command = commandOf(first);
        const std::string location = macros.ExpandPath("$desktopdir$");
        std::string title = script.ReadScriptValue("step7", "set", 1, "");
        title = title.empty() ? first.strTitle() : macros.ExpandText(title);
        if (!command.empty() && !location.empty()) {
            add_icon(group, title, command, first.strPath(), location, false);
            context_.Log.WriteLog(group + "^" + title + "^" + command + "^" + first.strPath() +
                                      "^" + location,
                                  LogKind::Icon);
        }
    }

    // 4. Start the program, open the read-me.
    const auto openFile = [&](int entry) {
        const std::int32_t number = SetupScript::NumberValue(
            script.ReadScriptValue("step7", "set", static_cast<std::int16_t>(entry), ""));
        if (number < 1)
            return;
        const FileClass* file = state.FileList.Item(static_cast<std::size_t>(number));
        if (!file)
            return;
        const std::string name =
            file->strDestName().empty() ? file->strName() : file->strDestName();
        const std::string path =
            ScriptPaths::ToHostPath(WithTrailing(expand(file->strPath()), '\\') + expand(name));
        if (state.IO.FileExist(path) && Opener)
            Opener(path);
    };
    if (context_.Fields.RunAfter)
        openFile(2);
    if (context_.Fields.ReadmeAfter)
        openFile(3);

    // 5. The uninstall registration.
    if (!state.UninstallMode && !state.LogPath.empty() && state.IO.FileExist(state.LogPath)) {
        context_.Log.add_report("Adding uninstallation options...", LogKind::RegEntry);
        const std::string appName = macros.ExpandText("$appname$");
        platform::RegistryStore& store = platform::RegistryStore::ForUser();
        store.SetString(platform::Hive::LocalMachine, kUninstallKey + appName, "UninstallString",
                        uninstallCommand);
        store.SetString(platform::Hive::LocalMachine, kUninstallKey + appName, "DisplayName",
                        appName);
        // Logged as made even when an earlier installation of the application left it:
        // both values now name this run's uninstall file, and an entry kept after the
        // uninstall would point at a file that is gone.
        context_.Log.WriteLog(
            "KEY=HKEY_LOCAL_MACHINE^SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall^"
            "$appname$",
            LogKind::RegEntry);
    }

    // 6. File types.
    for (int n = 1;; ++n) {
        context_.Log.add_report("Registring file type...", LogKind::RegEntry);
        const std::string value =
            expand(script.ReadScriptValue("registry", "type" + std::to_string(n), 0, ""));
        if (value.empty())
            break;
        const std::int16_t level = SetupScript::WordValue(Field(value, 0));
        if (level == 0)
            continue;
        RegistryEntries::RegisterFileType(false, Field(value, 1), Field(value, 2), Field(value, 3),
                                          TextMacros::CollapseBackslashes(Field(value, 4)),
                                          TextMacros::CollapseBackslashes(Field(value, 5)));
        if (level != 3)
            context_.Log.WriteLog("TYPE=" + Field(value, 1) + "," + Field(value, 2),
                                  LogKind::RegEntry);
    }

    // 7. Registry keys. The parent key is expanded too, so the key made is the key logged.
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        const std::string name =
            expand(script.ReadScriptValue("registry", "key_name" + number, 0, ""));
        if (name.empty())
            break;
        context_.Log.add_report("Adding registry key entries...", LogKind::RegEntry);
        const std::int16_t level =
            SetupScript::WordValue(script.ReadScriptValue("registry", "key_level" + number, 0, ""));
        if (level == 0)
            continue;
        const std::string root = script.ReadScriptValue("registry", "key_root" + number, 0, "");
        const std::string parent =
            expand(script.ReadScriptValue("registry", "key_key" + number, 0, ""));
        const bool existed = RegistryEntries::KeyExists(root, parent, name);
        RegistryEntries::CreateRegKey(root, parent, name);
        if (level != 3)
            LogEntry("KEY=" + root + "^" + parent + "^" + name, existed);
    }

    // 8. Registry values.
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        const std::string rawData = script.ReadScriptValue("registry", "val_data" + number, 0, "");
        if (rawData.empty())
            break;
        context_.Log.add_report("Adding registry value entries...", LogKind::RegEntry);
        const std::int16_t level =
            SetupScript::WordValue(script.ReadScriptValue("registry", "val_level" + number, 0, ""));
        if (level == 0)
            continue;
        const std::string root = script.ReadScriptValue("registry", "val_root" + number, 0, "");
        const std::string key =
            expand(script.ReadScriptValue("registry", "val_key" + number, 0, ""));
        const std::string name =
            expand(script.ReadScriptValue("registry", "val_name" + number, 0, ""));
        const bool existed = RegistryEntries::ValueExists(root, key, name);
        RegistryEntries::SetRegString(root, key, name, expand(rawData));
        if (level != 3)
            LogEntry("VALUE=" + root + "^" + key + "^" + name, existed);
    }
    return true;
}

void SetupFinisher::LogEntry(const std::string& entry, bool existed) {
    if (existed)
        context_.Log.WriteLog(kExisted + entry, LogKind::Comment);
    else
        context_.Log.WriteLog(entry, LogKind::RegEntry);
}

} // namespace installer
