#pragma once
// Scripted answers for the wizard's questions and dialogs, and a run state with its
// friends, so window tests and page-rule tests drive everything without a person.
#include "installer/log/ActionContext.h"
#include "installer/log/InstallLog.h"
#include "installer/script/RunState.h"
#include "installer/script/ScriptLoader.h"
#include "installer/wizard/WizardPrompts.h"
#include "installer/wizard/frmex.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

class ScriptedUi : public installer::InstallerUi {
public:
    struct Question {
        std::string text;
        installer::PromptButtons buttons;
        installer::PromptIcon icon;
        installer::PromptAnswer defaultButton;
        std::string caption;
    };

    // Answers in order; when none is left, the default button.
    std::deque<installer::PromptAnswer> answers;
    std::vector<Question> asked;
    std::vector<std::string> statuses;
    int processCalls = 0;
    // Runs at every ProcessEvents call with its number (1-based): a click during a run.
    std::function<void(int)> onProcessEvents;
    wizard::frmex* window = nullptr;

    installer::PromptAnswer Ask(const std::string& text, installer::PromptButtons buttons,
                                installer::PromptIcon icon, installer::PromptAnswer defaultButton,
                                const std::string& caption) override {
        asked.push_back({text, buttons, icon, defaultButton, caption});
        if (answers.empty())
            return defaultButton;
        const installer::PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetStatus(const std::string& text, const std::string& title) override {
        statuses.push_back(title + "|" + text);
        if (window != nullptr)
            window->set_status(text, title);
    }
    void SetProgress(int percent) override {
        if (window != nullptr)
            window->set_progress(percent);
    }
    void ShowPrep(const std::string&, bool, int, bool) override {}
    void ProcessEvents() override {
        ++processCalls;
        if (onProcessEvents)
            onProcessEvents(processCalls);
    }
    void RunEnded() override {
        if (window != nullptr)
            window->RunEnded();
    }
    void PrepareUnvisitedPages() override {
        if (window != nullptr)
            window->PrepareUnvisitedPages();
    }

    bool AskedContaining(const std::string& part) const {
        for (const Question& q : asked) {
            if (q.text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
};

class ScriptedPrompts : public wizard::WizardPrompts {
public:
    std::string folder;
    std::string saveFile;
    std::vector<std::string> opened;
    int folderAsks = 0;

    std::string AskFolder(const std::string&) override {
        ++folderAsks;
        return folder;
    }
    std::string AskSaveFile(const std::string&) override { return saveFile; }
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
};

// A run state over one script, with the log, the answers and the wizard's fields.
struct RunFixture {
    installer::RunState state;
    installer::InstallLog log{state};
    ScriptedUi ui;
    installer::WizardFields fields;
    installer::RunMarks marks;
    installer::ActionContext context{state, log, ui, fields, marks};

    // Reads the script as the start-up does: names, step list, wizard title.
    void Load(const std::string& scriptPath, bool uninstall = false) {
        state.ScriptPath = scriptPath;
        state.UninstallMode = uninstall;
        installer::ScriptLoader::LoadNames(state);
        installer::ScriptLoader::LoadStepList(state);
        state.WizardTitle =
            state.AppName + (uninstall ? " Uninstallation" : " Installation") + " Wizard";
    }
};

} // namespace kvtest
