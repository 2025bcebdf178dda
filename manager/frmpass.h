#pragma once
// The password of an archive being opened, with the archive's comment for a hint.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace manager {

class frmpass : public QDialog {
    Q_OBJECT
public:
    frmpass(QWidget* parent, const QString& comment, const QString& path);

    // The password typed, or an empty text when cancelled; never empty after OK.
    QString Answer() const { return answer_; }

private:
    void Ok();

    QLineEdit* txts_;
    QLineEdit* txtcmt_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancel_;
    QString answer_;
};

} // namespace manager
