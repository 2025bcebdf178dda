#pragma once
// The wizard's rules that need no window: page titles and texts, the step search, the
// caption, the Information, Directory and Ready pages' presets and checks, and making
// the installation folder (recorded so that a failed run can remove it again).
#include "installer/log/ActionContext.h"

#include <array>
#include <string>
#include <vector>

class wbxIOHandler;

namespace installer {

// One name field of the Information page (lbls(6)/txtfname, lbls(7)/txtlname).
struct InfoField {
    bool Visible = true;
    std::string Text;
    std::string Label;
    int MaxLength = 0; // 0: no limit
};

// One option of the Ready page (chkdeskicon, chkrun, chkreadme).
struct ReadyOption {
    bool Preset = false;
    bool Visible = false;
};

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

    // String resources 299 to 309, unexpanded; empty for other numbers.
    static std::string ResourceText(int id);
    // The resource 300 + step expanded and split at its first "@".
    std::string PageTitle(int step) const;
    std::string PageDescription(int step) const;
    // The welcome text, with the sentence about the repair option when it is offered.
    std::string WelcomeText() const;
    // show_title's caption for the page of step.
    std::string WizardCaption(int step) const;

    // The step load_page shows: from step, over unlisted steps in the direction of the
    // move. A move back past an unlisted step 0 turns forward, so the search ends.
    static int StepSearch(const std::string& stepList, int step, bool forward);

    // Information page: presets of both fields; a field whose Text is not empty keeps it.
    void PrepareInfoFields(std::array<InfoField, 2>& fields) const;
    // check_info: asks about the first required empty field; captures the names.
    bool check_info(const std::array<InfoField, 2>& fields);

    // Directory page.
    bool FolderChangeable() const;
    std::string DefaultFolder() const;
    // The folder for a folder chosen with Browse on the page of step.
    std::string BrowsedFolder(const std::string& chosen, int step) const;
    // check_folder on Fields.Destination, from the page of currentStep.
    FolderCheck check_folder(bool quiet, int currentStep);
    // The folder as a host path.
    std::string HostFolder(const std::string& folder) const;

    // Ready page presets and visibility of the three options.
    std::array<ReadyOption, 3> ReadyOptions() const;
    // Save button of the result page.
    bool SaveVisible() const;
    // "URL" of "Gantry" with "http://" in front; the maker's site when empty.
    std::string WebLink() const;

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
