#pragma once
// The installer's actions reach the user only through this interface: the wizard
// implements it with windows, the unattended mode without, tests with scripted answers.
#include <string>

namespace installer {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Critical, Question, Exclamation, Information };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class InstallerUi {
public:
    virtual ~InstallerUi() = default;

    // A message box: text (line breaks as "\n"), buttons, icon, the button that is the
    // default, caption. Returns the button chosen.
    virtual PromptAnswer Ask(const std::string& text, PromptButtons buttons, PromptIcon icon,
                             PromptAnswer defaultButton, const std::string& caption) = 0;

    // The replace question of copy_files for a file that is already at a target, with
    // Yes, No and Cancel. placedByRun: this run put that file there itself (two files of
    // the script with one target). Asked like any other question unless a front end
    // decides otherwise.
    virtual PromptAnswer AskReplace(const std::string& text, bool placedByRun,
                                    const std::string& caption) {
        (void)placedByRun;
        return Ask(text, PromptButtons::YesNoCancel, PromptIcon::Exclamation, PromptAnswer::Yes,
                   caption);
    }

    // The Process page's status labels (lblstt, lblsttl) and progress bar (0..100).
    virtual void SetStatus(const std::string& text, const std::string& title) = 0;
    virtual void SetProgress(int percent) = 0;

    // The preparation window: show with a text and a countdown (see ShowPrep), or hide.
    virtual void ShowPrep(const std::string& text, bool show, int counter, bool ownerEnabled) = 0;

    // Lets pending window events run (the cancel button sets AbortRequested meanwhile).
    virtual void ProcessEvents() = 0;

    // The run has ended (either ending): the wizard updates its buttons and pages.
    virtual void RunEnded() = 0;

    // start_process found the destination box empty (the Directory page was never shown):
    // fill it, prepare the pages and the selection as visiting them would.
    virtual void PrepareUnvisitedPages() = 0;
};

} // namespace installer
