#include "installer/startup/StartupCommand.h"

#include "installer/run/FileBlockCopy.h"
#include "installer/script/ScriptLoader.h"
#include "installer/script/TextMacros.h"
#include "platform/HostPath.h"
#include "platform/PlainText.h"
#include "platform/VersionResource.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace installer {

namespace fs = std::filesystem;

namespace {

using platform::WithSlash;

// The command line's words are separated by spaces only.
std::string Trim(const std::string& text) {
    return platform::PlainText::Trim(text, " ");
}

std::string WithoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

// The same folder, whatever way it is written (links, "..", a trailing separator).
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error))
        return true;
    return WithSlash(fs::path(a).lexically_normal().string()) ==
           WithSlash(fs::path(b).lexically_normal().string());
}

// A found script is kept as a full path, so that its folder ("$installdir$") is known
// whatever the current folder is later.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

constexpr std::int64_t kCopyBlock = 1048576;

// A setup script or uninstall file is a regular file (or a link to one): a pipe would
// block the start until somebody writes to it, a device would never end.
bool IsScriptFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

StartupCommand::StartupCommand(RunState& state, InstallLog& log, InstallerUi& ui, StartupUi& files,
                               std::string programPath)
    : VersionReader(platform::VersionResource::GetFileVersion), state_(state), log_(log), ui_(ui),
      files_(files), programPath_(std::move(programPath)) {}

std::string StartupCommand::OwnProgramPath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string StartupCommand::OwnFolder() const {
    return WithSlash(fs::path(programPath_).parent_path().string());
}

bool StartupCommand::ProgramInWindowsFolder() const {
    return SameFolder(OwnFolder(), state_.IO.GetWinDir());
}

// Removes every "/repair" that stands as a word of its own (exact letter case), with the
// blank before it, and trims what is left; true when there was one.
bool StartupCommand::TakeRepairSwitch(std::string& cmd) {
    static const std::string kSwitch = "/repair";
    bool found = false;
    for (std::size_t at = cmd.find(kSwitch); at != std::string::npos; at = cmd.find(kSwitch, at)) {
        const bool startsWord = at == 0 || cmd[at - 1] == ' ';
        const std::size_t end = at + kSwitch.size();
        const bool endsWord = end == cmd.size() || cmd[end] == ' ';
        if (!startsWord || !endsWord) {
            at = end;
            continue;
        }
        found = true;
        const std::size_t from = at > 0 ? at - 1 : at;
        cmd.erase(from, end - from);
        at = from;
    }
    cmd = Trim(cmd);
    return found;
}

void StartupCommand::LoadScript(const std::string& commandLine) {
    const TextMacros macros(state_);
    wbxIOHandler& io = state_.IO;

    std::string cmd = WithoutQuotes(Trim(commandLine));
    if (cmd.find("/repair") != std::string::npos)
        state_.RepairOffered = true;
    // "/repair" as a word of its own is a switch, not part of the path: the registered
    // form `/u:"file.exu" /repair` would otherwise look for a file named "file.exu /repair",
    // and `/repair /u:...` would not be an uninstall at all.
    TakeRepairSwitch(cmd);

    for (;;) {
        if (cmd.compare(0, 3, "/u:") == 0) {
            state_.UninstallMode = true;
            cmd.erase(0, 3);
        }
        // A path chosen by hand comes back in quotes: everything after its closing quote
        // goes, then the quotes.
        if (cmd.size() > 1) {
            const auto quote = cmd.find('"', 1);
            if (quote != std::string::npos)
                cmd.erase(quote + 1);
        }
        cmd = WithoutQuotes(cmd);

        if (!state_.UninstallMode && io.DirExist(cmd)) {
            const std::string folder = WithSlash(cmd);
            cmd = folder + "install.exi";
            if (!IsScriptFile(cmd))
                cmd = folder + "setup.ini";
        }
        if (!state_.UninstallMode && !IsScriptFile(cmd)) {
            cmd.clear();
            // The installed copy never looks for scripts in the Windows folder.
            if (!ProgramInWindowsFolder()) {
                for (const char* name : {"install.exi", "setup.ini"}) {
                    const std::string candidate = OwnFolder() + name;
                    if (IsScriptFile(candidate)) {
                        cmd = candidate;
                        break;
                    }
                }
            }
        }
        state_.WizardTitle = macros.ExpandText("$wact$ Wizard");
        if (IsScriptFile(cmd))
            break;

        const PromptAnswer answer = ui_.Ask(
            macros.ExpandText("$wact$ file was not found! $wiz$ can not continue "
                              "$wact2$.\\n\\nDo you want to open uninstallation file "
                              "manually?"),
            PromptButtons::YesNo, PromptIcon::Exclamation, PromptAnswer::No, state_.WizardTitle);
        if (answer != PromptAnswer::Yes) {
            state_.ScriptPath.clear();
            EndRun();
            return;
        }
        const std::string chosen = files_.AskOpenFile(kOpenFilter, kOpenFlags);
        if (!IsScriptFile(chosen)) {
            state_.ScriptPath.clear();
            EndRun();
            return;
        }
        cmd = "/u:\"" + chosen + "\"";
    }

    state_.ScriptPath = Absolute(cmd);
    Decipher();

    ScriptLoader::LoadNames(state_);
    if (!state_.UninstallMode)
        InstallSelf();
    ScriptLoader::LoadStepList(state_);
    state_.WizardTitle = macros.ExpandText("$app$ $wact$ Wizard");
}

