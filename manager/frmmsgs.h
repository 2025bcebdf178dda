#pragma once
// The four-way question: "&Yes" 6, "Yes to &All" 1, "&No" 7, "No to All" 5; closed any
// other way it answers 2.
#include <QDialog>

namespace manager {

class frmmsgs : public QDialog {
    Q_OBJECT
public:
    // The message is shown as given (already expanded).
    frmmsgs(QWidget* parent, const QString& message);

    int Choice() const { return choice_; }

private:
    void Choose(int code);

    int choice_ = 2;
};

} // namespace manager
