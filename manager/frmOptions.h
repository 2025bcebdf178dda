#pragma once
// The program options: start-up, bars, the default extraction folder and the ".tva"
// association. OK stores them and applies them; Cancel stores nothing.
#include "UserPrompt.h"

#include <QDialog>
#include <functional>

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
