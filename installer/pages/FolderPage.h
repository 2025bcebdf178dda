#pragma once
// The Directory page's rules: whether the folder can be changed, the default and browsed
// folders, check_folder on the folder typed, and making the installation folder (recorded
// so that a failed run can remove it again).
#include "installer/log/ActionContext.h"

#include <string>
#include <vector>

class wbxIOHandler;

namespace installer {

// What check_folder asks of the Next button.
struct FolderCheck {
    bool Ok = false;
    bool NextEnabled = false;
    bool FocusNext = false;
    bool SetsNext = true; // false: the Next button stays as it is
};

class FolderPage {
public:
    explicit FolderPage(ActionContext& context) : context_(context) {}

    bool FolderChangeable() const;
    std::string DefaultFolder() const;
    // The folder for a folder chosen with Browse on the page of step.
    std::string BrowsedFolder(const std::string& chosen, int step) const;
    // check_folder on Fields.Destination, from the page of currentStep.
    FolderCheck check_folder(bool quiet, int currentStep);
    // The folder as a host path.
    std::string HostFolder(const std::string& folder) const;

    // Makes every missing folder of path, recording each made one (with its trailing
    // separator) in collection. False when the folder does not exist afterwards.
    static bool CreateFolderPath(std::vector<std::string>& collection, const std::string& path,
                                 const wbxIOHandler& io);
    // The folders of collection, last first; only empty ones go, errors ignored.
    static void RemoveCreatedFolders(const std::vector<std::string>& collection);

private:
    std::string Expand(const std::string& text) const;

    ActionContext& context_;
};

} // namespace installer
