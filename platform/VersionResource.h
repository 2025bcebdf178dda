#pragma once
// The file version of a Windows program or library, read from the fixed block of its
// version resource (PE files). Every offset and length is checked against the file.
#include <string>

namespace platform {

class VersionResource {
public:
    // "major.minor.build.revision" in decimal; "" when the file has no readable version.
    static std::string GetFileVersion(const std::string& path);
};

} // namespace platform
