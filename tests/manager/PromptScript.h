/*
 * A test double for the program's prompt interface that logs each question of most kinds into
 * public vectors and answers it from a public queue of that kind, falling back to a fixed default
 * when the queue is empty. Construction registers the object through SetPrompt and destruction
 * clears it, so it must outlive every call that asks. Extract-option and new-archive questions are
 * neither logged nor answerable and return default answers. Copying is disabled because a copy's
 * destructor would clear the registration of the live object.
 */
#pragma once
// A UserPrompt that answers from queues and records every question, installed as the
// program's prompt for the life of the object.
#include "UserPrompt.h"

#include <deque>
#include <vector>

namespace kvtest {

class PromptScript : public manager::UserPrompt {
public:
    struct Message {
        QString text;
        int style = 0;
        QString title;
    };
    struct Dialog {
        QString title;
        QString filter;
        QString start; // initial name or start folder
    };

    PromptScript() { manager::SetPrompt(this); }
    ~PromptScript() override { manager::SetPrompt(nullptr); }
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    int MsgBox(QWidget*, const QString& text, int style, const QString& title) override {
        messages.push_back({text, style, title});
        // With nothing queued the box answers Ok.
        return Next(msgAnswers, manager::MsgAnswer::Ok);
    }
    QString AskPassword(QWidget*, const QString&, const QString&) override {
        return Next(passwords, QString());
    }
    manager::ExtractAnswer AskExtractOptions(QWidget*, const QString&, bool) override { return {}; }
    int ShowChoiceDialog(QWidget*, const QString& message) override {
        choiceMessages.push_back(message);
        // The default of 2 is the value the transfer tests use for a choice dialog closed without
        // an answer.
        return Next(choices, 2);
    }
    manager::NewArchiveAnswer AskNewArchive(QWidget*) override { return {}; }
    QStringList ShowOpenDialog(QWidget*, const QString& title, const QString& filter,
                               bool) override {
        // Open and browse calls fill only the fields they receive, and the unused field stays
        // empty.
        openCalls.push_back({title, filter, {}});
        return Next(openAnswers, QStringList());
    }
    QString ShowSaveDialog(QWidget*, const QString& title, const QString& filter,
                           const QString& initialName) override {
        saveCalls.push_back({title, filter, initialName});
        return Next(saveAnswers, QString());
    }
    QString BrowsePath(QWidget*, const QString& title, const QString& startFolder) override {
        browseCalls.push_back({title, {}, startFolder});
        return Next(browseAnswers, QString());
    }

    std::vector<Message> messages;
    std::deque<int> msgAnswers;
    std::deque<QString> passwords;
    std::vector<QString> choiceMessages;
    std::deque<int> choices;
    std::vector<Dialog> openCalls;
    std::deque<QStringList> openAnswers;
    std::vector<Dialog> saveCalls;
    std::deque<QString> saveAnswers;
    std::vector<Dialog> browseCalls;
    std::deque<QString> browseAnswers;

private:
    // Next pops the front answer, or converts fallback into T when the queue is empty, which lets
    // a MsgAnswer constant or the literal 2 stand in for an int answer.
    template <typename T, typename D> static T Next(std::deque<T>& queue, D fallback) {
        if (queue.empty())
            return T(fallback);
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace kvtest
