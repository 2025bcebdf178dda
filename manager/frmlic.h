#pragma once
// The licence agreement on the first start: the user types a name and accepts, or
// leaves.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace manager {

class frmlic : public QDialog {
    Q_OBJECT
public:
    explicit frmlic(QWidget* parent = nullptr);

    // The agreement text, through the message macros.
    static QString AgreementText();
    // The name typed when accepted; empty otherwise.
    QString AcceptedName() const { return acceptedName_; }

private:
    void Accept();

    QPlainTextEdit* text_;
    QLineEdit* txtName_;
    QPushButton* cmdAccept_;
    QPushButton* cmdExit_;
    QString acceptedName_;
};

} // namespace manager
