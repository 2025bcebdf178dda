#pragma once
// The kinds of line that record without changing anything the undo walk takes back:
// comments (the header's, "// EXISTED: " entries that were there before the run, the
// closing words of a failed run), errors, and the kinds an uninstall file may hold from
// other writers (DELETE, RENAME, REMOVE, REMOVEDIR, PROCESS, REPORT). Each still claims its
// lines, so that a marker inside one of them never makes it another kind's.
#include "installer/run/LogAction.h"

namespace installer {

class NoteAction : public LogAction {
public:
    explicit NoteAction(LogKind kind) : kind_(kind) {}

    LogKind Kind() const override { return kind_; }
    // Header keys are written bare; "REPORT: " is how another writer marks one.
    std::string Marker() const override;
    LogLine Read(const std::string& line) const override;

private:
    LogKind kind_;
};

} // namespace installer
