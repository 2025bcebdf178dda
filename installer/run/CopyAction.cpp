#include "installer/run/CopyAction.h"

#include "installer/log/InstallLog.h"
#include "installer/run/FileBlockCopy.h"
#include "installer/run/SharedFiles.h"
#include "installer/script/TextMacros.h"
#include "platform/FileAttributes.h"
#include "platform/HostPath.h"
#include "platform/RegistryStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace installer {

namespace {

constexpr std::int64_t kBlockSize = 1048576;

std::int64_t Length(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

// A file the run extracted into its private folder is deleted at the end anyway: the
// target takes its data by a hard link under a work name, renamed over the target as
// the copy would be. The temporary name stays until the cleanup, which then only drops
// a name. False, with nothing changed, where the block copy has to do it: another file
// system, a file already given to another target, an executable (the copy decides its
// mode), or a target the copy refuses as well.
bool TakeOverRunFile(const std::string& source, const std::string& target) {
    struct stat sourceInfo {};
    if (::lstat(source.c_str(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode) ||
        sourceInfo.st_nlink != 1 || (sourceInfo.st_mode & S_IXUSR) != 0)
        return false;
    struct stat targetInfo {};
    const bool targetExists = ::stat(target.c_str(), &targetInfo) == 0;
    if (targetExists && (!S_ISREG(targetInfo.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return false;
    const std::string stem = platform::FolderOf(target) + "." + platform::NameOf(target) + ".part";
    std::string work;
    for (unsigned n = 0;; ++n) {
        if (n == 1000)
            return false;
        work = stem + std::to_string(n);
        if (::link(source.c_str(), work.c_str()) == 0)
            break;
        if (errno != EEXIST)
            return false;
    }
    // Extracted files are made like the copy's new files (0666 under the umask); an
    // existing target keeps its permissions.
    bool ok = !targetExists || ::chmod(work.c_str(), targetInfo.st_mode & 07777) == 0;
    ok = ok && ::rename(work.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(work.c_str());
    return ok;
}

// The walk has already lowered this installation's count (its "SHARE: " line follows the
// "COPY: " line): a count still above zero belongs to another installation, whose copy
// must not vanish without the user's word.
bool StillShared(const std::string& path) {
    const auto value = platform::RegistryStore::ForUser().GetValue(
        platform::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
        path);
    return value && value->type == platform::RegType::Dword && value->AsDword() >= 1;
}

} // namespace

bool CopyAction::Perform(const std::string& source, const std::string& target, bool runFile) {
    if (runFile && TakeOverRunFile(source, target))
        return true;
    return FileBlockCopy::Copy(source, target, -1, Length(source), -1, kBlockSize);
}

void CopyAction::Record(InstallLog& log, const std::string& path) {
    log.WriteLog(path, LogKind::Copy);
}

void CopyAction::KillFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    // The attributes of the file itself: a link goes, and what it names keeps its own.
    if (S_ISREG(st.st_mode))
        platform::FileAttributes::Set(path, platform::FileAttributes::Normal);
    ::unlink(path.c_str());
}

LogLine CopyAction::Read(const std::string& line) const {
    return LogLine::PathOperand(Kind(), line);
}

void CopyAction::Undo(const LogLine& line, UndoWalk& walk) const {
    const std::string& path = line.Operand;
    if (!IsFullPath(path))
        return;
    if (SharedFiles::IsShareFree(path) && !StillShared(path)) {
        KillFile(path);
        return;
    }
    RunState& state = walk.Context.State;
    const TextMacros macros(state);
    const PromptAnswer answer = walk.Context.Ui.Ask(
        macros.ExpandText(
            "'" + path +
            "' is a shared file, but it should not be use with other programs.\\nDeleting "
            "a shared file may cause error in other programs that try to use it. To Delete "
            "shared file select 'Yes', to keep it select 'No'\\n\\nAre you sure you want to "
            "Delete Share File?"),
        PromptButtons::YesNo, PromptIcon::Exclamation, PromptAnswer::Yes, state.WizardTitle);
    if (answer == PromptAnswer::Yes)
        KillFile(path);
}

} // namespace installer
