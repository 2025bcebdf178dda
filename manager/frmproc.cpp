/*
 * A modeless progress window whose Cancel button only requests cancellation. RequestCancel asks
 * for confirmation once with a Yes/No prompt and then emits CancelRequested. After that, or while
 * shutting down, later requests emit again without asking. Esc and the close box go to the same
 * request, so the user cannot close the window directly. It goes away only when the owner closes
 * or hides it, and hiding it emits Unloaded.
 */
#include "frmproc.h"

#include "AppSettings.h"
#include "HelpFile.h"
#include "UserPrompt.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace manager {

frmproc::frmproc(QWidget* parent, bool cancelAllowed) : QDialog(parent) {
    setObjectName(QStringLiteral("frmproc"));
    setModal(false);
    picture_ = new QLabel(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("lblText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(320);
    prgrs_ = new QProgressBar(this);
    prgrs_->setObjectName(QStringLiteral("prgrs"));
    prgrs_->setRange(0, 100);
    prgrs_->setValue(0);
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setEnabled(cancelAllowed);

    auto* top = new QHBoxLayout;
    top->addWidget(picture_, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(text_);
    right->addWidget(prgrs_);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(cmdCancel_, &QPushButton::clicked, this, &frmproc::RequestCancel);
    InstallHelpKey(this);
}

void frmproc::SetProgress(int percent, const QString& text) {
    // Out-of-range values are clamped: 130 shows 100 and -5 shows 0.
    prgrs_->setValue(std::clamp(percent, 0, 100));
    text_->setText(text);
}

void frmproc::SetPicture(const QIcon& picture) {
    picture_->setPixmap(picture.pixmap(32, 32));
}

void frmproc::SetCancelAllowed(bool allowed) {
    if (cmdCancel_->isEnabled() != allowed)
        cmdCancel_->setEnabled(allowed);
}

int frmproc::Percent() const {
    return prgrs_->value();
}

QString frmproc::Text() const {
    return text_->text();
}

void frmproc::RequestCancel() {
    // Every press after the first still emits, so the owner can receive CancelRequested more than
    // once.
    if (cancelRequested_ || shuttingDown_) {
        cancelRequested_ = true;
        emit CancelRequested();
        return;
    }
    const int answer = Prompt().MsgBox(this,
                                       QStringLiteral("Are you sure you want to cancel ") +
                                           windowTitle().toLower() + QStringLiteral("?"),
                                       MsgStyle::YesNo | MsgStyle::Exclamation, ProductTitle());
    // "No" leaves the flag unset, so the next Cancel asks again.
    if (answer == MsgAnswer::Yes) {
        cancelRequested_ = true;
        emit CancelRequested();
    }
}

void frmproc::reject() {
    // Esc cancels the process, it does not close the window.
    if (cmdCancel_->isEnabled())
        RequestCancel();
}

void frmproc::closeEvent(QCloseEvent* event) {
    // The close box asks like Cancel; the main window closes the window when done.
    if (event->spontaneous()) {
        event->ignore();
        reject();
        return;
    }
    // Not QDialog's handler: that would reject, which here only asks to cancel.
    event->accept();
}

void frmproc::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Hides that come from the window system are spontaneous and do not count as the window going
    // away.
    if (!event->spontaneous())
        emit Unloaded();
}

} // namespace manager
