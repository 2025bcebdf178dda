#include "installer/pages/FolderPage.h"

#include "common/wbxIOHandler.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/FolderChain.h"
#include "platform/PlainText.h"

namespace installer {

namespace {

// The maker's site, for a web-link button whose script names none.
constexpr const char* MakerSite = "www.gantrix.example";

std::string StepSection(int step) {
    return "Step" + std::to_string(step);
}

// Entry of a list key with one default per entry: a missing key gives the default of
// every entry (reading it as a list would give the default for the first entry only).
std::string EntryOr(const SetupScript& script, const std::string& section, const std::string& key,
                    std::int16_t entry, const std::string& defaultValue) {
    const std::string missing(1, '\x01');
    if (script.ReadScriptValue(section, key, 0, missing) == missing)
        return defaultValue;
    return script.ReadScriptValue(section, key, entry, std::string());
}

} // namespace

std::string FolderPage::ResourceText(int id) {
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

std::string FolderPage::Expand(const std::string& text) const {
    return TextMacros(context_.State).ExpandText(text);
}

std::string FolderPage::PageTitle(int step) const {
    const std::string text = Expand(ResourceText(300 + step));
    const std::size_t at = text.find('@');
    return at == std::string::npos ? text : text.substr(0, at);
}

std::string FolderPage::PageDescription(int step) const {
    const std::string text = Expand(ResourceText(300 + step));
    const std::size_t at = text.find('@');
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

std::string FolderPage::WelcomeText() const {
    std::string text = ResourceText(299);
    if (context_.State.RepairOffered)
        text += "\\n\\nYou can change wizard to repair $app$ links and icons using above option.";
    return Expand(text);
}

std::string FolderPage::WizardCaption(int step) const {
    const std::string& steps = context_.State.StepList;
    int total = 0;
    int pos = 0;
    for (int n = 0; n <= 9; ++n) {
        if (!SetupScript::StepShown(steps, n))
            continue;
        ++total;
        if (n <= step)
            ++pos;
    }
    std::string caption = Expand(context_.State.AppName + " $wact$ Wizard");
    if (pos <= total - 2)
        caption += " - Step " + std::to_string(pos) + " of " + std::to_string(total - 2);
    return caption;
}

int FolderPage::StepSearch(const std::string& stepList, int step, bool forward) {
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

void FolderPage::PrepareInfoFields(std::array<InfoField, 2>& fields) const {
    const SetupScript script = context_.State.Script();
    for (int k = 1; k <= 2; ++k) {
        InfoField& field = fields[static_cast<std::size_t>(k - 1)];
        const auto entry = static_cast<std::int16_t>(k);
        field.Visible = SetupScript::IsYesWord(EntryOr(script, "Step3", "visible", entry, "yes"));
    }
    for (int k = 1; k <= 2; ++k) {
        InfoField& field = fields[static_cast<std::size_t>(k - 1)];
        const InfoField& other = fields[static_cast<std::size_t>(2 - k)];
        const auto entry = static_cast<std::int16_t>(k);
        if (field.Text.empty())
            field.Text = script.ReadScriptValue("Step3", "default" + std::to_string(k), 0, "");
        field.MaxLength =
            SetupScript::NumberValue(script.ReadScriptValue("Step3", "prop", entry, ""));
        if (field.MaxLength < 0)
            field.MaxLength = 0;
        const std::string fallback =
            other.Visible ? (k == 1 ? "&First Name:" : "&Last Name:") : "Na&me:";
        // An empty entry too: a shown field without a label could not be named.
        const std::string label = EntryOr(script, "Step3", "set", entry, fallback);
        field.Label = Expand(label.empty() ? fallback : label);
    }
}

bool FolderPage::check_info(const std::array<InfoField, 2>& fields) {
    const SetupScript script = context_.State.Script();
    const std::string check = platform::PlainText::LowerAscii(
        platform::PlainText::TrimBlanks(script.ReadScriptValue("Step3", "check", 0, "selfcheck")));
    if (check != "selfcheck")
        return true;
    for (int k = 1; k <= 2; ++k) {
        const InfoField& field = fields[static_cast<std::size_t>(k - 1)];
        const auto entry = static_cast<std::int16_t>(k);
        if (!field.Visible || !field.Text.empty() ||
            SetupScript::WordValue(script.ReadScriptValue("Step3", "level", entry, "none")) != 3)
            continue;
        std::string name;
        for (char c : field.Label) {
            if (c != '&' && c != ':')
                name += c;
        }
        context_.Ui.Ask("Please fill in the '" + name + "' field.", PromptButtons::Ok,
                        PromptIcon::Information, PromptAnswer::Ok, context_.State.WizardTitle);
        return false;
    }
    context_.State.FirstName = fields[0].Text;
    context_.State.LastName = fields[1].Text;
    return true;
}

bool FolderPage::FolderChangeable() const {
    return SetupScript::IsYesWord(
        context_.State.Script().ReadScriptValue("Step4", "visible", 1, "yes"));
}

std::string FolderPage::DefaultFolder() const {
    const SetupScript script = context_.State.Script();
    // Without "set" the program files folder: "$commonprogfiles$" is no macro and would
    // name a folder of that name below the working folder.
    const std::string base = Expand(script.ReadScriptValue("Step4", "set", 0, "$progfilesdir$"));
    const std::string tail = Expand(script.ReadScriptValue("Step4", "default", 0, "\\$appname$"));
    return ScriptPaths::ToHostPath(TextMacros::CollapseBackslashes(base + tail));
}

std::string FolderPage::BrowsedFolder(const std::string& chosen, int step) const {
    const std::string tail = Expand(
        context_.State.Script().ReadScriptValue(StepSection(step), "default", 0, "\\$appname$"));
    return ScriptPaths::ToHostPath(TextMacros::CollapseBackslashes(chosen + tail));
}

std::string FolderPage::HostFolder(const std::string& folder) const {
    return ScriptPaths::ToHostPath(folder);
}

FolderCheck FolderPage::check_folder(bool quiet, int currentStep) {
    RunState& run = context_.State;
    const std::string folder = HostFolder(context_.Fields.Destination);
    FolderCheck result;
    if (run.IO.DirExist(folder)) {
        result.Ok = result.NextEnabled = true;
        return result;
    }
    if (quiet) {
        result.NextEnabled = true;
        return result;
    }
    if (currentStep >= 6) {
        // Reached without the Directory page's question: made without asking, and
        // reported as it turned out, so a made folder lets the wizard go on.
        result.Ok = CreateFolderPath(context_.Fields.CreatedFolders, run.IO.Diriz(folder), run.IO);
        result.NextEnabled = result.Ok;
        return result;
    }
    const PromptAnswer answer = context_.Ui.Ask(
        Expand("'" + context_.Fields.Destination +
               "' does not exists.\\nDo you want to create it?"),
        PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes, run.WizardTitle);
    if (answer != PromptAnswer::Yes) {
        context_.Ui.Ask(Expand("To continue, select another Installation Directory."),
                        PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok,
                        run.WizardTitle);
        result.SetsNext = false;
        return result;
    }
    result.Ok = CreateFolderPath(context_.Fields.CreatedFolders, run.IO.Diriz(folder), run.IO);
    result.NextEnabled = result.FocusNext = result.Ok;
    return result;
}

std::array<ReadyOption, 3> FolderPage::ReadyOptions() const {
    const SetupScript script = context_.State.Script();
    std::array<ReadyOption, 3> options;
    for (int k = 1; k <= 3; ++k) {
        const auto entry = static_cast<std::int16_t>(k);
        ReadyOption& option = options[static_cast<std::size_t>(k - 1)];
        option.Preset =
            SetupScript::IsYesWord(script.ReadScriptValue("step7", "prop", entry, "no"));
        option.Visible =
            SetupScript::IsYesWord(script.ReadScriptValue("step7", "visible", entry, "no"));
    }
    return options;
}

bool FolderPage::SaveVisible() const {
    return SetupScript::IsYesWord(
        context_.State.Script().ReadScriptValue("step9", "visible", 1, "no"));
}

std::string FolderPage::WebLink() const {
    std::string url = platform::PlainText::TrimBlanks(
        context_.State.Script().ReadScriptValue("Gantry", "URL", 0, std::string()));
    if (url.empty())
        url = MakerSite;
    return "http://" + url;
}

bool FolderPage::CreateFolderPath(std::vector<std::string>& collection, const std::string& path,
                                  const wbxIOHandler& io) {
    const std::string folder = io.Diriz(path);
    if (folder.empty() || folder.find('\0') != std::string::npos)
        return false;
    if (io.DirExist(folder))
        return true;
    // A relative name would be made below whatever the working folder happens to be.
    if (folder.front() != '/')
        return false;
    platform::MakeFolderChain(
        folder, [&collection](const std::string& made) { collection.push_back(made + "/"); });
    return io.DirExist(folder);
}

void FolderPage::RemoveCreatedFolders(const std::vector<std::string>& collection) {
    platform::RemoveEmptyFolders(collection);
}

} // namespace installer
