// Registry access and the special folders that the registry names.
#include "wbxIOHandler.h"

#include "KnownFolders.h"
#include "RegistryStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

namespace {

std::optional<platform::Hive> HiveOf(std::uint32_t hive) {
    switch (hive) {
    case 0x80000000u:
    case 0x80000001u:
    case 0x80000002u:
    case 0x80000003u:
    case 0x80000005u:
    case 0x80000006u:
        return static_cast<platform::Hive>(hive);
    default:
        return std::nullopt;
    }
}

// section\company\application, empty parts and their separators left out.
std::string KeyPath(const std::string& section, const std::string& company,
                    const std::string& application) {
    std::string key;
    for (const std::string* part : {&section, &company, &application}) {
        if (part->empty())
            continue;
        if (!key.empty())
            key += '\\';
        key += *part;
    }
    return key;
}

// A folder the caller may write into: an absolute path where there is a folder or
// nothing yet. It need not exist: on Windows these folders always do, here the first
// writer makes them, so callers must get the path before that. A file in the way (at
// the path or above it) means the folder can never be made.
bool NamesAFolder(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return errno != ENOTDIR;
}

const char* const kCurrentVersion = "Windows\\CurrentVersion";
const char* const kShellFolders = "Windows\\CurrentVersion\\Explorer\\Shell Folders";

} // namespace

bool wbxIOHandler::SetRegValue(const std::string& company, const std::string& application,
                               const std::string& valueName, const std::string& value,
                               const std::string& section, std::uint32_t hive) const {
    try {
        const auto h = HiveOf(hive);
        if (!h)
            return false;
        return platform::RegistryStore::ForUser().SetString(
            *h, KeyPath(section, company, application), valueName, value);
    } catch (...) {
        return false;
    }
}

bool wbxIOHandler::DelRegValue(const std::string& company, const std::string& valueName,
                               const std::string& section, std::uint32_t hive) const {
    try {
        const auto h = HiveOf(hive);
        if (!h)
            return false;
        auto& store = platform::RegistryStore::ForUser();
        const std::string key = KeyPath(section, company, "");
        return store.KeyExists(*h, key) && store.DeleteValue(*h, key, valueName);
    } catch (...) {
        return false;
    }
}

std::string wbxIOHandler::GetRegValue(const std::string& company, const std::string& application,
                                      const std::string& valueName, const std::string& defaultValue,
                                      const std::string& section, std::uint32_t hive) const {
    try {
        const auto h = HiveOf(hive);
        if (!h)
            return defaultValue;
        const auto value = platform::RegistryStore::ForUser().GetValue(
            *h, KeyPath(section, company, application), valueName);
        if (!value)
            return defaultValue;
        // A number reads as its decimal text rather than as four raw bytes.
        if (value->type == platform::RegType::Dword && value->data.size() == 4)
            return std::to_string(value->AsDword());
        return CleanString(value->data);
    } catch (...) {
        return defaultValue;
    }
}

bool wbxIOHandler::DelRegKey(const std::string& company, const std::string& keyName,
                             const std::string& section, std::uint32_t hive) const {
    try {
        const auto h = HiveOf(hive);
        // An empty name would take the parent key itself with it.
        if (!h || keyName.find_first_not_of('\\') == std::string::npos)
            return false;
        auto& store = platform::RegistryStore::ForUser();
        const std::string parent = KeyPath(section, company, "");
        const std::string key = KeyPath(parent, keyName, "");
        return store.KeyExists(*h, parent) && store.KeyExists(*h, key) && store.DeleteKey(*h, key);
    } catch (...) {
        return false;
    }
}

std::string wbxIOHandler::GetSpecialPath(std::int32_t identifier) const {
    try {
        using platform::KnownFolders;
        std::string folder;
        // The registry may have been changed by the user; the known folders are what it
        // is seeded with, and stand in when a value is missing.
        switch (identifier) {
        case 0x10000:
            folder = GetRegValue("Microsoft", kCurrentVersion, "ProgramFilesDir",
                                 KnownFolders::ProgramFiles(), "Software", HKEY_LOCAL_MACHINE);
            break;
        case 0x10001:
            folder = GetRegValue("Microsoft", kCurrentVersion, "CommonFilesDir",
                                 KnownFolders::CommonFiles(), "Software", HKEY_LOCAL_MACHINE);
            break;
        case 0x10002:
            folder = GetRegValue("Microsoft", kShellFolders, "Programs", KnownFolders::Programs(),
                                 "Software", HKEY_CURRENT_USER);
            break;
        case 0x10003:
            folder = GetRegValue("Microsoft", kShellFolders, "Common Programs",
                                 KnownFolders::CommonPrograms(), "Software", HKEY_LOCAL_MACHINE);
            break;
        default:
            folder = CleanString(KnownFolders::SpecialFolder(identifier));
            break;
        }
        return NamesAFolder(folder) ? Diriz(folder) : std::string();
    } catch (...) {
        return {};
    }
}
