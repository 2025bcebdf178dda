#pragma once
#include <string>

namespace platform {

class TempNames {
public:
    // The first folder + "/" + prefix + number + extension (number from first upward)
    // that no file has. When create is true the file is created empty (exclusively, so
    // two processes never get the same name) with mode (less the umask); empty text when
    // that fails.
    static std::string Unique(const std::string& folder, const std::string& prefix,
                              const std::string& extension, bool create, unsigned first = 0,
                              unsigned mode = 0666);
};

} // namespace platform
