#pragma once
// One shortcut.
#include <string>

namespace installer {

class IconClass {
public:
    // Expanded title.
    const std::string& strTitle() const { return title_; }
    void strTitle(const std::string& value) { title_ = value; }
    // Target relative to the installation folder, or "$uninstalling$".
    const std::string& strFile() const { return file_; }
    void strFile(const std::string& value) { file_ = value; }
    // Expanded.
    const std::string& strPath() const { return path_; }
    void strPath(const std::string& value) { path_ = value; }

private:
    std::string title_;
    std::string file_;
    std::string path_;
};

} // namespace installer
