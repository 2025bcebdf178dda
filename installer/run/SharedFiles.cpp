#include "installer/run/SharedFiles.h"

#include "platform/RegistryStore.h"

#include <cstdint>
#include <optional>

namespace installer {

namespace {

const char* const kSharedKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr auto kHive = platform::Hive::LocalMachine;

// The stored count; nullopt when there is none. A value of another type than REG_DWORD
// is not a count.
std::optional<std::uint32_t> ReadCount(platform::RegistryStore& store, const std::string& path) {
    const auto value = store.GetValue(kHive, kSharedKey, path);
    if (!value || value->type != platform::RegType::Dword)
        return std::nullopt;
    return value->AsDword();
}

} // namespace

bool SharedFiles::AddShare(const std::string& path, bool existedBefore) {
    auto& store = platform::RegistryStore::ForUser();
    if (!store.CreateKey(kHive, kSharedKey))
        return false;
    const std::uint32_t count = ReadCount(store, path).value_or(existedBefore ? 1u : 0u);
    // A count at the top of the range stays there rather than wrapping to 0, which would
    // let the next uninstall delete a file other programs still use.
    const std::uint32_t raised = count == UINT32_MAX ? count : count + 1;
    return store.SetDword(kHive, kSharedKey, path, raised);
}

void SharedFiles::ReleaseShare(const std::string& path) {
    auto& store = platform::RegistryStore::ForUser();
    const std::uint32_t count = ReadCount(store, path).value_or(1u);
    if (count >= 1)
        store.SetDword(kHive, kSharedKey, path, count - 1);
}

bool SharedFiles::IsShareFree(const std::string& path) {
    auto& store = platform::RegistryStore::ForUser();
    // A store that cannot be read says nothing about the file: treat it as shared, so
    // the user is asked before anything is deleted.
    if (!store.Usable())
        return false;
    const auto count = ReadCount(store, path);
    return !count || *count <= 1;
}

} // namespace installer
