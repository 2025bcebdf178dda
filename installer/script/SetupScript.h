#pragma once
// Reading a setup script or uninstall file: values, list entries, words and the step
// list. Nothing here fails: a missing or damaged file gives the defaults.
#include "installer/script/ScriptSnapshot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace installer {

class SetupScript {
public:
    // Reads the file at every call, so a changed file is seen at once.
    explicit SetupScript(std::string path) : path_(std::move(path)) {}
    // Reads the file once, now; for many reads in a row (loading a whole script).
    static SetupScript InMemory(std::string path);

    const std::string& Path() const { return path_; }

    // entry 0: the whole value; n >= 1: the n-th ","-separated entry. A ";" ends the
    // value (TABs are then dropped from what is left). At most 255 characters.
    std::string ReadScriptValue(const std::string& section, const std::string& key,
                                std::int16_t entry, const std::string& defaultValue) const;

    // As ReadScriptValue, with the default the installer uses for that key when the
    // script leaves it out (ScriptDefaults).
    std::string ReadSetting(const std::string& section, const std::string& key,
                            std::int16_t entry) const;

    // "#n#..." for an installation run: the steps whose "show" is a yes-word, step 8
    // always.
    std::string InstallStepList() const;
    // For an uninstall run: "#" + "Steps" of "Gantry" + "#", or "#0#7#8#".
    std::string UninstallStepList() const;

    // Field index (0-based) of text split at delimiter; with dropDelimiter every
    // delimiter character is removed from the field.
    static std::string ListField(const std::string& text, std::int32_t index,
                                 const std::string& delimiter, bool dropDelimiter);
    // What WordValue reads a word as (a level: kHardWord is required and never undone).
    static constexpr std::int16_t kYesWord = -1; // yes, true, 1, enable
    static constexpr std::int16_t kNoWord = 0;   // none, normal, no, false, 0, disable
    static constexpr std::int16_t kSoftWord = 2; // soft, and any other word (the empty too)
    static constexpr std::int16_t kHardWord = 3; // hard, check
    static std::int16_t WordValue(const std::string& word);
    static bool IsYesWord(const std::string& word) { return WordValue(word) == kYesWord; }
    static bool IsNoWord(const std::string& word) { return WordValue(word) == kNoWord; }
    // Step n (0..9) is in the list when "#n#" occurs.
    static bool StepShown(const std::string& stepList, int step);
    // The usual leading-number rule: optional sign and digits after leading blanks;
    // anything else reads 0. Saturates instead of overflowing.
    static std::int32_t NumberValue(const std::string& text);

private:
    std::string path_;
    std::shared_ptr<const ScriptSnapshot> snapshot_; // null: read the file each time
};

} // namespace installer
