/*
 * Reads the Ready and result pages' settings from the script: the presets and visibility of three
 * options, whether the report can be saved, and the web link.
 */
#include "installer/pages/ReadyPage.h"

#include "installer/script/SetupScript.h"
#include "platform/PlainText.h"

namespace installer {

namespace {

// The maker's site, for a web-link button whose script names none.
constexpr const char* MakerSite = "www.gantrix.example";

} // namespace

std::array<ReadyOption, 3> ReadyPage::ReadyOptions() const {
    const SetupScript script = context_.State.Script();
    std::array<ReadyOption, 3> options;
    for (int k = 1; k <= 3; ++k) {
        const auto entry = static_cast<std::int16_t>(k);
        ReadyOption& option = options[static_cast<std::size_t>(k - 1)];
        // Entry k of step7's "prop" and "visible" keys belongs to option k-1. Missing entries read
        // as no, so an option appears only when the script asks for it.
        option.Preset =
            SetupScript::IsYesWord(script.ReadScriptValue("step7", "prop", entry, "no"));
        option.Visible =
            SetupScript::IsYesWord(script.ReadScriptValue("step7", "visible", entry, "no"));
    }
    return options;
}

bool ReadyPage::SaveVisible() const {
    return SetupScript::IsYesWord(
        context_.State.Script().ReadScriptValue("step9", "visible", 1, "no"));
}

std::string ReadyPage::WebLink() const {
    std::string url = platform::PlainText::TrimBlanks(
        context_.State.Script().ReadScriptValue("Gantry", "URL", 0, std::string()));
    if (url.empty())
        url = MakerSite;
    // The prefix is added in every case, including to a URL taken from the script.
    return "http://" + url;
}

} // namespace installer
