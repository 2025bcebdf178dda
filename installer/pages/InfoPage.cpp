/*
 * Fills the Information page's two name fields from the script's Step3 section and validates them
 * before the names are kept in the run state. PrepareInfoFields runs two passes because each
 * field's fallback label depends on whether the other field is visible. check_info then uses the
 * labels built there to name a required field left empty.
 */
#include "installer/pages/InfoPage.h"

#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/PlainText.h"

namespace installer {

namespace {

// Entry of a list key with one default per entry: a missing key gives the default of
// every entry (reading it as a list would give the default for the first entry only).
std::string EntryOr(const SetupScript& script, const std::string& section, const std::string& key,
                    std::int16_t entry, const std::string& defaultValue) {
    // A one-character value compared against entry 0 tells a missing key apart from one whose
    // entries are empty.
    const std::string missing(1, '\x01');
    if (script.ReadScriptValue(section, key, 0, missing) == missing)
        return defaultValue;
    return script.ReadScriptValue(section, key, entry, std::string());
}

} // namespace

std::string InfoPage::Expand(const std::string& text) const {
    return TextMacros(context_.State).ExpandText(text);
}

void InfoPage::PrepareInfoFields(std::array<InfoField, 2>& fields) const {
    const SetupScript script = context_.State.Script();
    for (int k = 1; k <= 2; ++k) {
        InfoField& field = fields[static_cast<std::size_t>(k - 1)];
        const auto entry = static_cast<std::int16_t>(k);
        field.Visible = SetupScript::IsYesWord(EntryOr(script, "Step3", "visible", entry, "yes"));
    }
    // Second pass: the visibility of both fields is known now. other is fields[1] for k = 1 and
    // fields[0] for k = 2.
    for (int k = 1; k <= 2; ++k) {
        InfoField& field = fields[static_cast<std::size_t>(k - 1)];
        const InfoField& other = fields[static_cast<std::size_t>(2 - k)];
        const auto entry = static_cast<std::int16_t>(k);
        if (field.Text.empty())
            field.Text = script.ReadScriptValue("Step3", "default" + std::to_string(k), 0, "");
        field.MaxLength =
            SetupScript::NumberValue(script.ReadScriptValue("Step3", "prop", entry, ""));
        // Negative "prop" values are clamped to 0, which the field treats as no limit.
        if (field.MaxLength < 0)
            field.MaxLength = 0;
        const std::string fallback =
            other.Visible ? (k == 1 ? "&First Name:" : "&Last Name:") : "Na&me:";
        // An empty entry too: a shown field without a label could not be named.
        const std::string label = EntryOr(script, "Step3", "set", entry, fallback);
        field.Label = Expand(label.empty() ? fallback : label);
    }
}

bool InfoPage::check_info(const std::array<InfoField, 2>& fields) {
    const SetupScript script = context_.State.Script();
    const std::string check = platform::PlainText::LowerAscii(
        platform::PlainText::TrimBlanks(script.ReadScriptValue("Step3", "check", 0, "selfcheck")));
    // Any other check mode, after trimming and lowercasing, accepts the fields without checking
    // them.
    if (check != "selfcheck")
        return true;
    for (int k = 1; k <= 2; ++k) {
        const InfoField& field = fields[static_cast<std::size_t>(k - 1)];
        const auto entry = static_cast<std::int16_t>(k);
        if (!field.Visible || !field.Text.empty() ||
            SetupScript::WordValue(script.ReadScriptValue("Step3", "level", entry, "none")) !=
                SetupScript::kHardWord)
            continue;
        std::string name;
        // Strips access-key and colon marks, so "&First Name:" is shown as "First Name".
        for (char c : field.Label) {
            if (c != '&' && c != ':')
                name += c;
        }
        context_.Ui.Ask("Please fill in the '" + name + "' field.", PromptButtons::Ok,
                        PromptIcon::Information, PromptAnswer::Ok, context_.State.WizardTitle);
        return false;
    }
    // Reached only when no required field is empty; both texts are kept, including a hidden
    // field's text.
    context_.State.FirstName = fields[0].Text;
    context_.State.LastName = fields[1].Text;
    return true;
}

} // namespace installer
