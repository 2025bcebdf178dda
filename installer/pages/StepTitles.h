#pragma once
// Which step the wizard shows and what it is called: the step search over the script's
// step list, the page titles and descriptions (string resources 299 to 309), the welcome
// text and the wizard's caption with its "Step n of m".
#include "installer/log/ActionContext.h"

#include <string>

namespace installer {

class StepTitles {
public:
    explicit StepTitles(ActionContext& context) : context_(context) {}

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

private:
    std::string Expand(const std::string& text) const;

    ActionContext& context_;
};

} // namespace installer
