#pragma once
// "FONT: path": the run added an installed font to the fonts the desktop knows. Undone by
// removing it from them (the file itself goes by its "COPY: " line).
#include "installer/run/LogAction.h"

#include <string>

namespace installer {

class FontAction : public LogAction {
public:
    // Adds target's font, with its status, report entry and line. False when fontconfig
    // cannot read it.
    static bool Perform(ActionContext& context, const std::string& target);

    LogKind Kind() const override { return LogKind::Font; }
    LogLine Read(const std::string& line) const override;
    void Undo(const LogLine& line, UndoWalk& walk) const override;
};

} // namespace installer
