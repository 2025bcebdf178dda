#include "installer/run/IconAction.h"

#include "installer/log/InstallLog.h"
#include "installer/run/CopyAction.h"
#include "installer/run/MakeDirAction.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/ShortcutFile.h"

namespace installer {

namespace {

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

} // namespace

void IconAction::Perform(ActionContext& context, const std::string& group, const std::string& title,
                         const std::string& command, const std::string& workFolder,
                         const std::string& location, bool alsoUninstallCopy) {
    RunState& state = context.State;
    const TextMacros macros(state);
    const std::string extension = platform::ShortcutFile::ShortcutExtension();
    context.Ui.SetStatus("", "Adding Icon " + title +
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
    context.Log.add_report(shortcut, LogKind::IconFile);
    MakeDirAction::Perform(context, ScriptPaths::HostPath(macros, folder));

    // The shortcut is written where Program Manager's copy would have gone; its working
    // folder is the program's own, as Program Manager gives an item without one.
    const bool created = platform::ShortcutFile::Create(shortcut, title, command, "");

    if (created && alsoUninstallCopy &&
        SetupScript::IsYesWord(state.Script().ReadScriptValue("Gantry", "MakeLink", 0, ""))) {
        const std::string copy =
            ScriptPaths::ToHostPath(WithTrailing(state.AppDir, '\\') +
                                    FileNameOf(macros.ExpandText("Uninstall $app$")) + extension);
        if (platform::ShortcutFile::Create(copy, title, command, ""))
            CopyAction::Record(context.Log, copy);
    }
    // A shortcut that could not be written is not logged: the undo walk would delete
    // whatever file of that name is there.
    if (created)
        context.Log.WriteLog(shortcut, LogKind::IconFile);
}

void IconAction::Record(InstallLog& log, Place place, const std::string& group,
                        const std::string& title, const std::string& command,
                        const std::string& folder, const std::string& location) {
    std::string operand = group + "^" + title + "^" + command + "^";
    if (place != Place::UninstallEntry)
        operand += folder + "^";
    if (place == Place::Desktop)
        operand += location;
    log.WriteLog(operand, LogKind::Icon);
}

LogLine IconAction::Read(const std::string& line) const {
    LogLine out = LogLine::WordOperand(Kind(), line);
    out.Fields = LogLine::SplitFields(out.Operand);
    out.Fields.resize(5);
    return out;
}

void IconAction::Repair(const LogLine& line, UndoWalk& walk) const {
    // An empty location means the Programs menu; any other is a full path.
    const std::vector<std::string>& f = line.Fields;
    if (f.size() >= 5 && (f[4].empty() || IsFullPath(f[4])))
        Perform(walk.Context, f[0], f[1], f[2], f[3], f[4], false);
}

} // namespace installer
