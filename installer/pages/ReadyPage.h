#pragma once
// The Ready page's three options (desktop icon, run, read-me after installation) and the
// result page's buttons: whether the report can be saved, and the web link.
#include "installer/log/ActionContext.h"

#include <array>
#include <string>

namespace installer {

// One option of the Ready page (chkdeskicon, chkrun, chkreadme).
struct ReadyOption {
    bool Preset = false;
    bool Visible = false;
};

class ReadyPage {
public:
    explicit ReadyPage(ActionContext& context) : context_(context) {}

    // Presets and visibility of the three options.
    std::array<ReadyOption, 3> ReadyOptions() const;
    // Save button of the result page.
    bool SaveVisible() const;
    // "URL" of "Gantry" with "http://" in front; the maker's site when empty.
    std::string WebLink() const;

private:
    ActionContext& context_;
};

} // namespace installer
