#pragma once
// "REGISTER: path": the run self-registered an installed library. Undone by unregistering
// it, only when the file being walked also records copying it: unregistering loads the
// library and runs its code, which an uninstall file must not do to any library it names.
#include "installer/run/LogAction.h"

#include <string>

namespace installer {

class RegisterAction : public LogAction {
public:
    // Registers target (waiting at most waitMilliseconds for its entry point), with its
    // status, report entry and line. False when the library cannot be loaded.
    static bool Perform(ActionContext& context, const std::string& target, int waitMilliseconds);

    LogKind Kind() const override { return LogKind::Register; }
    LogLine Read(const std::string& line) const override;
    void Undo(const LogLine& line, UndoWalk& walk) const override;
};

} // namespace installer
