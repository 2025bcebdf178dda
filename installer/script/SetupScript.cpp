/*
 * Reads single values from a setup script, either through the profile reader at each call or from
 * a ScriptSnapshot that InMemory loads once. It then shapes them: picking list entries, cutting
 * ';' comments, and parsing words, numbers and the step list. ReadScriptValue is the one read
 * path; ReadSetting, InstallStepList and UninstallStepList all go through it.
 */
#include "installer/script/SetupScript.h"

#include "platform/PlainText.h"

#include "common/wbxIOHandler.h"
#include "installer/script/ScriptDefaults.h"

#include <limits>

namespace installer {

SetupScript SetupScript::InMemory(std::string path) {
    SetupScript script(std::move(path));
    script.snapshot_ = std::make_shared<const ScriptSnapshot>(ScriptSnapshot::Load(script.path_));
    return script;
}

std::string SetupScript::ReadScriptValue(const std::string& section, const std::string& key,
                                         std::int16_t entry,
                                         const std::string& defaultValue) const {
    std::string value = defaultValue;
    try {
        value = snapshot_ ? snapshot_->Read(section, key, defaultValue)
                          : wbxIOHandler().GetProfile(path_, section, key, defaultValue);
        // Example: "yes,no" with entry 2 takes field 1, ",no", and drops the comma, giving "no".
        // An entry past the last one gives "".
        if (entry > 0)
            value = ListField(value, entry - 1, ",", true);
        // The comment cut comes after the entry split, so "a;b,c" gives "a" for entry 1 and "c"
        // for entry 2. Blanks before the ';' stay ("yes ;x" gives "yes "), while TABs are removed.
        std::size_t comment = value.find(';');
        if (comment != std::string::npos) {
            value.resize(comment);
            std::string kept;
            for (char c : value) {
                if (c != '\t')
                    kept += c;
            }
            value = kept;
        }
    } catch (...) {
        // Keep what was read so far.
    }
    return value;
}

std::string SetupScript::ReadSetting(const std::string& section, const std::string& key,
                                     std::int16_t entry) const {
    return ReadScriptValue(section, key, entry, ScriptDefaults::Of(section, key));
}

std::string SetupScript::InstallStepList() const {
    std::string list;
    for (int n = 0; n <= 9; ++n) {
        // Only steps 0 and 8 are shown by default. Example: Step3 show "yes" with nothing else set
        // gives "#0", then "#0#3", then "#0#3#8", and finally "#0#3#8#".
        const std::string value = ReadScriptValue("Step" + std::to_string(n), "show", 1,
                                                  (n == 0 || n == 8) ? "yes" : "no");
        if (IsYesWord(value))
            list += "#" + std::to_string(n);
    }
    list += "#";
    // Step 8 is added even when its "show" says no, so "#0#3#" becomes "#0#3#8#". With step 9
    // shown the result is "#0#9#8#", out of numeric order.
    if (!StepShown(list, 8))
        list += "8#";
    return list;
}

std::string SetupScript::UninstallStepList() const {
    const std::string steps = ReadScriptValue("Gantry", "Steps", 0, std::string());
    if (steps.empty())
        return "#0#7#8#";
    // Steps is taken whole (entry 0), so a value of "0#7#8" becomes "#0#7#8#".
    return "#" + steps + "#";
}

std::string SetupScript::ListField(const std::string& text, std::int32_t index,
                                   const std::string& delimiter, bool dropDelimiter) {
    // An empty delimiter would match everywhere; there is then only field 0.
    if (delimiter.empty())
        return index == 0 ? text : std::string();
    if (index < 0)
        return std::string();
    std::size_t start = 0;
    if (index > 0) {
        std::size_t at = std::string::npos;
        std::size_t from = 0;
        for (std::int32_t found = 0; found < index; ++found) {
            at = text.find(delimiter, from);
            if (at == std::string::npos)
                return std::string();
            from = at + delimiter.size();
        }
        // For index > 0 the field starts at the delimiter that opens it, so field 1 of "a,b" is
        // ",b". dropDelimiter then removes every occurrence of the delimiter string in the field,
        // the leading one included.
        start = at;
    }
    // The next delimiter after the one that starts the field.
    const std::size_t searchFrom = index > 0 ? start + delimiter.size() : 0;
    const std::size_t next = text.find(delimiter, searchFrom);
    std::string field =
        text.substr(start, next == std::string::npos ? std::string::npos : next - start);
    if (dropDelimiter) {
        std::string kept;
        std::size_t from = 0;
        for (std::size_t at = field.find(delimiter); at != std::string::npos;
             at = field.find(delimiter, from)) {
            kept.append(field, from, at - from);
            from = at + delimiter.size();
        }
        kept.append(field, from, std::string::npos);
        field = kept;
    }
    return field;
}

std::int16_t SetupScript::WordValue(const std::string& word) {
    const std::string w = platform::PlainText::LowerAscii(platform::PlainText::TrimBlanks(word));
    if (w == "yes" || w == "true" || w == "1" || w == "enable")
        return kYesWord;
    if (w == "hard" || w == "check")
        return kHardWord;
    if (w == "soft")
        return kSoftWord;
    if (w == "none" || w == "normal" || w == "no" || w == "false" || w == "0" || w == "disable")
        return kNoWord;
    // Unknown and empty words fall through to soft, so IsNoWord("") is false.
    return kSoftWord;
}

bool SetupScript::StepShown(const std::string& stepList, int step) {
    if (step < 0 || step > 9)
        return false;
    return stepList.find("#" + std::to_string(step) + "#") != std::string::npos;
}

std::int32_t SetupScript::NumberValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping to limit + 1 inside the loop keeps value in range for long digit strings and
        // lets "-2147483648" reach INT32_MIN exactly; positive results are cut to limit below.
        // "12ab" gives 12 and "ab" gives 0.
        if (value > limit + 1)
            value = limit + 1;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > limit ? limit : value);
}

} // namespace installer
