/*
 * Holds the prompt in use as one global pointer that SetPrompt replaces and that is not owned
 * here. Prompt asserts that it was set. The base class answers options with "cancelled" and always
 * accepts the licence.
 */
#include "UserPrompt.h"

#include <cassert>

namespace manager {

namespace {
UserPrompt* currentPrompt = nullptr;
}

UserPrompt& Prompt() {
    assert(currentPrompt != nullptr && "SetPrompt before the first question");
    return *currentPrompt;
}

void SetPrompt(UserPrompt* prompt) {
    currentPrompt = prompt;
}

OptionsAnswer UserPrompt::AskOptions(QWidget*, bool, bool) {
    return {};
}

bool UserPrompt::AcceptLicence(QWidget*) {
    return true;
}

} // namespace manager
