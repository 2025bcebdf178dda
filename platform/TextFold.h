#pragma once
// Names that compare without regard to case (registry keys and values, and anything
// else that must treat "Ä" and "ä" as one name) are compared by their folded form.
#include <string>

namespace platform {

class TextFold {
public:
    // The text with every upper-case letter of the Latin, Greek and Cyrillic scripts
    // replaced by its simple case fold (one letter for one letter: "Ä" -> "ä",
    // "Σ" and "ς" -> "σ", "ẞ" -> "ß"; "ß" itself stays). Bytes that are not valid
    // UTF-8 are kept as they are. Folding a folded text changes nothing.
    static std::string Fold(const std::string& text);
};

} // namespace platform
