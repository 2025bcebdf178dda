#pragma once
// Shared-use counts of installed files: HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs", one REG_DWORD per full path.
#include <string>

namespace installer {

class SharedFiles {
public:
    // Count + 1 (starting from 1 when existedBefore and no count is stored, else 0).
    static bool AddShare(const std::string& path, bool existedBefore);
    // Count - 1 when it is at least 1 (no value counts as 1; 0 stays as a 0 value).
    static void ReleaseShare(const std::string& path);
    // True when there is no count or it is at most 1.
    static bool IsShareFree(const std::string& path);
};

} // namespace installer
