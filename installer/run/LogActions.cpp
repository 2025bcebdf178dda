/*
 * Keeps one instance of each action as a function-local static, built on first use, and lists them
 * in the fixed order that Find walks. Also gives LogAction its do-nothing Undo and Repair defaults
 * and its file test.
 */
#include "installer/run/LogActions.h"

#include "installer/run/CopyAction.h"
#include "installer/run/FontAction.h"
#include "installer/run/IconAction.h"
#include "installer/run/MakeDirAction.h"
#include "installer/run/NoteAction.h"
#include "installer/run/RegEntryAction.h"
#include "installer/run/RegisterAction.h"
#include "installer/run/ShareAction.h"

#include <sys/stat.h>

namespace installer {

bool LogAction::IsFileThere(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a file counts as a file, and a path that cannot be stat'ed
    // counts as absent.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void LogAction::Undo(const LogLine&, UndoWalk&) const {}

void LogAction::Repair(const LogLine&, UndoWalk&) const {}

const std::vector<const LogAction*>& LogActions::InTestOrder() {
    static const CopyAction copy;
    // The record-only kinds share the NoteAction class, and each instance is told its kind. The
    // REPORT instance further down is built with LogKind::Key.
    static const NoteAction deleted(LogKind::Delete);
    static const NoteAction error(LogKind::Error);
    static const MakeDirAction makeDir;
    static const NoteAction comment(LogKind::Comment);
    static const NoteAction process(LogKind::Process);
    static const RegisterAction registered;
    static const RegEntryAction regEntry;
    static const NoteAction rename(LogKind::Rename);
    static const NoteAction removeDir(LogKind::RemoveDir);
    static const NoteAction remove(LogKind::Remove);
    static const ShareAction share;
    static const NoteAction report(LogKind::Key);
    static const IconAction icon;
    static const FontAction font;
    static const std::vector<const LogAction*> all{
        &copy,   &deleted,   &error,  &makeDir, &comment, &process, &registered, &regEntry,
        &rename, &removeDir, &remove, &share,   &report,  &icon,    &font};
    return all;
}

const LogAction* LogActions::Find(const std::string& line) {
    // This is a substring search, not a prefix test: the first action in the list whose marker
    // occurs anywhere in the line wins. A line holding both "COPY: " and "// " is therefore a copy
    // line.
    for (const LogAction* action : InTestOrder())
        if (line.find(action->Marker()) != std::string::npos)
            return action;
    return nullptr;
}

} // namespace installer
