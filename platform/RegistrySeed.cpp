#include "RegistrySeed.h"

#include "KnownFolders.h"

namespace platform {
namespace {

const char* const kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
const char* const kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// CSIDL numbers of the all-users folders that have no function of their own.
constexpr int kCommonStartMenu = 22;
constexpr int kCommonStartup = 24;
constexpr int kCommonDesktop = 25;

void Add(std::vector<RegistrySeedValue>& out, Hive hive, const char* key, const char* name,
         const std::string& folder) {
    if (!folder.empty()) {
        out.push_back({hive, key, name, folder});
    }
}

} // namespace

std::vector<RegistrySeedValue> RegistrySeedValues() {
    std::vector<RegistrySeedValue> out;
    Add(out, Hive::LocalMachine, kCurrentVersion, "ProgramFilesDir", KnownFolders::ProgramFiles());
    Add(out, Hive::LocalMachine, kCurrentVersion, "CommonFilesDir", KnownFolders::CommonFiles());

    const std::string programs = KnownFolders::Programs();
    Add(out, Hive::CurrentUser, kShellFolders, "AppData", KnownFolders::AppData());
    Add(out, Hive::CurrentUser, kShellFolders, "Desktop", KnownFolders::Desktop());
    Add(out, Hive::CurrentUser, kShellFolders, "Favorites", KnownFolders::Favorites());
    Add(out, Hive::CurrentUser, kShellFolders, "Fonts", KnownFolders::Fonts());
    Add(out, Hive::CurrentUser, kShellFolders, "Personal", KnownFolders::Personal());
    Add(out, Hive::CurrentUser, kShellFolders, "Programs", programs);
    Add(out, Hive::CurrentUser, kShellFolders, "SendTo", KnownFolders::SendTo());
    // The Start menu and the Programs menu are the same applications folder here.
    Add(out, Hive::CurrentUser, kShellFolders, "Start Menu", programs);
    Add(out, Hive::CurrentUser, kShellFolders, "Startup", KnownFolders::Startup());

    // All-users folders exist only for a system-wide (root) user; otherwise their
    // absence lets callers fall back to the per-user folders.
    const std::string commonPrograms = KnownFolders::CommonPrograms();
    if (!commonPrograms.empty()) {
        Add(out, Hive::LocalMachine, kShellFolders, "Common Programs", commonPrograms);
        Add(out, Hive::LocalMachine, kShellFolders, "Common Start Menu",
            KnownFolders::SpecialFolder(kCommonStartMenu));
        Add(out, Hive::LocalMachine, kShellFolders, "Common Startup",
            KnownFolders::SpecialFolder(kCommonStartup));
        Add(out, Hive::LocalMachine, kShellFolders, "Common Desktop",
            KnownFolders::SpecialFolder(kCommonDesktop));
    }
    return out;
}

} // namespace platform
