#pragma once
// Owns one open directory stream; closed when it goes out of scope.
#include <dirent.h>

#include <string>

namespace platform {

class UniqueDir {
public:
    explicit UniqueDir(const std::string& path) : dir_(::opendir(path.c_str())) {}
    ~UniqueDir() {
        if (dir_)
            ::closedir(dir_);
    }
    UniqueDir(const UniqueDir&) = delete;
    UniqueDir& operator=(const UniqueDir&) = delete;
    DIR* Get() const { return dir_; }

private:
    DIR* dir_;
};

} // namespace platform
