#pragma once
// One kind of line of the uninstall file, kept in one place: the action that makes the
// change and writes its line, the form of that line, reading it back and undoing it. The
// undo walk hands each line to the first action whose marker stands anywhere in it, in the
// fixed order of LogActions, and that action undoes (or, on a repair, re-does) it.
#include "installer/log/ActionContext.h"
#include "installer/log/InstallLogKind.h"
#include "installer/run/InstallLogLine.h"

#include <string>
#include <unordered_set>

namespace installer {

class SetupFinisher;

// What undoing a line may need besides the line itself.
struct UndoWalk {
    ActionContext& Context;
    // The "COPY: " paths of the file being walked: only a library the file also copied
    // is unregistered.
    const std::unordered_set<std::string>& CopiedFiles;
};

class LogAction {
public:
    virtual ~LogAction() = default;

    // The kind of line the action writes and reads back.
    virtual LogKind Kind() const = 0;
    // The text that makes a line this action's wherever it stands: the prefix its lines
    // are written with.
    virtual std::string Marker() const {
        return InstallLogKind::Prefix(static_cast<std::int16_t>(Kind()));
    }
    // The line read back.
    virtual LogLine Read(const std::string& line) const = 0;
    // Uninstall and rollback: takes back what the line records. Nothing by default.
    virtual void Undo(const LogLine& line, UndoWalk& walk) const;
    // Repair: restores what a repair restores. Nothing by default.
    virtual void Repair(const LogLine& line, UndoWalk& walk) const;

protected:
    // An uninstall file is a program that deletes what it names: a relative path would
    // resolve against whatever the current folder is, so only a full one is acted on.
    static bool IsFullPath(const std::string& path) { return !path.empty() && path.front() == '/'; }
    // Something other than a folder is at path (what sharing, registering and adding a
    // font act on; a missing file is passed over and still logged, as it always was).
    static bool IsFileThere(const std::string& path);
};

} // namespace installer
