#pragma once
// The one scripted user of the installer's tests (installer, start-up and window tests):
// questions are answered from a queue, else by a rule for the prompt (a piece of its
// text), else with the prompt's own default button; the open-file dialog from a queue of
// its own. Everything the stages show is recorded, hooks pass it on (to a window under
// test), and a cancel can be pressed at the n-th ProcessEvents call.
#include "installer/InstallerUi.h"
#include "installer/StartupUi.h"
#include "installer/script/RunState.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

class ScriptedUi : public installer::InstallerUi, public installer::StartupUi {
public:
    using PromptAnswer = installer::PromptAnswer;

    struct Question {
        std::string text;
        installer::PromptButtons buttons;
        installer::PromptIcon icon;
        PromptAnswer defaultButton;
        std::string caption;
        PromptAnswer answer;
    };
    struct Status {
        std::string text;
        std::string title;
    };

    // state: where a scheduled cancel sets AbortRequested (may be null without one).
    explicit ScriptedUi(installer::RunState* state = nullptr) : state_(state) {}

    // Answers taken in order, one per question.
    std::deque<PromptAnswer> answers;
    void QueueAnswer(PromptAnswer answer) { answers.push_back(answer); }
    // When the queue is empty: the first rule whose piece occurs in the question.
    void AnswerWhen(const std::string& textPiece, PromptAnswer answer) {
        rules_.emplace_back(textPiece, answer);
    }
    // Sets AbortRequested at the n-th ProcessEvents call from now on (1 = the next one);
    // 0 switches it off.
    void CancelAtProcessEvents(int n) { cancelAt_ = n > 0 ? processEventsCalls_ + n : 0; }
    // Run as each question comes, before it is answered (a disk put in the drive).
    std::function<void()> BeforeAnswer;
    // Run after each question has been answered (e.g. to schedule a cancel).
    std::function<void(const std::string& text)> OnAsk;
    // Run when PrepareUnvisitedPages is called (the wizard's page preparation).
    std::function<void()> OnPrepareUnvisitedPages;
    // Run at every ProcessEvents call with its number (1-based): a click during a run.
    std::function<void(int call)> OnProcessEvents;
    // Passed on as they come (to the window of a window test).
    std::function<void(const std::string& text, const std::string& title)> OnStatus;
    std::function<void(int percent)> OnProgress;
    std::function<void()> OnRunEnded;
    // Run whenever the preparation window changes (between one file and the next).
    std::function<void(const std::string& text)> OnPrep;
    // Paths the open-file dialog returns in order; "" (cancelled) when none is left.
    std::deque<std::string> openAnswers;

    PromptAnswer Ask(const std::string& text, installer::PromptButtons buttons,
                     installer::PromptIcon icon, PromptAnswer defaultButton,
                     const std::string& caption) override {
        if (BeforeAnswer)
            BeforeAnswer();
        PromptAnswer answer = defaultButton;
        bool decided = false;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
            decided = true;
        }
        for (auto it = rules_.begin(); !decided && it != rules_.end(); ++it)
            if (text.find(it->first) != std::string::npos) {
                answer = it->second;
                decided = true;
            }
        questions.push_back({text, buttons, icon, defaultButton, caption, answer});
        if (OnAsk)
            OnAsk(text);
        return answer;
    }

    // Answered like any question; records whether the file there was the run's own.
    PromptAnswer AskReplace(const std::string& text, bool placedByRun,
                            const std::string& caption) override {
        replacePlacedByRun.push_back(placedByRun);
        return InstallerUi::AskReplace(text, placedByRun, caption);
    }

    void SetStatus(const std::string& text, const std::string& title) override {
        statuses.push_back({text, title});
        if (OnStatus)
            OnStatus(text, title);
    }
    void SetProgress(int percent) override {
        progress.push_back(percent);
        if (OnProgress)
            OnProgress(percent);
    }
    void ShowPrep(const std::string& text, bool show, int counter, bool) override {
        prepTexts.push_back(text);
        prepShown = show;
        prepCounter = counter;
        if (OnPrep)
            OnPrep(text);
    }
    void ProcessEvents() override {
        ++processEventsCalls_;
        if (cancelAt_ > 0 && processEventsCalls_ == cancelAt_ && state_ != nullptr)
            state_->AbortRequested = true;
        if (OnProcessEvents)
            OnProcessEvents(processEventsCalls_);
    }
    void RunEnded() override {
        ++runEndedCalls;
        if (OnRunEnded)
            OnRunEnded();
    }
    void PrepareUnvisitedPages() override {
        ++prepareCalls;
        if (OnPrepareUnvisitedPages)
            OnPrepareUnvisitedPages();
    }

    std::string AskOpenFile(const std::string& filter, std::uint32_t flags) override {
        openFilters.push_back(filter);
        openFlags.push_back(flags);
        if (openAnswers.empty())
            return {};
        const std::string answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    int ProcessEventsCalls() const { return processEventsCalls_; }
    bool AskedContaining(const std::string& piece) const { return CountQuestions(piece) > 0; }
    std::vector<std::string> StatusTitles() const {
        std::vector<std::string> titles;
        for (const Status& status : statuses)
            titles.push_back(status.title);
        return titles;
    }
    // Questions whose text holds piece.
    int CountQuestions(const std::string& piece) const {
        int n = 0;
        for (const Question& q : questions)
            if (q.text.find(piece) != std::string::npos)
                ++n;
        return n;
    }
    const Status& LastStatus() const {
        static const Status none;
        return statuses.empty() ? none : statuses.back();
    }

    std::vector<Question> questions;
    std::vector<bool> replacePlacedByRun; // one per replace question
    std::vector<Status> statuses;
    std::vector<int> progress;
    std::vector<std::string> prepTexts;
    bool prepShown = false;
    int prepCounter = 0;
    int runEndedCalls = 0;
    int prepareCalls = 0;
    std::vector<std::string> openFilters;
    std::vector<std::uint32_t> openFlags;

private:
    installer::RunState* state_;
    std::vector<std::pair<std::string, PromptAnswer>> rules_;
    int processEventsCalls_ = 0;
    int cancelAt_ = 0;
};

} // namespace kvtest
