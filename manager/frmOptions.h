#pragma once
// The program options: start-up, bars, the default extraction folder and the ".tva"
// association. OK stores them and applies them; Cancel stores nothing.
#include "UserPrompt.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace manager {

class frmOptions : public QDialog {
    Q_OBJECT
public:
    // associate(remove) writes or removes the association; it runs on OK only when the
    // association box was clicked.
    explicit frmOptions(std::function<void(bool remove)> associate, QWidget* parent = nullptr);
    frmOptions(QWidget* parent, std::function<void(bool remove)> associate);

    // A dialog that only answers: OK stores nothing and leaves the bars alone, for an
    // owner that stores and applies the answer itself (the main window's Options command).
    static std::unique_ptr<frmOptions> AnswerOnly(QWidget* parent);

    // Stores an accepted answer: the start-up flags, the extraction folder and, when the
    // association box was clicked, "Accosiate" with one call of associate(remove). The one
    // place the options are stored, whoever asked.
    static void StoreAnswer(const OptionsAnswer& answer,
                            const std::function<void(bool remove)>& associate);

    // The main window's toolbar and status bar state; by default read from a
    // QMainWindow parent.
    void SetBarStates(bool toolbarShown, bool statusBarShown);

    // What OK stored (Accepted false after Cancel).
    OptionsAnswer Answer() const { return answer_; }

    static constexpr int kChecks = 6;

signals:
    // Sent on OK; without a receiver the parent's toolbar and status bar follow.
    void ToolbarChosen(bool shown);
    void StatusBarChosen(bool shown);

private:
    void Build();
    void Load();
    void ArchiveFolderClicked();
    void Browse();
    void Ok();

    std::function<void(bool)> associate_;
    bool answerOnly_ = false;
    QCheckBox* chks_[kChecks];
    bool changed_[kChecks] = {};
    QLineEdit* dests_;
    QPushButton* cmdBrowse_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancel_;
    QString storedFolder_;
    OptionsAnswer answer_;
};

} // namespace manager
