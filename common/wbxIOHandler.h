#pragma once
// Stateless helpers both programs share: path tests, folder creation, file listing,
// registry and profile access, special folders and size texts. Every member traps
// platform errors and returns its false or empty result instead of failing.
//
// Host paths are POSIX paths: where the helpers add or look for a separator it is "/".
// Registry key paths keep the backslash.
#include <cstdint>
#include <string>
#include <vector>

class wbxIOHandler {
public:
    // The hives as the callers pass them.
    static constexpr std::uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
    static constexpr std::uint32_t HKEY_CURRENT_USER = 0x80000001u;
    static constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;

    std::string CleanString(const std::string& text) const;
    bool Dirable(const std::string& path, bool relative) const;
    bool DirExist(const std::string& path) const;
    bool DriveExist(const std::string& drive) const;
    bool FileExist(const std::string& path) const;
    std::string Diriz(const std::string& path) const;

    // The archive manager's form: the paths of the folders found in folders, file paths
    // returned; both sorted. result is the number of files found, or -1 when the folder
    // cannot be read. Links to folders already listed are not entered again, and links
    // that lead out of the folder are not followed at all: what they name is not part of
    // what was chosen.
    std::vector<std::string> GetAllFiles(const std::string& folder, bool includeSubfolders,
                                         const std::string& pattern,
                                         std::vector<std::string>& folders,
                                         std::int32_t& result) const;
    // The same, telling which links were passed by because they lead out (sorted).
    std::vector<std::string> GetAllFiles(const std::string& folder, bool includeSubfolders,
                                         const std::string& pattern,
                                         std::vector<std::string>& folders, std::int32_t& result,
                                         std::vector<std::string>& linksLeaving) const;
    // The installer's simpler form.
    std::vector<std::string> GetAllFiles(const std::string& folder, bool includeSubfolders,
                                         const std::string& pattern) const;

    std::string TextSmaller(const std::string& text, std::int16_t maximum,
                            const std::string& separator) const;

    bool SetRegValue(const std::string& company, const std::string& application,
                     const std::string& valueName, const std::string& value,
                     const std::string& section, std::uint32_t hive) const;
    bool DelRegValue(const std::string& company, const std::string& valueName,
                     const std::string& section, std::uint32_t hive) const;
    std::string GetRegValue(const std::string& company, const std::string& application,
                            const std::string& valueName, const std::string& defaultValue,
                            const std::string& section, std::uint32_t hive) const;
    bool DelRegKey(const std::string& company, const std::string& keyName,
                   const std::string& section, std::uint32_t hive) const;

    std::string FormatByte(std::int32_t bytes, std::int16_t unit, bool withUnit) const;

    // Always with a trailing "/": these folders exist on every Windows system, and the
    // first writer makes them here.
    std::string GetWinDir() const;
    std::string GetWinSysDir() const;
    std::string GetTempDir() const;
    // The folder with a trailing "/", whether or not it has been made yet; empty when
    // there is no such folder here (unknown numbers, the all-users folders for anyone
    // but root) or when a file stands where the folder should be. 0x10000..0x10003
    // come from the registry (the known folders when a value is missing), other
    // numbers are CSIDLs.
    std::string GetSpecialPath(std::int32_t identifier) const;

    std::string GetProfile(const std::string& iniFile, const std::string& section,
                           const std::string& key, const std::string& defaultValue) const;
    bool SetProfile(const std::string& iniFile, const std::string& section, const std::string& key,
                    const std::string& value) const;

    bool MkCascadeDir(const std::string& path) const;
};
