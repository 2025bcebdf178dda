#pragma once
// Every question keepvault asks goes through this interface: the program shows real
// dialogs (QtUserPrompt), the tests answer from a script. Message-box styles and answers
// use the classic numbers, so the commands read like their descriptions.
#include <QString>
#include <QStringList>

class QWidget;

namespace manager {

namespace MsgStyle {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton2 = 256;
} // namespace MsgStyle

namespace MsgAnswer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MsgAnswer

// The answers of the extract dialog.
struct ExtractAnswer {
    QString Destination; // empty when cancelled
    bool OverwriteAll = false;
    bool ExtractAll = false;
};

// The answers of the options dialog. The dialog reads the stored settings for its
// initial state; the main window stores the answers and applies them.
struct OptionsAnswer {
    bool Accepted = false; // false when cancelled: nothing is stored
    bool DisplaySplash = true;
    bool DisplayOpenDialog = false;
    bool Toolbar = true;
    bool StatusBar = true;
    bool Associate = true;
    bool AssociateChanged = false; // the association box was clicked
    QString ExtractFolder;         // "/archive" for the archive's own folder
};

// The answers of the new-archive dialog.
struct NewArchiveAnswer {
    QString Path; // empty when cancelled
    QString Password;
};

class UserPrompt {
public:
    virtual ~UserPrompt() = default;

    // A message box; returns one of MsgAnswer.
    virtual int MsgBox(QWidget* owner, const QString& text, int style, const QString& title) = 0;

    // The dialogs of the archive manager.
    virtual QString AskPassword(QWidget* owner, const QString& comment, const QString& path) = 0;
    virtual ExtractAnswer AskExtractOptions(QWidget* owner, const QString& defaultFolder,
                                            bool rowsSelected) = 0;
    // Overwrite question: 6 yes, 1 yes to all, 7 no, 5 no to all, 2 closed otherwise.
    virtual int ShowChoiceDialog(QWidget* owner, const QString& message) = 0;
    virtual NewArchiveAnswer AskNewArchive(QWidget* owner) = 0;
    // The options dialog, opened with the main window's toolbar and status bar state.
    // The base answers "cancelled".
    virtual OptionsAnswer AskOptions(QWidget* owner, bool toolbarShown, bool statusBarShown);
    // The licence agreement on the first start; true when accepted. The base accepts.
    virtual bool AcceptLicence(QWidget* owner);

    // Common dialogs; an empty result (or list) means cancelled. Filters are in the
    // classic "description|pattern|..." form.
    virtual QStringList ShowOpenDialog(QWidget* owner, const QString& title, const QString& filter,
                                       bool multiSelect) = 0;
    virtual QString ShowSaveDialog(QWidget* owner, const QString& title, const QString& filter,
                                   const QString& initialName) = 0;
    virtual QString BrowsePath(QWidget* owner, const QString& title,
                               const QString& startFolder) = 0;
};

// The prompt in use; the program sets the Qt one at start-up, tests set their own.
UserPrompt& Prompt();
void SetPrompt(UserPrompt* prompt);

} // namespace manager
