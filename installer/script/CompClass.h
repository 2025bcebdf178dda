#pragma once
// One component of the script.
#include <string>

namespace installer {

class CompClass {
public:
    const std::string& strDescription() const { return description_; }
    void strDescription(const std::string& value) { description_ = value; }
    // The raw level word; WordValue decides how it is protected.
    const std::string& strLevel() const { return level_; }
    void strLevel(const std::string& value) { level_ = value; }
    // "," + 1-based file numbers + ",".
    const std::string& strContain() const { return contain_; }
    void strContain(const std::string& value) { contain_ = value; }

private:
    std::string description_;
    std::string level_;
    std::string contain_;
};

} // namespace installer
