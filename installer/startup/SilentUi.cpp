#include "installer/startup/SilentUi.h"

#include <ostream>

namespace installer {

using installer::PromptAnswer;

namespace {

const char* Name(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return "OK";
    case PromptAnswer::Cancel:
        return "Cancel";
    case PromptAnswer::Yes:
        return "Yes";
    case PromptAnswer::No:
        return "No";
    }
    return "";
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Line breaks of the texts (CR LF) as plain new lines on a terminal.
std::string Plain(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

} // namespace

PromptAnswer SilentUi::Answer(const std::string& text, PromptAnswer defaultButton) {
    // The rollback offer after a failed installation: a half installation never stays.
    if (Contains(text, "Rollback") && Contains(text, "installation process?"))
        return PromptAnswer::Yes;
    // Deleting a file other programs still use needs a person's answer.
    if (Contains(text, "Are you sure you want to Delete Share File?"))
        return PromptAnswer::No;
    return defaultButton;
}

PromptAnswer SilentUi::Ask(const std::string& text, installer::PromptButtons buttons,
                           installer::PromptIcon, PromptAnswer defaultButton,
                           const std::string& caption) {
    PromptAnswer answer = Answer(text, defaultButton);
    if (buttons == installer::PromptButtons::Ok)
        answer = PromptAnswer::Ok;
    messages_ << caption << ": " << Plain(text);
    if (buttons != installer::PromptButtons::Ok)
        messages_ << " [" << Name(answer) << "]";
    messages_ << std::endl;
    return answer;
}

PromptAnswer SilentUi::AskReplace(const std::string& text, bool placedByRun,
                                  const std::string& caption) {
    const PromptAnswer answer = placedByRun ? PromptAnswer::Yes : PromptAnswer::No;
    messages_ << caption << ": " << Plain(text) << " [" << Name(answer) << "]" << std::endl;
    return answer;
}

void SilentUi::SetStatus(const std::string&, const std::string&) {}
void SilentUi::SetProgress(int) {}
void SilentUi::ShowPrep(const std::string&, bool, int, bool) {}
void SilentUi::ProcessEvents() {}
void SilentUi::RunEnded() {}
// The unattended run fills the pages' presets itself before the run starts.
void SilentUi::PrepareUnvisitedPages() {}

std::string SilentUi::AskOpenFile(const std::string&, std::uint32_t) {
    return {};
}

} // namespace installer
