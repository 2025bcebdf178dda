/*
 * Resolves known folders from HOME, the XDG variables, user-dirs.dirs, the password database and
 * the effective user id, recomputing everything on each call. Home, DataHome and ConfigHome are
 * the bases that Root and the other folder functions build on. UserDir reads the named entries of
 * user-dirs.dirs under ConfigHome. SpecialFolder masks off flag bits from a CSIDL number and
 * dispatches to one of these functions.
 */
#include "KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
    // A lone "/" is kept. For example, "/home/u//" becomes "/home/u".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// XDG variables holding a relative path are to be ignored.
std::string AbsoluteEnv(const char* name) {
    // A relative value such as "data" counts as unset, so the caller falls back to its default.
    std::string value = Env(name);
    if (value.empty() || value.front() != '/')
        return {};
    return StripTrailingSlashes(value);
}

bool RunningAsRoot() {
    return geteuid() == 0;
}

// One entry of $XDG_CONFIG_HOME/user-dirs.dirs, e.g. XDG_DESKTOP_DIR="$HOME/Desktop".
std::string UserDir(const std::string& name) {
    // The file is found through ConfigHome, so a changed XDG_CONFIG_HOME also changes which
    // user-dirs.dirs is read.
    const std::string file = KnownFolders::ConfigHome() + "/user-dirs.dirs";
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {}; // also keeps a pipe of that name from blocking us
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string line;
    std::string found;
    const std::string prefix = name + "=";
    while (std::getline(in, line)) {
        // This tolerates files saved with CRLF line endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        // Leading blanks are allowed. Comment lines, other names and lines shorter than the prefix
        // all fail the compare and are skipped.
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(start + prefix.size());
        std::size_t end = value.find_last_not_of(" \t");
        // Trailing blanks are trimmed first, then one pair of surrounding double quotes is
        // removed. For example, `"$HOME/Desktop"  ` becomes $HOME/Desktop.
        value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a "$HOME" prefix is expanded, so "$HOME/Desktop" becomes Home() followed by
        // "/Desktop". Any other value must already be absolute or the line is ignored.
        if (value.rfind("$HOME", 0) == 0)
            value = KnownFolders::Home() + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue;
        found = value; // the last assignment wins, as in the shell
    }
    return found.empty() ? found : StripTrailingSlashes(found);
}

std::string UserDirOr(const std::string& name, const std::string& fallbackName) {
    std::string dir = UserDir(name);
    // When no entry applies, the fallback is a plain subfolder of Home(), e.g. "Music".
    return dir.empty() ? KnownFolders::Home() + "/" + fallbackName : dir;
}

} // namespace

std::string KnownFolders::Home() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    // sysconf may report no fixed size (-1), in which case a 16384-byte buffer is used.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* result = nullptr;
    // The password lookup uses the real user id and is accepted only for an absolute home folder.
    // Otherwise "/" is the last resort.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return StripTrailingSlashes(result->pw_dir);
    return "/";
}

std::string KnownFolders::DataHome() {
    std::string dir = AbsoluteEnv("XDG_DATA_HOME");
    return dir.empty() ? Home() + "/.local/share" : dir;
}

std::string KnownFolders::ConfigHome() {
    std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
    return dir.empty() ? Home() + "/.config" : dir;
}

std::string KnownFolders::Root() {
    return DataHome() + "/keepvault";
}

std::string KnownFolders::Temp() {
    std::string dir = AbsoluteEnv("TMPDIR");
    return dir.empty() ? std::string("/tmp") : dir;
}

std::string KnownFolders::Windows() {
    return Root() + "/Windows";
}
std::string KnownFolders::System() {
    return Windows() + "/System32";
}
std::string KnownFolders::ProgramFiles() {
    return Root() + "/Program Files";
}
std::string KnownFolders::CommonFiles() {
    return ProgramFiles() + "/Common Files";
}
std::string KnownFolders::Programs() {
    return DataHome() + "/applications";
}
std::string KnownFolders::Desktop() {
    return UserDirOr("XDG_DESKTOP_DIR", "Desktop");
}
std::string KnownFolders::Startup() {
    return ConfigHome() + "/autostart";
}
std::string KnownFolders::Fonts() {
    return DataHome() + "/fonts";
}
std::string KnownFolders::Personal() {
    return UserDirOr("XDG_DOCUMENTS_DIR", "Documents");
}
std::string KnownFolders::AppData() {
    return ConfigHome();
}
std::string KnownFolders::Favorites() {
    return Root() + "/Favorites";
}
std::string KnownFolders::SendTo() {
    return Root() + "/SendTo";
}

// Locally installed software belongs under /usr/local, not among the distribution's files.
std::string KnownFolders::CommonPrograms() {
    // For any user other than root the result is empty, so there is no shared applications folder
    // to write to.
    return RunningAsRoot() ? std::string("/usr/local/share/applications") : std::string();
}

std::string KnownFolders::SpecialFolder(int csidl) {
    // Callers may add the create/no-verify flags (0x8000, 0x4000, ...) to the number.
    if (csidl < 0 || csidl > 0xFFFF)
        return {};
    // Only the low byte selects the folder. For example, 0x8005 masks to 0x05 and gives
    // Personal(); the flag bits are ignored.
    switch (csidl & 0xFF) {
    case 0x00: // desktop
    case 0x10: // desktop directory
        return Desktop();
    case 0x02: // programs
    case 0x0B: // start menu
        return Programs();
    case 0x05: // personal
        return Personal();
    case 0x06:
        return Favorites();
    case 0x07:
        return Startup();
    case 0x09:
        return SendTo();
    case 0x0D: // my music
        return UserDirOr("XDG_MUSIC_DIR", "Music");
    case 0x0E: // my video
        return UserDirOr("XDG_VIDEOS_DIR", "Videos");
    case 0x14:
        return Fonts();
    case 0x15: // templates
        return UserDirOr("XDG_TEMPLATES_DIR", "Templates");
    case 0x16: // common start menu
    case 0x17: // common programs
        return CommonPrograms();
    case 0x18: // common startup
        // Like CommonPrograms, the shared autostart folder is offered only to root.
        return RunningAsRoot() ? std::string("/etc/xdg/autostart") : std::string();
    case 0x19: // common desktop: Linux has no desktop shared by all users
        return {};
    case 0x1A:
        return AppData();
    case 0x1C: // local application data
        return DataHome();
    case 0x24:
        return Windows();
    case 0x25:
        return System();
    case 0x26:
        return ProgramFiles();
    case 0x27: // my pictures
        return UserDirOr("XDG_PICTURES_DIR", "Pictures");
    case 0x28: // profile
        return Home();
    case 0x2B:
        return CommonFiles();
    // Any number not listed here, including known CSIDLs without a counterpart, yields an empty
    // path.
    default:
        return {};
    }
}

} // namespace platform
