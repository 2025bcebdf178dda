#pragma once
// File types registered in HKEY_CLASSES_ROOT (".ext" -> type -> "Shell\Open\command"),
// mirrored into the desktop so that a file manager opens such files with the registered
// command: a shared-mime-info package, a hidden desktop entry and the default-application
// line per type. Every file and line it writes carries the "kv-" prefix and a mark of
// its own; nothing without that mark is ever changed or removed.
#include <string>
#include <vector>

namespace platform {

class AssociationMirror {
public:
    struct FileType {
        std::string Name;                    // "kv-<type>", also the file names
        std::string MimeType;                // "application/x-kv-<type>"
        std::string TypeName;                // as registered
        std::string Description;             // the type key's default value
        std::string Icon;                    // DefaultIcon when it names an image file here
        std::string Command;                 // "Shell\Open\command"
        std::vector<std::string> Extensions; // without the leading "."
    };

    // The file types with an open command, as the registry store holds them now.
    static std::vector<FileType> Registered();

    // Makes the desktop mirror match the registry: writes what is missing or changed,
    // removes the mirror of types whose keys are gone, refreshes the desktop databases
    // when their tools exist. Nothing is removed when the registry cannot be read.
    // True when something was written or removed.
    static bool Refresh();

    // "tvafile" -> "kv-tvafile"; empty when nothing usable is left of the name.
    static std::string MirrorName(const std::string& typeName);

    // Where the mirror lives (derived from the environment on every call).
    static std::string PackagesFolder();     // $XDG_DATA_HOME/mime/packages
    static std::string ApplicationsFolder(); // $XDG_DATA_HOME/applications
    static std::string MimeAppsList();       // $XDG_CONFIG_HOME/mimeapps.list

    // The mark in every file of the mirror.
    static constexpr const char* kDesktopMark = "X-KV-Association-Mirror=true";
    static constexpr const char* kPackageMark = "<!-- kv association mirror -->";

private:
    static std::string PackageText(const FileType& type);
    static std::string DesktopText(const FileType& type);
    static bool UpdateMimeApps(const std::vector<FileType>& types);
};

} // namespace platform
