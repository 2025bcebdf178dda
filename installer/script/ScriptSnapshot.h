#pragma once
// A setup script read once into memory, answering reads exactly as the profile reader
// does (sections and keys without regard to case, first occurrence wins, sections of one
// name merged, surrounding quotes dropped, values cut to 255 characters). Loading walks
// every numbered section and reads several keys of each; re-reading the whole file for
// every key made that quadratic, so a script with a few thousand files took minutes.
#include <map>
#include <string>

namespace installer {

class ScriptSnapshot {
public:
    // An unreadable or missing file (or anything but a regular file) reads as no file:
    // every read gives its default.
    static ScriptSnapshot Load(const std::string& path);

    std::string Read(const std::string& section, const std::string& key,
                     const std::string& defaultValue) const;

private:
    bool readable_ = false;
    std::map<std::string, std::string> values_; // lower-case "section\nkey" -> raw value
};

} // namespace installer
