#pragma once
// "SHARE: path": the run raised the shared-use count of an installed file. Undone by
// lowering it again (before the file's "COPY: " line is reached, so the copy's undo sees
// whether another installation still counts on the file).
#include "installer/run/LogAction.h"

#include <string>

namespace installer {

class ShareAction : public LogAction {
public:
    // Raises the count of target, with its status, report entry and line. False when the
    // count cannot be written.
    static bool Perform(ActionContext& context, const std::string& target);

    LogKind Kind() const override { return LogKind::Share; }
    LogLine Read(const std::string& line) const override;
    void Undo(const LogLine& line, UndoWalk& walk) const override;
};

} // namespace installer
