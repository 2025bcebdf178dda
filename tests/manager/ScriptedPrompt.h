/*
 * Records every question the program asks, in order, and answers each from one shared queue, so a
 * test queues its answers in exactly the order the program will ask for them. Each override builds
 * a Question from its arguments, and Take logs it, pops the next Answer and returns it; the
 * override then reads only the one field its return type needs. An empty queue counts as
 * unanswered and gives Cancel with accept false. Construction installs the object through
 * SetPrompt and destruction removes it, so it must outlive the window that asks.
 */
#pragma once
// A UserPrompt that answers from a queue and records every question, so tests assert
// the exact texts the program shows. An answer may carry an action that runs when its
// question is asked (inside whatever the program is doing at that moment).
#include "UserPrompt.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace kvtest {

struct Question {
    // Every parameter has a default so a Question can be built from its kind alone, as in
    // {"AskNewArchive"}; the braced lists in the overrides depend on this constructor.
    Question(QString k = {}, QString t = {}, int s = 0, QString ti = {}, bool f = false)
        : kind(std::move(k)), text(std::move(t)), style(s), title(std::move(ti)), flag(f) {}
    QString kind; // "MsgBox", "AskPassword", "AskExtractOptions", "ShowChoiceDialog",
                  // "AskNewArchive", "AskOptions", "AcceptLicence", "ShowOpenDialog",
                  // "ShowSaveDialog", "BrowsePath"
    QString text; // message, comment, default folder or title
    int style = 0;
    QString title;     // message-box title, dialog path or filter
    bool flag = false; // rows selected (extract), multi-select (open dialog)
};

// One record has a field for every kind of question, and each override reads just one field, so an
// answer queued out of order silently gives that field's default: a Text answer taken by MsgBox
// returns code 0.
struct Answer {
    int code = 0;
    QString text;
    QStringList files;
    manager::ExtractAnswer extract;
    manager::NewArchiveAnswer created;
    manager::OptionsAnswer options;
    // True by default, so any queued answer that does not clear it accepts the licence; only an
    // explicit false or an empty queue declines.
    bool accept = true;
    // Runs inside Take before the answer is returned, while the program is still inside the call
    // that asked.
    std::function<void()> during;
};

class ScriptedPrompt : public manager::UserPrompt {
public:
    ScriptedPrompt() { manager::SetPrompt(this); }
    ~ScriptedPrompt() override { manager::SetPrompt(nullptr); }
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    ScriptedPrompt& Push(Answer answer) {
        queue_.push_back(std::move(answer));
        return *this;
    }
    // Each helper returns *this so answers chain in asking order, for example
    // Text(path).Code(kNoToAll).
    ScriptedPrompt& Code(int code, std::function<void()> during = {}) {
        Answer a;
        a.code = code;
        a.during = std::move(during);
        return Push(std::move(a));
    }
    ScriptedPrompt& Text(const QString& text) {
        Answer a;
        a.text = text;
        return Push(std::move(a));
    }
    ScriptedPrompt& Files(const QStringList& files) {
        Answer a;
        a.files = files;
        return Push(std::move(a));
    }
    ScriptedPrompt& Extract(const QString& destination, bool overwriteAll, bool extractAll) {
        Answer a;
        a.extract = {destination, overwriteAll, extractAll};
        return Push(std::move(a));
    }
    ScriptedPrompt& Created(const QString& path, const QString& password) {
        Answer a;
        a.created = {path, password};
        return Push(std::move(a));
    }
    ScriptedPrompt& Options(const manager::OptionsAnswer& options) {
        Answer a;
        a.options = options;
        return Push(std::move(a));
    }

    const std::vector<Question>& Asked() const { return asked_; }
    std::vector<QString> Texts(const QString& kind) const {
        std::vector<QString> texts;
        for (const Question& q : asked_)
            if (q.kind == kind)
                texts.push_back(q.text);
        return texts;
    }
    // Questions asked with no answer left in the queue.
    int Unanswered() const { return unanswered_; }
    std::size_t Pending() const { return queue_.size(); }
    // Clear also drops answers still queued, so leftovers from one step cannot answer questions in
    // the next.
    void Clear() {
        asked_.clear();
        queue_.clear();
        unanswered_ = 0;
    }

    int MsgBox(QWidget*, const QString& text, int style, const QString& title) override {
        return Take({"MsgBox", text, style, title}).code;
    }
    QString AskPassword(QWidget*, const QString& comment, const QString& path) override {
        return Take({"AskPassword", comment, 0, path}).text;
    }
    manager::ExtractAnswer AskExtractOptions(QWidget*, const QString& defaultFolder,
                                             bool rowsSelected) override {
        return Take({"AskExtractOptions", defaultFolder, 0, {}, rowsSelected}).extract;
    }
    int ShowChoiceDialog(QWidget*, const QString& message) override {
        Answer a = Take({"ShowChoiceDialog", message});
        // Code 0 is what every non-Code answer carries, so it is turned into 2, a closed dialog; a
        // choice can therefore never come back as 0.
        return a.code == 0 ? 2 : a.code;
    }
    manager::NewArchiveAnswer AskNewArchive(QWidget*) override {
        return Take({"AskNewArchive"}).created;
    }
    manager::OptionsAnswer AskOptions(QWidget*, bool toolbarShown, bool statusBarShown) override {
        Question q{"AskOptions"};
        // Both flags are packed into style as bits, toolbar 1 and status bar 2, so both shown
        // gives 3.
        q.style = (toolbarShown ? 1 : 0) | (statusBarShown ? 2 : 0);
        return Take(q).options;
    }
    bool AcceptLicence(QWidget*) override { return Take({"AcceptLicence"}).accept; }
    QStringList ShowOpenDialog(QWidget*, const QString& title, const QString& filter,
                               bool multiSelect) override {
        return Take({"ShowOpenDialog", title, 0, filter, multiSelect}).files;
    }
    QString ShowSaveDialog(QWidget*, const QString& title, const QString& filter,
                           const QString&) override {
        // The suggested file name is not recorded, so tests cannot assert on it here.
        return Take({"ShowSaveDialog", title, 0, filter}).text;
    }
    QString BrowsePath(QWidget*, const QString& title, const QString&) override {
        return Take({"BrowsePath", title}).text;
    }

private:
    Answer Take(Question question) {
        // The question is logged before the empty check, so Asked() also lists questions that had
        // no answer.
        asked_.push_back(std::move(question));
        if (queue_.empty()) {
            ++unanswered_;
            Answer none;
            none.code = manager::MsgAnswer::Cancel;
            none.accept = false;
            return none;
        }
        // The answer is popped before during runs, so a question asked from inside during takes
        // the next answer rather than this one.
        Answer answer = std::move(queue_.front());
        queue_.pop_front();
        if (answer.during)
            answer.during();
        return answer;
    }

    std::deque<Answer> queue_;
    std::vector<Question> asked_;
    int unanswered_ = 0;
};

} // namespace kvtest
