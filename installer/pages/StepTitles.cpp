/*
 * Builds the wizard's page texts and caption from fixed resource strings, expanded through
 * TextMacros against the current run state, and finds which listed step to show. Resources 300 to
 * 309 each hold a title and a description separated by '@', one per step 0 to 9; 299 is the
 * welcome text. WizardCaption and StepSearch read the script's step list through
 * SetupScript::StepShown.
 */
#include "installer/pages/StepTitles.h"

#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"

namespace installer {

std::string StepTitles::Expand(const std::string& text) const {
    return TextMacros(context_.State).ExpandText(text);
}

std::string StepTitles::ResourceText(int id) {
    switch (id) {
    case 299:
        return "$wiz$ helps you step-by-step to $wwact2$ing '$app$' and their components $wact3$ "
               "your computer. It's strongly recomended to close all applications before "
               "starting $wact2$.\\n\\nTo close this wizard click the Close button.\\nTo move "
               "between wizard steps use Back and Next buttons.";
    case 300:
        return "Welcome@Welcome to the $app$ $wact2$ wizard\\nTo begin click the Next button.";
    case 301:
        return "License Agreement@Read the License Agreement carefuly before continue $wact2$.";
    case 302:
        return "Readme@$app$ Readme, to continue click the Next button.";
    case 303:
        return "Information@Please enter information requested for $wwact2$ing $app$. Then click "
               "on the Next button.";
    case 304:
        return "Directory@Select $wact2$ directory you want to use for $app$ then click on the "
               "Next button.";
    case 305:
        return "Components@Select $app$ components you want to $wwact2$, then click on the Next "
               "button.";
    case 306:
        return "Icon Group@Type a name to use for $app$ icon group, then click on the Next button.";
    case 307:
        return "Ready@$wiz$ is ready to starting $wact2$. To start process click on the Next "
               "button to cancel and close $wact2$ wizard click on the Close button.";
    case 308:
        return "$wact$ Process@$wiz$ is $wwact2$ing $app$ components $wact3$ your computer.\\nTo "
               "cancel $wact2$ click on the Cancel button.";
    case 309:
        return "$resulttitle$@$app$ $wact2$ was$result$ successfully completed.\\nTo close $wiz$ "
               "click on the Close button.";
    default:
        return std::string();
    }
}

std::string StepTitles::PageTitle(int step) const {
    // Split after expansion: for step 1 the title is "License Agreement" and the rest is the
    // description. A step outside 0 to 9 gives an empty text and so an empty title.
    const std::string text = Expand(ResourceText(300 + step));
    const std::size_t at = text.find('@');
    return at == std::string::npos ? text : text.substr(0, at);
}

std::string StepTitles::PageDescription(int step) const {
    const std::string text = Expand(ResourceText(300 + step));
    const std::size_t at = text.find('@');
    // Text without '@' has no description, because the whole text was the title.
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

std::string StepTitles::WelcomeText() const {
    std::string text = ResourceText(299);
    // The sentence is added before expansion so that its $app$ is expanded too.
    if (context_.State.RepairOffered)
        text += "\\n\\nYou can change wizard to repair $app$ links and icons using above option.";
    return Expand(text);
}

std::string StepTitles::WizardCaption(int step) const {
    const std::string& steps = context_.State.StepList;
    int total = 0;
    int pos = 0;
    // total counts the listed steps; pos is the 1-based position of step among them.
    for (int n = 0; n <= 9; ++n) {
        if (!SetupScript::StepShown(steps, n))
            continue;
        ++total;
        if (n <= step)
            ++pos;
    }
    std::string caption = Expand(context_.State.AppName + " $wact$ Wizard");
    // The last two listed steps are left out of the count and show no step number: with all ten
    // listed, step 3 reads "Step 4 of 8" and steps 8 and 9 get none.
    if (pos <= total - 2)
        caption += " - Step " + std::to_string(pos) + " of " + std::to_string(total - 2);
    return caption;
}

int StepTitles::StepSearch(const std::string& stepList, int step, bool forward) {
    while (!SetupScript::StepShown(stepList, step)) {
        step += forward ? 1 : -1;
        if (step < 0) {
            // Nothing listed before: turn round and show the first listed step.
            step = 0;
            forward = true;
            continue;
        }
        if (step > 9)
            return SetupScript::StepShown(stepList, 9) ? 9 : 8;
    }
    return step;
}

} // namespace installer
