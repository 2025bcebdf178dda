#pragma once
// Where the folders a Windows program expects live on this system. Everything derives
// from HOME, the XDG base-directory variables and TMPDIR, read on every call.
// Results are paths without a trailing slash; empty when there is no such folder.
#include <string>

namespace platform {

class KnownFolders {
public:
    static std::string Home();
    static std::string DataHome();     // $XDG_DATA_HOME, else ~/.local/share
    static std::string ConfigHome();   // $XDG_CONFIG_HOME, else ~/.config
    static std::string Root();         // DataHome()/keepvault: the platform's own data folder
    static std::string Temp();         // $TMPDIR, else /tmp
    static std::string Windows();      // Root()/Windows
    static std::string System();       // Root()/Windows/System32
    static std::string ProgramFiles(); // default: Root()/Program Files
    static std::string CommonFiles();  // default: Root()/Program Files/Common Files
    static std::string Programs();     // DataHome()/applications
    static std::string Desktop();      // XDG desktop folder, else ~/Desktop
    static std::string Startup();      // ConfigHome()/autostart
    static std::string Fonts();        // DataHome()/fonts
    static std::string Personal();     // XDG documents folder, else ~/Documents
    static std::string AppData();      // ConfigHome()
    static std::string Favorites();    // Root()/Favorites
    static std::string SendTo();       // Root()/SendTo
    static std::string CommonPrograms(); // system-wide when running as root, else empty

    // A Windows special-folder number (CSIDL) to its folder here; empty when unknown.
    static std::string SpecialFolder(int csidl);
};

} // namespace platform
