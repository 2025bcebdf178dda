#pragma once
// "Extract": what to extract, whether to overwrite, and where to. The destination
// folder is created before the dialog closes.
#include "UserPrompt.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace manager {

class frmextract : public QDialog {
    Q_OBJECT
public:
    frmextract(QWidget* parent, const QString& defaultFolder, bool rowsSelected);

    // Destination empty when cancelled; otherwise a made folder ending in "/".
    ExtractAnswer Answer() const { return answer_; }

    void done(int result) override;

private:
    void Browse();
    void Extract();

    QRadioButton* opts_[2];
    QCheckBox* chkOverwrite_;
    QLineEdit* txtdest_;
    QPushButton* cmds_[3];
    ExtractAnswer answer_;
};

} // namespace manager
