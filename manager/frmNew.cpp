/*
 * Builds the "New Archive" dialog, which collects a file name and a password typed twice. Once
 * shown, it opens the file-save dialog on its own, and SaveAs puts the chosen name into the name
 * field. CheckCreate enables "&Create" only when there is a name and a non-empty password matching
 * its confirmation. Create stores the path, with an extension added by ArchiveFileName, and the
 * password in answer_. CreateArchiveFile is a separate static step that makes the file with an
 * engine instance of its own.
 */
#include "frmNew.h"

#include "AppSettings.h"
#include "HelpFile.h"
#include "LatchServ.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace manager {

frmNew::frmNew(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("New Archive"));
    setObjectName(QStringLiteral("frmNew"));

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));

    auto* lblName = new QLabel(QStringLiteral("Name:"), this);
    txtName_ = new QLineEdit(this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    lblName->setBuddy(txtName_);
    cmdSaveAs_ = new QPushButton(QStringLiteral("&Save as..."), this);
    cmdSaveAs_->setObjectName(QStringLiteral("cmdSaveAs"));
    cmdSaveAs_->setAutoDefault(false);

    auto* lblPass = new QLabel(QStringLiteral("&Password: (case sensitive)"), this);
    auto* lblConfirm = new QLabel(QStringLiteral("Confirm Password:"), this);
    // Both password fields rerun CheckCreate on every change, so editing either one can enable or
    // disable "&Create".
    for (int i = 0; i < 2; ++i) {
        txtPass_[i] = new QLineEdit(this);
        txtPass_[i]->setObjectName(QStringLiteral("txtPass%1").arg(i));
        txtPass_[i]->setEchoMode(QLineEdit::Password);
        connect(txtPass_[i], &QLineEdit::textChanged, this, &frmNew::CheckCreate);
    }
    lblPass->setBuddy(txtPass_[0]);
    lblConfirm->setBuddy(txtPass_[1]);
    // Clearing the name must disable "&Create" too.
    connect(txtName_, &QLineEdit::textChanged, this, &frmNew::CheckCreate);

    cmdCreate_ = new QPushButton(QStringLiteral("&Create"), this);
    cmdCreate_->setObjectName(QStringLiteral("cmdCreate"));
    cmdCreate_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(txtName_, 0, 1);
    grid->addWidget(cmdSaveAs_, 0, 2);
    grid->addWidget(lblPass, 1, 0);
    grid->addWidget(txtPass_[0], 1, 1, 1, 2);
    grid->addWidget(lblConfirm, 2, 0);
    grid->addWidget(txtPass_[1], 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCreate_);
    buttons->addWidget(cmdCancel_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(grid, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(buttons);
    // Wide enough for a usual path in full, such as one in the documents folder.
    txtName_->setMinimumWidth(txtName_->fontMetrics().horizontalAdvance(QStringLiteral(
                                  "/home/firstname.lastname/Documents/Archives/archive-name.tva")) +
                              16);

    connect(cmdSaveAs_, &QPushButton::clicked, this, &frmNew::SaveAs);
    connect(cmdCreate_, &QPushButton::clicked, this, &frmNew::Create);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    InstallHelpKey(this);
    // Run once at the end, so the dialog opens with "&Create" disabled while all fields are empty.
    CheckCreate();
}

void frmNew::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent can run again, for example after the dialog is hidden and reshown. The flag keeps
    // the save dialog from opening more than once.
    if (savedAsOnce_)
        return;
    savedAsOnce_ = true;
    // After the dialog has painted, straight into the file-save dialog.
    QTimer::singleShot(0, this, &frmNew::SaveAs);
}

void frmNew::SaveAs() {
    const QString chosen = Prompt().ShowSaveDialog(
        this, QStringLiteral("Save new archive as"),
        QStringLiteral("*.tva Tessellar Encrypted Archive|*.tva"), txtName_->text());
    // A cancelled save dialog leaves a typed name alone.
    if (!chosen.isEmpty())
        txtName_->setText(chosen);
    CheckCreate();
}

void frmNew::CheckCreate() {
    const bool ready = !txtName_->text().isEmpty() && !txtPass_[0]->text().isEmpty() &&
                       txtPass_[0]->text() == txtPass_[1]->text();
    cmdCreate_->setEnabled(ready);
}

void frmNew::Create() {
    // Enter can reach this slot through the default button, so the same readiness rule is checked
    // again before accepting.
    if (!cmdCreate_->isEnabled())
        return;
    answer_.Path = ArchiveFileName(txtName_->text());
    answer_.Password = txtPass_[0]->text();
    accept();
}

QString frmNew::ArchiveFileName(const QString& typed) {
    // Only the part after the last '/' is examined. lastIndexOf returns -1 when there is no '/',
    // so the whole string is used.
    const QString name = typed.mid(typed.lastIndexOf(u'/') + 1);
    // Examples: "/a/b/" has an empty name and stays as typed; "notes.zip" and ".cfg" already
    // contain a '.' that is not at the end, so they stay too; "notes" becomes "notes.tva" and
    // "notes." becomes "notes.tva".
    if (name.isEmpty() || (name.contains(u'.') && !name.endsWith(u'.')))
        return typed;
    return typed + (name.endsWith(u'.') ? QStringLiteral("tva") : QStringLiteral(".tva"));
}

bool frmNew::CreateArchiveFile(QWidget* owner, const QString& path, const QString& password) {
    // A local engine is used only to write the new file and is destroyed on return. Opening the
    // archive is done elsewhere.
    LatchServ engine;
    engine.SetArchive(path.toStdString());
    engine.SetPassword(password.toStdString());
    engine.SetChunkSize(1024);
    engine.SetComment("Tessellar Encrypted Archive Format 1.0");
    const std::int32_t result = engine.CreateArchive();
    if (result & latch::Failure) {
        Prompt().MsgBox(owner,
                        QStringLiteral("Error during archive creation, Archive maybe in use by "
                                       "another application or already opened. Access denied."),
                        MsgStyle::Exclamation, ProductTitle());
        return false;
    }
    return true;
}

} // namespace manager
