/*
 * Reads the Directory page's settings from the script's Step4 section, expands their macros and
 * turns the results into host paths. check_folder checks the typed destination and asks whether to
 * create it when it is missing. Folder creation goes through CreateFolderPath, which appends every
 * folder it makes to a list. RemoveCreatedFolders hands that list back to the platform layer to
 * undo the creation.
 */
#include "installer/pages/FolderPage.h"

#include "common/wbxIOHandler.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/FolderChain.h"

namespace installer {

namespace {

std::string StepSection(int step) {
    return "Step" + std::to_string(step);
}

} // namespace

std::string FolderPage::Expand(const std::string& text) const {
    return TextMacros(context_.State).ExpandText(text);
}

bool FolderPage::FolderChangeable() const {
    // Only entry 1 of "visible" counts, and a missing key reads as yes, so the folder is
    // changeable unless the script says otherwise.
    return SetupScript::IsYesWord(
        context_.State.Script().ReadScriptValue("Step4", "visible", 1, "yes"));
}

std::string FolderPage::DefaultFolder() const {
    const SetupScript script = context_.State.Script();
    // Without "set" the program files folder: "$commonprogfiles$" is no macro and would
    // name a folder of that name below the working folder.
    const std::string base = Expand(script.ReadScriptValue("Step4", "set", 0, "$progfilesdir$"));
    // The two parts are joined before backslashes are collapsed, so a base ending in a backslash
    // and a tail starting with one give a single separator.
    const std::string tail = Expand(script.ReadScriptValue("Step4", "default", 0, "\\$appname$"));
    return ScriptPaths::ToHostPath(TextMacros::CollapseBackslashes(base + tail));
}

std::string FolderPage::BrowsedFolder(const std::string& chosen, int step) const {
    // The tail comes from the Step section of the page that browsed, so step 4 reads Step4 and
    // step 6 reads Step6.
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
    // An existing folder passes at once, whatever quiet and currentStep are.
    if (run.IO.DirExist(folder)) {
        result.Ok = result.NextEnabled = true;
        return result;
    }
    if (quiet) {
        // Quiet mode leaves Ok false but still enables Next, without asking or creating anything.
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
    // Any answer but Yes creates nothing and, through SetsNext, leaves the Next button untouched.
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

bool FolderPage::CreateFolderPath(std::vector<std::string>& collection, const std::string& path,
                                  const wbxIOHandler& io) {
    const std::string folder = io.Diriz(path);
    // An empty name, or one with an embedded NUL, is refused before the disk is touched.
    if (folder.empty() || folder.find('\0') != std::string::npos)
        return false;
    // An existing folder returns true and records nothing, so a later removal cannot touch it.
    if (io.DirExist(folder))
        return true;
    // A relative name would be made below whatever the working folder happens to be.
    if (folder.front() != '/')
        return false;
    platform::MakeFolderChain(
        folder, [&collection](const std::string& made) { collection.push_back(made + "/"); });
    // Success is judged by checking the folder again, not by what the chain call reported, and
    // folders made before a failure stay recorded.
    return io.DirExist(folder);
}

void FolderPage::RemoveCreatedFolders(const std::vector<std::string>& collection) {
    platform::RemoveEmptyFolders(collection);
}

} // namespace installer
