#pragma once
// The installer's user interface without windows: every question takes its default
// button, except that a failed installation is always rolled back, a shared file is
// never deleted without an answer, and a file that was there before the run is never
// replaced. What would be a message box goes to the error stream, with the answer taken.
#include "installer/InstallerUi.h"
#include "installer/StartupUi.h"

#include <iosfwd>
#include <string>

namespace installer {

class SilentUi : public installer::InstallerUi, public installer::StartupUi {
public:
    explicit SilentUi(std::ostream& messages) : messages_(messages) {}

    installer::PromptAnswer Ask(const std::string& text, installer::PromptButtons buttons,
                                installer::PromptIcon icon, installer::PromptAnswer defaultButton,
                                const std::string& caption) override;
    // No for a file the run did not put there itself: it is the user's, and replacing it
    // would also let the uninstall delete it.
    installer::PromptAnswer AskReplace(const std::string& text, bool placedByRun,
                                       const std::string& caption) override;
    void SetStatus(const std::string& text, const std::string& title) override;
    void SetProgress(int percent) override;
    void ShowPrep(const std::string& text, bool show, int counter, bool ownerEnabled) override;
    void ProcessEvents() override;
    void RunEnded() override;
    void PrepareUnvisitedPages() override;

    // Nobody is there to choose a file.
    std::string AskOpenFile(const std::string& filter, std::uint32_t flags) override;

    // The answer a question gets here.
    static installer::PromptAnswer Answer(const std::string& text,
                                          installer::PromptAnswer defaultButton);

private:
    std::ostream& messages_;
};

} // namespace installer
