#pragma once
// The installer's start: finding the setup script or uninstall file from the command
// line (LoadScript), the copy of the program in the Windows folder that the uninstall
// command starts later (InstallSelf), and the clean-up at the end of a run (EndRun).
// No windows here: questions go through InstallerUi, the file dialog through StartupUi.
#include "installer/InstallerUi.h"
#include "installer/StartupUi.h"
#include "installer/log/InstallLog.h"
#include "installer/script/RunState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace installer {

class StartupCommand {
public:
    // programPath: the running program's own file (host path).
    StartupCommand(RunState& state, InstallLog& log, InstallerUi& ui, StartupUi& files,
                   std::string programPath);

    // Fills UninstallMode, RepairOffered, ScriptPath, PlainScriptPath, AppName,
    // CompanyName, StepList and WizardTitle. ScriptPath stays empty when the user gives
    // up (EndRun has then run).
    void LoadScript(const std::string& commandLine);

    // Best effort: the Windows folder gets "Hoist1.exe" unless a newer copy is there.
    void InstallSelf();

    // Deletes the deciphered copy, closes the install log of an installation run and the
    // background window. Returns true when the script asks the process to end at once.
    bool EndRun();

    // Called by EndRun when the background window is shown.
    std::function<void()> CloseBackground;
    // The version text of a program file ("" when it has none); replaceable for tests.
    std::function<std::string(const std::string&)> VersionReader;

    // The four numbers of "a.b.c.d" (missing or unreadable numbers read 0), so versions
    // compare number by number.
    using Version = std::array<std::uint32_t, 4>;
    static Version ParseVersion(const std::string& text);

    // The running program's file, from the kernel.
    static std::string OwnProgramPath();
    // Takes every "/repair" standing as a word of its own off the command line.
    static bool TakeRepairSwitch(std::string& commandLine);

    static constexpr const char* kInstalledName = "Hoist1.exe";
    static constexpr std::uint32_t kOpenFlags = 0x81804;
    static constexpr const char* kOpenFilter = "*.exu (Gantry Uninstallation File)|*.exu";

private:
    bool ProgramInWindowsFolder() const;
    std::string OwnFolder() const; // with a trailing "/"
    void Decipher();

    RunState& state_;
    InstallLog& log_;
    InstallerUi& ui_;
    StartupUi& files_;
    std::string programPath_;
};

} // namespace installer
