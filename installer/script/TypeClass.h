#pragma once
// One setup type of the script.
#include <string>

namespace installer {

class TypeClass {
public:
    // Unexpanded description text.
    const std::string& strDescription() const { return description_; }
    void strDescription(const std::string& value) { description_ = value; }
    // "," + 1-based component numbers separated by "," + ",".
    const std::string& strContain() const { return contain_; }
    void strContain(const std::string& value) { contain_ = value; }

private:
    std::string description_;
    std::string contain_;
};

} // namespace installer
