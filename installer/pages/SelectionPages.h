#pragma once
// The Components and Icon Group pages as plain data: what the setup-type box, the
// component list and the group list hold, and the rules that turn the choice into the
// files to install (SelectedFiles) and the shortcuts (IconList). The wizard mirrors this
// state in its widgets; the unattended mode uses it as it is.
#include "installer/log/ActionContext.h"

#include <string>
#include <vector>

namespace installer {

struct SelectionState {
    // cmbtype: visible setup types, "Custom" last when offered; -1 when none is selected.
    std::vector<std::string> TypeEntries;
    int SelectedType = -1;
    std::string TypeTag; // "1" when the last entry is "Custom"

    // lstcomps: one entry per component record, each selected or not.
    std::vector<std::string> ComponentEntries;
    std::vector<bool> ComponentSelected;

    std::string Description; // lbls(2)
    bool SyncingComponents = false;

    // lstgroup: "(Default)" first, then the Programs-menu groups, sorted.
    std::vector<std::string> GroupEntries;
    std::string GroupListTag;     // "1" once the Icon Group page has been set up
    std::string DefaultGroupName; // txtgroup's Tag
    bool GroupEnabled = true;     // lstgroup and txtgroup
};

class SelectionPages {
public:
    explicit SelectionPages(ActionContext& context) : context_(context) {}

    SelectionState& State() { return state_; }
    const SelectionState& State() const { return state_; }

    // Fills the records and the boxes from the script, only while the type box or the
    // component list is empty.
    void load_selection();
    // load_selection, then the first setup type when none is selected ("prop" of Step5).
    void PrepareComponentsPage();
    // The setup type was chosen (also when the program selects it).
    void cmbtype_Click();
    // Component entry j (0-based) was clicked; its new selected flag is already set.
    void lstcomps_Click(int j);
    // Rebuilds SelectedFiles from the component selection.
    void collect_files();
    // Fills the group list once; rebuilds IconList and AppDir.
    void load_groups();
    void PrepareIconGroupPage();
    // Group entry index (0-based) was clicked: "(Default)" restores the default name.
    void lstgroup_Click(int index);

    // Selects entry index of the type box (-1: none) and runs cmbtype_Click.
    void SelectType(int index);

private:
    bool CustomSelected() const;

    ActionContext& context_;
    SelectionState state_;
};

} // namespace installer
