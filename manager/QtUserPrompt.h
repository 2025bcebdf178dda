#pragma once
// The prompt interface with real windows: message boxes, the program's dialogs shown
// modally, and Qt's file and folder dialogs.
#include "UserPrompt.h"

#include <memory>

class QFileDialog;
class QMessageBox;

namespace manager {

class QtUserPrompt : public UserPrompt {
public:
    int MsgBox(QWidget* owner, const QString& text, int style, const QString& title) override;
    QString AskPassword(QWidget* owner, const QString& comment, const QString& path) override;
    ExtractAnswer AskExtractOptions(QWidget* owner, const QString& defaultFolder,
                                    bool rowsSelected) override;
    int ShowChoiceDialog(QWidget* owner, const QString& message) override;
    NewArchiveAnswer AskNewArchive(QWidget* owner) override;
    OptionsAnswer AskOptions(QWidget* owner, bool toolbarShown, bool statusBarShown) override;
    bool AcceptLicence(QWidget* owner) override;
    QStringList ShowOpenDialog(QWidget* owner, const QString& title, const QString& filter,
                               bool multiSelect) override;
    QString ShowSaveDialog(QWidget* owner, const QString& title, const QString& filter,
                           const QString& initialName) override;
    QString BrowsePath(QWidget* owner, const QString& title, const QString& startFolder) override;

    // "description|pattern|..." as Qt's "description (pattern);;..." (patterns that a
    // ";" separates become blank-separated).
    static QString QtFilter(const QString& filter);
    // The message box for a style number: buttons (low 3 bits), icon (16 critical, 32
    // question, 48 exclamation, 64 information) and default button (256 second, 512
    // third); the text's CR LF line breaks shown as lines; Ctrl+C copies the message.
    static std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text,
                                                       int style, const QString& title);
    // The file-open dialog ShowOpenDialog runs: one file or several that must exist; the
    // accept button reads "Add" for "Add Files".
    static std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, const QString& title,
                                                       const QString& filter, bool multiSelect);
    // The file-save dialog ShowSaveDialog runs: with a single "*.ext" filter, a name
    // typed without an extension gets it, as users know from their desktops.
    static std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner, const QString& title,
                                                       const QString& filter,
                                                       const QString& initialName);
    // What Ctrl+C in a message box copies: title, text and buttons between dashed lines.
    static QString CopiedText(const QMessageBox& box);
    // The answer number of a clicked standard button (1 OK ... 7 No).
    static int AnswerOf(int standardButton);
};

} // namespace manager
