/*
 * Gives the built-in value of a script entry: Of walks a fixed table in order and returns the
 * first row whose section and key match without regard to ASCII case, or an empty string when no
 * row matches.
 */
#include "installer/script/ScriptDefaults.h"

#include "platform/PlainText.h"

namespace installer {

namespace {

struct Default {
    const char* section; // "Step*" stands for every step section
    const char* key;
    const char* value;
};

// Order matters: the Step0 and Step8 rows come before the "Step*" row, so those two sections show
// by default while every other step section gets "no".
constexpr Default kDefaults[] = {
    {"Gantry", "Name", "Application"},
    {"Gantry", "Background", "no"},
    {"Gantry", "BgColor", "0"},
    {"Gantry", "BgBanner", "no"},
    {"Gantry", "NoCenter", "no"},
    {"Gantry", "HotTerminal", "no"},
    {"Gantry", "Cabinet", "no"},
    {"Gantry", "Encrypt", "no"},
    {"Step0", "show", "yes"},
    {"Step8", "show", "yes"},
    {"Step*", "show", "no"},
    {"Step1", "set", "&I accept the terms of License Agreement."},
    {"Step3", "check", "selfcheck"},
    {"Step3", "visible", "yes,yes"},
    {"Step3", "level", "none,none"},
    {"Step4", "visible", "yes"},
    {"Step4", "set", "$commonprogfiles$"},
    {"Step4", "default", "\\$appname$"},
    {"Step6", "set", "$appname$"},
    {"Step6", "visible", "yes"},
    {"Step7", "prop", "no,no,no"},
    {"Step7", "visible", "no,no,no"},
    {"Step9", "visible", "no"},
};

// Matches "step" plus exactly one digit in any case, e.g. "Step7" or "STEP3"; "Step10" is six
// characters long and does not match.
bool IsStepSection(const std::string& section) {
    return section.size() == 5 &&
           platform::PlainText::SameIgnoringAsciiCase(section.substr(0, 4), "step") &&
           section[4] >= '0' && section[4] <= '9';
}

} // namespace

std::string ScriptDefaults::Of(const std::string& section, const std::string& key) {
    for (const Default& d : kDefaults) {
        const std::string name = d.section;
        const bool sectionMatches = name == "Step*"
                                        ? IsStepSection(section)
                                        : platform::PlainText::SameIgnoringAsciiCase(name, section);
        if (sectionMatches && platform::PlainText::SameIgnoringAsciiCase(d.key, key))
            return d.value;
    }
    // No row matched: empty.
    return std::string();
}

} // namespace installer
