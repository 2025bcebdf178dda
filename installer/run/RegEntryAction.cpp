/*
 * Makes registry changes through RegistryEntries and RegistryStore and writes their "REGENTRY: "
 * lines, then reads those lines back into a form and fields and undoes each form. AddKey and
 * SetValue test for the entry before making it, so each line records whether the run created it.
 * Undoing a key or value passes the operand text after "KEY=" or "VALUE=" to RegistryEntries,
 * which splits it again.
 */
#include "installer/run/RegEntryAction.h"

#include "installer/log/InstallLog.h"
#include "installer/run/RegistryEntries.h"
#include "platform/RegistryStore.h"

namespace installer {

namespace {

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const kExisted = "EXISTED: ";

// An entry of the script: "REGENTRY: " when the run made it, a comment when it was there.
void Record(InstallLog& log, const std::string& entry, bool existed) {
    // An entry that existed goes out as a comment whose text starts "EXISTED: ". The walk reads it
    // as a comment and never undoes it.
    if (existed)
        log.WriteLog(kExisted + entry, LogKind::Comment);
    else
        log.WriteLog(entry, LogKind::RegEntry);
}

bool StartsWith(const std::string& text, const char* head) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    return text.rfind(head, 0) == 0;
}

} // namespace

void RegEntryAction::AddUninstallEntry(ActionContext& context, const std::string& appName,
                                       const std::string& uninstallCommand) {
    platform::RegistryStore& store = platform::RegistryStore::ForUser();
    store.SetString(platform::Hive::LocalMachine, kUninstallKey + appName, "UninstallString",
                    uninstallCommand);
    store.SetString(platform::Hive::LocalMachine, kUninstallKey + appName, "DisplayName", appName);
    context.Log.WriteLog(
        "KEY=HKEY_LOCAL_MACHINE^SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall^"
        "$appname$",
        LogKind::RegEntry);
}

void RegEntryAction::AddFileType(ActionContext& context, const std::string& extension,
                                 const std::string& typeName, const std::string& description,
                                 const std::string& icon, const std::string& command, bool logged) {
    RegistryEntries::RegisterFileType(false, extension, typeName, description, icon, command);
    if (logged)
        context.Log.WriteLog("TYPE=" + extension + "," + typeName, LogKind::RegEntry);
}

void RegEntryAction::AddKey(ActionContext& context, const std::string& root,
                            const std::string& parent, const std::string& name, bool logged) {
    // Existence is tested before the key is created. Reversing the two steps would make every key
    // look pre-existing, and none would ever be undone.
    const bool existed = RegistryEntries::KeyExists(root, parent, name);
    RegistryEntries::CreateRegKey(root, parent, name);
    if (logged)
        Record(context.Log, "KEY=" + root + "^" + parent + "^" + name, existed);
}

void RegEntryAction::SetValue(ActionContext& context, const std::string& root,
                              const std::string& key, const std::string& name,
                              const std::string& data, bool logged) {
    const bool existed = RegistryEntries::ValueExists(root, key, name);
    RegistryEntries::SetRegString(root, key, name, data);
    if (logged)
        Record(context.Log, "VALUE=" + root + "^" + key + "^" + name, existed);
}

LogLine RegEntryAction::Read(const std::string& line) const {
    LogLine out = LogLine::WordOperand(Kind(), line);
    if (StartsWith(out.Operand, "KEY=")) {
        out.Reg = LogLine::RegForm::Key;
        // For "KEY=HKEY_CURRENT_USER^Software\A^B" the fields are "HKEY_CURRENT_USER",
        // "Software\A" and "B".
        out.Fields = LogLine::SplitFields(out.Operand.substr(4));
    } else if (StartsWith(out.Operand, "VALUE=")) {
        out.Reg = LogLine::RegForm::Value;
        out.Fields = LogLine::SplitFields(out.Operand.substr(6));
    } else if (StartsWith(out.Operand, "TYPE=")) {
        out.Reg = LogLine::RegForm::Type;
        const std::string body = out.Operand.substr(5);
        const std::size_t comma = body.find(',');
        // Only the first comma splits: "TYPE=.abc,Abc.File" gives ".abc" and "Abc.File", and with
        // no comma the type name is empty. The early return keeps the three-field resize below
        // from applying.
        out.Fields = {body.substr(0, comma),
                      comma == std::string::npos ? std::string() : body.substr(comma + 1)};
        return out;
    }
    // KEY= and VALUE= lines are padded or cut to exactly three fields, so a short operand still
    // has every field.
    if (out.Reg != LogLine::RegForm::None)
        out.Fields.resize(3);
    return out;
}

void RegEntryAction::Undo(const LogLine& line, UndoWalk&) const {
    switch (line.Reg) {
    case LogLine::RegForm::Key:
        RegistryEntries::DeleteRegKey(line.Operand.substr(4));
        return;
    case LogLine::RegForm::Value:
        RegistryEntries::DeleteRegValue(line.Operand.substr(6));
        return;
    case LogLine::RegForm::Type:
        // Removing with an empty description, icon and command deletes the extension's key and the
        // type's key. RegisterFileType skips either name that is empty or only backslashes.
        RegistryEntries::RegisterFileType(true, line.Fields[0], line.Fields[1], "", "", "");
        return;
    case LogLine::RegForm::None:
        return;
    }
}

} // namespace installer
