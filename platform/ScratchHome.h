#pragma once
// A private HOME/XDG/TMPDIR tree for programs that render or measure the suite without
// touching the user's own home, registry store or desktop; removed when it goes.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

class ScratchHome {
public:
    // prefix names the folder made under $TMPDIR (or /tmp), e.g. "keepvault-shots".
    explicit ScratchHome(const std::string& prefix) {
        namespace fs = std::filesystem;
        const char* base = std::getenv("TMPDIR");
        const std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                                    "/" + prefix + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr)
            return;
        root_ = buffer.data();
        const std::string home = root_ + "/home";
        const std::vector<std::pair<const char*, std::string>> values = {
            {"HOME", home},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_CACHE_HOME", home + "/.cache"},
            {"XDG_STATE_HOME", home + "/.local/state"},
            {"XDG_RUNTIME_DIR", root_ + "/run"},
            {"TMPDIR", root_ + "/tmp"},
        };
        for (const auto& [name, value] : values) {
            std::error_code error;
            fs::create_directories(value, error);
            ::setenv(name, value.c_str(), 1);
        }
        std::error_code error;
        fs::permissions(root_ + "/run", fs::perms::owner_all, fs::perm_options::replace, error);
    }
    ~ScratchHome() {
        namespace fs = std::filesystem;
        if (root_.empty())
            return;
        // Folders made read-only inside would stop the removal.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root_, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root_, error);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    bool Ok() const { return !root_.empty(); }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    // Writes a file below the tree, making its folders; its path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::string path = Path(relative);
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string root_;
};

} // namespace platform
