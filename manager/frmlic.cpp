/*
 * Shows the licence agreement and collects the name of the user who accepts it. The agreement is
 * read from two embedded resources, joined and passed through ExpandMacros. The accept button
 * stays disabled until the name field holds some non-blank text. Accept stores the trimmed name
 * before accepting, so AcceptedName stays empty after Exit.
 */
#include "frmlic.h"

#include "AppSettings.h"
#include "HelpFile.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Resources of a static library are registered by hand.
static void InitLicenceResources() {
    Q_INIT_RESOURCE(licence);
}

namespace manager {

namespace {
// A resource that cannot be opened gives an empty text, so a missing part drops out of the
// agreement instead of failing.
QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString frmlic::AgreementText() {
    // Registration has to come before the reads below, or the ":/licence" paths would not resolve.
    InitLicenceResources();
    return ExpandMacros(ReadResource(QStringLiteral(":/licence/1000.txt")) +
                        ReadResource(QStringLiteral(":/licence/1001.txt")));
}

frmlic::frmlic(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmlic"));
    setWindowTitle(QStringLiteral("End-User License Agreement"));
    text_ = new QPlainTextEdit(AgreementText(), this);
    text_->setObjectName(QStringLiteral("txtLicence"));
    text_->setReadOnly(true);
    auto* lblName = new QLabel(QStringLiteral("Your &name:"), this);
    txtName_ = new QLineEdit(this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    lblName->setBuddy(txtName_);
    cmdAccept_ = new QPushButton(QStringLiteral("&I Accept"), this);
    cmdAccept_->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept_->setEnabled(false);
    cmdAccept_->setDefault(true);
    cmdExit_ = new QPushButton(QStringLiteral("E&xit"), this);
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    cmdExit_->setAutoDefault(false);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblName);
    nameRow->addWidget(txtName_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAccept_);
    buttons->addWidget(cmdExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    resize(520, 420);

    // The enabled state follows every edit, so a name made only of spaces never enables accepting.
    connect(txtName_, &QLineEdit::textChanged, this,
            [this](const QString& name) { cmdAccept_->setEnabled(!name.trimmed().isEmpty()); });
    connect(cmdAccept_, &QPushButton::clicked, this, &frmlic::Accept);
    connect(cmdExit_, &QPushButton::clicked, this, &QDialog::reject);
    InstallHelpKey(this);
    txtName_->setFocus();
}

void frmlic::Accept() {
    // Checked again so that a blank name is never stored, whatever made the call.
    if (txtName_->text().trimmed().isEmpty())
        return;
    acceptedName_ = txtName_->text().trimmed();
    accept();
}

} // namespace manager
