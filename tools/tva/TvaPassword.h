#pragma once
// Where tva's password comes from: --password-file, else TVA_PASSWORD, else a prompt
// without echo on the terminal.
#include <optional>
#include <string>

class TvaPassword {
public:
    enum class Outcome { Got, Missing, Cancelled, Mismatch, Unreadable };

    // confirm asks twice at the prompt (for a new archive). error names the problem
    // for every outcome but Got.
    static Outcome Obtain(const std::optional<std::string>& passwordFile, bool confirm,
                          std::string& password, std::string& error);

private:
    static Outcome Prompt(const char* question, std::string& answer);
};
