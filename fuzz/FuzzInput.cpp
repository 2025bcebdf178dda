/*
 * These helpers give each fuzzer process one private scratch folder, write each input as a file
 * inside it, and clear it between runs. Scratch makes the folder on first use, and WriteInput and
 * Empty both work below it.
 */
#include "FuzzInput.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fuzz {

const std::string& Scratch() {
    // The lambda runs once per process. If mkdtemp fails, /tmp itself is used.
    static const std::string folder = [] {
        const char* t = std::getenv("TMPDIR");
        std::string pattern = std::string(t && *t ? t : "/tmp") + "/kvfuzz-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const char* made = mkdtemp(buf.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = Scratch() + "/" + name;
    // trunc replaces whatever an earlier input left under the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void Empty(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Owner permissions are added first, so entries left read-only by a run can still be
        // removed. Errors are ignored.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace fuzz
