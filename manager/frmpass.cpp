/*
 * Asks for an archive's password and shows the archive's comment, read-only, as a hint. The title
 * adds the path as shortened by TextSmaller with 12 and "/". The OK button and Enter in the
 * password field both run Ok. Ok turns down an empty password with a message, and otherwise stores
 * it and accepts. Cancel leaves the answer empty.
 */
#include "frmpass.h"

#include "AppSettings.h"
#include "HelpFile.h"
#include "UserPrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manager {

frmpass::frmpass(QWidget* parent, const QString& comment, const QString& path) : QDialog(parent) {
    setObjectName(QStringLiteral("frmpass"));
    setWindowTitle(QStringLiteral("Password - ") +
                   QString::fromStdString(IO().TextSmaller(path.toStdString(), 12, "/")));

    auto* lblPass = new QLabel(QStringLiteral("&To confirm, type the Archive Password:"), this);
    txts_ = new QLineEdit(this);
    txts_->setObjectName(QStringLiteral("txts"));
    txts_->setEchoMode(QLineEdit::Password);
    lblPass->setBuddy(txts_);
    auto* lblComment = new QLabel(QStringLiteral("Archive Comment:"), this);
    txtcmt_ = new QLineEdit(comment, this);
    txtcmt_->setObjectName(QStringLiteral("txtcmt"));
    txtcmt_->setReadOnly(true);
    lblComment->setBuddy(txtcmt_);

    cmdOk_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    // Cancel is not auto-default, so Enter never cancels.
    cmdCancel_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPass);
    layout->addWidget(txts_);
    layout->addWidget(lblComment);
    layout->addWidget(txtcmt_);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(cmdOk_, &QPushButton::clicked, this, &frmpass::Ok);
    // Enter in the password field goes straight to Ok, so the empty-password check applies here
    // just as for the button.
    connect(txts_, &QLineEdit::returnPressed, this, &frmpass::Ok);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    InstallHelpKey(this);
    txts_->setFocus();
}

void frmpass::Ok() {
    // The text is not trimmed, so a password made of spaces is taken as typed.
    if (txts_->text().isEmpty()) {
        Prompt().MsgBox(this, QStringLiteral("Type the Archive password."), MsgStyle::Information,
                        ProductTitle());
        txts_->setFocus();
        return;
    }
    answer_ = txts_->text();
    accept();
}

} // namespace manager
