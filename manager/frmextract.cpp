/*
 * Builds the Extract dialog and reads back its answer. The constructor lays out the scope radio
 * buttons, the overwrite box and the destination row, then fills them from the caller and the
 * stored "Overwrite" option. Browse only fills the destination field. Extract checks the field,
 * creates the folder and fills the answer before accepting. However the dialog closes, done writes
 * the overwrite box back to the settings, so the choice is kept even after Cancel.
 */
#include "frmextract.h"

#include "AppSettings.h"
#include "HelpFile.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace manager {

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kOverwrite = QStringLiteral("Overwrite");
} // namespace

frmextract::frmextract(QWidget* parent, const QString& defaultFolder, bool rowsSelected)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmextract"));
    setWindowTitle(QStringLiteral("Extract"));

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(32, 32));

    opts_[0] = new QRadioButton(QStringLiteral("Entire &Archive"), this);
    opts_[1] = new QRadioButton(QStringLiteral("&Selected File(s)"), this);
    opts_[0]->setObjectName(QStringLiteral("opts0"));
    opts_[1]->setObjectName(QStringLiteral("opts1"));
    chkOverwrite_ = new QCheckBox(QStringLiteral("&Overwrite existing files"), this);
    chkOverwrite_->setObjectName(QStringLiteral("chkOverwrite"));
    txtdest_ = new QLineEdit(this);
    txtdest_->setObjectName(QStringLiteral("txtdest"));
    // The buttons are indexed 0 Browse, 1 Extract and 2 Cancel; the connects and layouts below
    // rely on that order. Only Extract is auto-default and default, so Enter extracts.
    static const char* const kCaptions[] = {"&Browse...", "&Extract", "&Cancel"};
    for (int i = 0; i < 3; ++i) {
        cmds_[i] = new QPushButton(QString::fromLatin1(kCaptions[i]), this);
        cmds_[i]->setObjectName(QStringLiteral("cmds%1").arg(i));
        cmds_[i]->setAutoDefault(i == 1);
    }
    cmds_[1]->setDefault(true);

    auto* choices = new QVBoxLayout;
    choices->addWidget(opts_[0]);
    choices->addWidget(opts_[1]);
    choices->addWidget(chkOverwrite_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(choices, 1);
    auto* destination = new QHBoxLayout;
    destination->addWidget(txtdest_, 1);
    destination->addWidget(cmds_[0]);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmds_[1]);
    buttons->addWidget(cmds_[2]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(destination);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // Only 0 and 1 mean anything; other stored values count as 0.
    chkOverwrite_->setChecked(
        SettingNumber(GetAppSetting(kOptions, kOverwrite, QStringLiteral("0"))) == 1);
    // With no rows selected the "Selected File(s)" choice is disabled and the whole archive is
    // preselected. Otherwise selected files are preselected, but the user can still switch to the
    // whole archive.
    if (rowsSelected) {
        opts_[1]->setChecked(true);
    } else {
        opts_[1]->setEnabled(false);
        opts_[0]->setChecked(true);
    }
    txtdest_->setText(defaultFolder);

    connect(cmds_[0], &QPushButton::clicked, this, &frmextract::Browse);
    connect(cmds_[1], &QPushButton::clicked, this, &frmextract::Extract);
    connect(cmds_[2], &QPushButton::clicked, this, &QDialog::reject);
    InstallHelpKey(this);
}

void frmextract::Browse() {
    const QString folder = Prompt().BrowsePath(
        this, QStringLiteral("Select a folder to extract to:"), txtdest_->text());
    // An empty result, as from a cancelled folder prompt, leaves the current text unchanged.
    if (!folder.isEmpty())
        txtdest_->setText(folder);
}

void frmextract::Extract() {
    const QString text = txtdest_->text().trimmed();
    // A relative or empty name would land wherever the program was started from.
    const bool made = !text.isEmpty() && QDir::isAbsolutePath(text) &&
                      IO().MkCascadeDir(text.toStdString()) && IO().DirExist(text.toStdString());
    // The check runs left to right, so nothing is created for an empty or relative name, and the
    // folder must both be made and then exist. On failure the dialog stays open with focus back in
    // the field.
    if (!made) {
        Prompt().MsgBox(this, QStringLiteral("Invalid folder name, use a valid name."),
                        MsgStyle::Exclamation, ProductTitle());
        txtdest_->setFocus();
        return;
    }
    answer_.Destination = QString::fromStdString(IO().Diriz(text.toStdString()));
    answer_.OverwriteAll = chkOverwrite_->isChecked();
    // ExtractAll follows the first radio button, so it is false only when "Selected File(s)" was
    // chosen.
    answer_.ExtractAll = opts_[0]->isChecked();
    accept();
}

// Extract, Cancel, Esc and the close box all pass through here, so "1" or "0" is saved before
// every close.
void frmextract::done(int result) {
    SaveAppSetting(kOptions, kOverwrite,
                   chkOverwrite_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    QDialog::done(result);
}

} // namespace manager
