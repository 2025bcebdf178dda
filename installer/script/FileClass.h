/*
 * Plain holder of one file's fields, each with a getter and a setter of the same name; the level
 * is the only number.
 */
#pragma once
// One file to install, every text as read from the script (unexpanded, Windows paths).
#include <cstdint>
#include <string>

namespace installer {

class FileClass {
public:
    const std::string& strName() const { return name_; }
    void strName(const std::string& value) { name_ = value; }
    const std::string& strPath() const { return path_; }
    void strPath(const std::string& value) { path_ = value; }
    const std::string& strSource() const { return source_; }
    void strSource(const std::string& value) { source_ = value; }
    // WordValue of the level word.
    std::int16_t intLevel() const { return level_; }
    void intLevel(std::int16_t value) { level_ = value; }
    const std::string& strVersion() const { return version_; }
    void strVersion(const std::string& value) { version_ = value; }
    const std::string& strProps() const { return props_; }
    void strProps(const std::string& value) { props_ = value; }
    // Empty when the file keeps its name; readers then fall back to strName.
    const std::string& strDestName() const { return destName_; }
    void strDestName(const std::string& value) { destName_ = value; }

private:
    std::string name_;
    std::string path_;
    std::string source_;
    // 0 until set, so a record made without a level holds 0.
    std::int16_t level_ = 0;
    std::string version_;
    std::string props_;
    std::string destName_;
};

} // namespace installer
