#pragma once
// "COPY: path": a file the run put there (an installed file, a shortcut, the uninstall
// file itself). Undone by deleting the file; a shared file still counted by another
// installation, or shared without a count, goes only with the user's word.
#include "installer/run/LogAction.h"

#include <string>

namespace installer {

class InstallLog;

class CopyAction : public LogAction {
public:
    // Puts source's data at target: a file the run extracted into its private folder is
    // taken over by a link (runFile), anything else is block-copied. Nothing is logged:
    // the caller records the line once it knows the run goes on.
    static bool Perform(const std::string& source, const std::string& target, bool runFile);
    static void Record(InstallLog& log, const std::string& path);

    // Deletes a file (never a folder); a read-only one too, a link as a link.
    static void KillFile(const std::string& path);

    LogKind Kind() const override { return LogKind::Copy; }
    LogLine Read(const std::string& line) const override;
    void Undo(const LogLine& line, UndoWalk& walk) const override;
};

} // namespace installer
