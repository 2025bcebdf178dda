/*
 * Implements the installer's UI interfaces with Qt. Ask maps the prompt enums onto a QMessageBox
 * and maps its result back. The status, progress, run-end and page calls are forwarded to the
 * wizard window. wizard_ is a QPointer set by SetWizard, so before that call or after the window
 * is deleted the forwarding calls do nothing, and dialogs fall back to the active window as owner.
 */
#include "installer/wizard/WizardUi.h"

#include "installer/wizard/ShowPrep.h"
#include "installer/wizard/frmex.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace installer::wizard {

using installer::PromptAnswer;
using installer::PromptButtons;
using installer::PromptIcon;

namespace {

// An unknown answer gives NoButton, which leaves the box without a chosen default.
QMessageBox::StandardButton Standard(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon Icon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::None:
        return QMessageBox::NoIcon;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// An unknown set falls back to a lone Ok button.
QMessageBox::StandardButtons Buttons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// The message box's close box gives Cancel where there is one, else the last button.
PromptAnswer Escape(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    }
    return PromptAnswer::Cancel;
}

} // namespace

// Splits on '|' and pairs the parts: "Logs|*.log|All|*.*" gives "Logs (*.log);;All (*.*)". An odd
// last part is dropped.
QString WizardUi::QtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype at = 0; at + 1 < parts.size(); at += 2)
        entries << parts[at] + QStringLiteral(" (") + parts[at + 1] + QStringLiteral(")");
    return entries.join(QStringLiteral(";;"));
}

PromptAnswer WizardUi::Ask(const std::string& text, PromptButtons buttons, PromptIcon icon,
                           PromptAnswer defaultButton, const std::string& caption) {
    QString body = QString::fromStdString(text);
    // Texts may carry Windows line ends; the box gets plain newlines.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The wizard owns the box while it exists; otherwise the active window does, and that can be
    // null.
    QWidget* owner = wizard_ ? static_cast<QWidget*>(wizard_.data()) : QApplication::activeWindow();
    QMessageBox box(Icon(icon), QString::fromStdString(caption), body, Buttons(buttons), owner);
    box.setDefaultButton(Standard(defaultButton));
    // exec returns the clicked standard button; any other result is mapped by Escape.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return Escape(buttons);
    }
}

void WizardUi::SetStatus(const std::string& text, const std::string& title) {
    if (wizard_)
        wizard_->set_status(text, title);
}

void WizardUi::SetProgress(int percent) {
    if (wizard_)
        wizard_->set_progress(percent);
}

// wizard_ becomes the owner; it is null before SetWizard.
void WizardUi::ShowPrep(const std::string& text, bool show, int counter, bool ownerEnabled) {
    wizard::ShowPrep(wizard_, text, show, counter, ownerEnabled);
}

// Runs the pending events once and returns, so long work in progress can keep the windows
// responsive.
void WizardUi::ProcessEvents() {
    QCoreApplication::processEvents();
}

void WizardUi::RunEnded() {
    if (wizard_)
        wizard_->RunEnded();
}

void WizardUi::PrepareUnvisitedPages() {
    if (wizard_)
        wizard_->PrepareUnvisitedPages();
}

// The flags are not read. wizard_ may be null, leaving the dialog without an owner.
std::string WizardUi::AskOpenFile(const std::string& filter, std::uint32_t) {
    // The flags ask for an existing file in an existing folder, which is what Qt's open
    // dialog gives anyway.
    return QFileDialog::getOpenFileName(wizard_, QString(), QString(), QtFilter(filter))
        .toStdString();
}

} // namespace installer::wizard