void StartupCommand::Decipher() {
    wbxIOHandler& io = state_.IO;
    state_.Crypt.FileHeader("Gantry");
    const std::string temp = state_.Crypt.get_temp();
    state_.PlainScriptPath =
        state_.Crypt.DecryptFile(state_.ScriptPath, wbxCryptHandler::InstallerKey(), true, temp);
    if (io.FileExist(state_.PlainScriptPath))
        state_.ScriptPath = state_.PlainScriptPath;
    if (!temp.empty() && temp != state_.PlainScriptPath && io.FileExist(temp))
        ::unlink(temp.c_str());
}

StartupCommand::Version StartupCommand::ParseVersion(const std::string& text) {
    Version version{0, 0, 0, 0};
    std::size_t part = 0;
    std::uint64_t value = 0;
    bool digits = true;
    for (std::size_t at = 0; at <= text.size() && part < version.size(); ++at) {
        if (at == text.size() || text[at] == '.') {
            version[part++] = digits ? static_cast<std::uint32_t>(value) : 0;
            value = 0;
            digits = true;
            continue;
        }
        const char c = text[at];
        if (c >= '0' && c <= '9' && digits) {
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'),
                                            0xFFFFFFFFu);
        } else if (c != ' ') {
            digits = false; // "1.2b.3": that number reads 0
        }
    }
    return version;
}

void StartupCommand::InstallSelf() {
    try {
        if (programPath_.empty() || ProgramInWindowsFolder())
            return;
        wbxIOHandler& io = state_.IO;
        const std::string windows = io.GetWinDir();
        if (windows.empty() || !io.MkCascadeDir(windows))
            return;
        const std::string target = WithSlash(windows) + kInstalledName;
        const std::string& own = programPath_;
        if (!io.FileExist(own))
            return;
        if (io.FileExist(target)) {
            // Number by number: 1.0.1.0 is newer than 1.0.0.12.
            if (ParseVersion(VersionReader(own)) < ParseVersion(VersionReader(target)))
                return;
        }
        // The block copier replaces an old copy by one rename, so a failed copy never
        // leaves the uninstall command without a program.
        if (!FileBlockCopy::Copy(own, target, 0, -1, 0, kCopyBlock))
            return;
        struct stat info {};
        if (::stat(target.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) == 0)
            ::chmod(target.c_str(), (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
    } catch (...) {
        // Best effort: the installation goes on without the copy.
    }
}

bool StartupCommand::EndRun() {
    bool hotTerminal = false;
    try {
        wbxIOHandler& io = state_.IO;
        // The script is read before its deciphered copy goes: "HotTerminal" and the
        // log's "Encrypt" live in it.
        if (!state_.ScriptPath.empty())
            hotTerminal = SetupScript::IsYesWord(
                state_.Script().ReadScriptValue("Gantry", "HotTerminal", 0, "no"));
        if (!state_.UninstallMode && (log_.IsOpen() || !state_.LogPath.empty()))
            log_.OpenLog(false, false);
        if (!state_.PlainScriptPath.empty() && io.FileExist(state_.PlainScriptPath))
            ::unlink(state_.PlainScriptPath.c_str());
        if (state_.BackgroundShown && CloseBackground)
            CloseBackground();
    } catch (...) {
    }
    return hotTerminal;
}

} // namespace installer
