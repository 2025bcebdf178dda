#pragma once
// Profile (INI) files: sections and keys compared without regard to case, values cut
// to 255 characters, writing keeps the rest of the file and its line ends.
#include <string>
#include <vector>

namespace platform {

class ProfileFile {
public:
    static std::string Read(const std::string& file, const std::string& section,
                            const std::string& key, const std::string& defaultValue);
    // Atomic (temporary file and rename). False for a read-only file, a missing folder,
    // and for names or values that would change the file's structure: line breaks or
    // NULs anywhere, "=" or a leading ";" or "[" in a key, "]" in a section name.
    static bool Write(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value);
    // Key names of a section in file order; empty when the file or section is missing.
    static std::vector<std::string> Keys(const std::string& file, const std::string& section);
    static std::vector<std::string> Sections(const std::string& file);
};

} // namespace platform
