/*
 * Builds the Options dialog and moves its values between the widgets, the "Options" settings group
 * and the main window's toolbar and status bar. Load fills six check boxes and the extract-folder
 * field from settings and from the parent window. Ok packs them into answer_. In answer-only mode,
 * Ok just accepts and leaves StoreAnswer to the caller. Otherwise it applies the bar choices and
 * saves through StoreAnswer. changed_ records which boxes the user clicked. Only the association
 * flag is reported from it, so the association callback runs only when that box was actually
 * toggled.
 */
#include "frmOptions.h"

#include "AppSettings.h"
#include "HelpFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaMethod>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace manager {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kArchiveFolder = QStringLiteral("/archive");

// Writes the "1" or "0" form that Load reads back with SettingNumber(...) == 1 or SettingBool.
QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Shows the wait cursor for the lifetime of the object. Copying is deleted so the override is
// restored exactly once.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Finds the first toolbar child of a QMainWindow. Any other window, or a null pointer, gives null.
QToolBar* ToolbarOf(QWidget* window) {
    auto* main = qobject_cast<QMainWindow*>(window);
    return main ? main->findChild<QToolBar*>() : nullptr;
}

QStatusBar* StatusBarOf(QWidget* window) {
    auto* main = qobject_cast<QMainWindow*>(window);
    return main ? main->findChild<QStatusBar*>() : nullptr;
}

} // namespace

frmOptions::frmOptions(std::function<void(bool remove)> associate, QWidget* parent)
    : QDialog(parent), associate_(std::move(associate)) {
    Build();
    Load();
}

// The same constructor with the arguments in the other order. It forwards, so both build and load
// in the same way.
frmOptions::frmOptions(QWidget* parent, std::function<void(bool remove)> associate)
    : frmOptions(std::move(associate), parent) {}

void frmOptions::Build() {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    static const char* const kCaptions[kChecks] = {
        "&Display Splash at startup", "D&isplay Open dialog at startup",
        "Display &Toolbar",           "Display &Status Bar",
        "use Archive Folder",         "&Associate Tessellar with 'tva' extension files"};
    for (int i = 0; i < kChecks; ++i) {
        chks_[i] = new QCheckBox(QString::fromLatin1(kCaptions[i]), this);
        chks_[i]->setObjectName(QStringLiteral("chks%1").arg(i));
        // Only user clicks mark a box as changed, because QCheckBox::clicked is not emitted by
        // setChecked. Box 4 also switches the folder field between the archive folder and a real
        // path.
        connect(chks_[i], &QCheckBox::clicked, this, [this, i] {
            changed_[i] = true;
            if (i == 4)
                ArchiveFolderClicked();
        });
    }
    auto* lblFolder = new QLabel(QStringLiteral("Default E&xtract folder:"), this);
    dests_ = new QLineEdit(this);
    dests_->setObjectName(QStringLiteral("dests0"));
    lblFolder->setBuddy(dests_);
    cmdBrowse_ = new QPushButton(QStringLiteral("..."), this);
    cmdBrowse_->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse_->setAutoDefault(false);
    cmdBrowse_->setFixedWidth(cmdBrowse_->fontMetrics().horizontalAdvance(QStringLiteral("....")) +
                              16);
    cmdBrowse_->setToolTip(QStringLiteral("Browse"));
    cmdOk_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setAutoDefault(false);

    auto* startup = new QGroupBox(QStringLiteral("Startup"), this);
    auto* startupLayout = new QVBoxLayout(startup);
    for (int i = 0; i < 4; ++i)
        startupLayout->addWidget(chks_[i]);
    auto* archive = new QGroupBox(QStringLiteral("Archive"), this);
    auto* archiveLayout = new QVBoxLayout(archive);
    archiveLayout->addWidget(chks_[4]);
    archiveLayout->addWidget(lblFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(dests_, 1);
    folderRow->addWidget(cmdBrowse_);
    archiveLayout->addLayout(folderRow);
    auto* fileType = new QGroupBox(QStringLiteral("File Type"), this);
    auto* fileTypeLayout = new QVBoxLayout(fileType);
    fileTypeLayout->addWidget(chks_[5]);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startup);
    layout->addWidget(archive);
    layout->addWidget(fileType);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    connect(cmdBrowse_, &QPushButton::clicked, this, &frmOptions::Browse);
    connect(cmdOk_, &QPushButton::clicked, this, &frmOptions::Ok);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    InstallHelpKey(this);
}

void frmOptions::Load() {
    BusyCursor busy;
    storedFolder_ = GetAppSetting(kOptions, QStringLiteral("ExtractFolder"), kArchiveFolder);
    dests_->setText(storedFolder_);
    // When the stored folder is the archive-folder marker, the box is ticked and the field is
    // locked to that marker.
    if (storedFolder_ == kArchiveFolder) {
        chks_[4]->setChecked(true);
        ArchiveFolderClicked();
    }
    chks_[0]->setChecked(SettingNumber(GetAppSetting(kOptions, QStringLiteral("DisplaySplash"),
                                                     QStringLiteral("1"))) == 1);
    chks_[1]->setChecked(SettingNumber(GetAppSetting(kOptions, QStringLiteral("DisplayOpenDialog"),
                                                     QStringLiteral("0"))) == 1);
    const QToolBar* toolbar = ToolbarOf(parentWidget());
    const QStatusBar* statusBar = StatusBarOf(parentWidget());
    // Without a main-window parent, or without a toolbar or status bar, these boxes default to
    // ticked.
    chks_[2]->setChecked(toolbar ? !toolbar->isHidden() : true);
    chks_[3]->setChecked(statusBar ? !statusBar->isHidden() : true);
    chks_[5]->setChecked(
        SettingBool(GetAppSetting(kOptions, QStringLiteral("Accosiate"), QStringLiteral("1"))));
    // Cleared last, so the programmatic changes above never count as user changes.
    for (bool& changed : changed_)
        changed = false;
}

void frmOptions::SetBarStates(bool toolbarShown, bool statusBarShown) {
    chks_[2]->setChecked(toolbarShown);
    chks_[3]->setChecked(statusBarShown);
    // Only the two bar boxes are set, and their changed flags are cleared so the new states count
    // as loaded values.
    changed_[2] = changed_[3] = false;
}

void frmOptions::ArchiveFolderClicked() {
    const bool useArchive = chks_[4]->isChecked();
    if (useArchive) {
        dests_->setText(kArchiveFolder);
    } else {
        // Unticking restores the stored folder. If the stored value was the marker itself, it
        // suggests the temp directory followed by "Extract".
        dests_->setText(storedFolder_ == kArchiveFolder
                            ? QString::fromStdString(IO().GetTempDir()) + QStringLiteral("Extract")
                            : storedFolder_);
    }
    // Disabled boxes are greyed by the style.
    dests_->setEnabled(!useArchive);
    cmdBrowse_->setEnabled(!useArchive);
}

void frmOptions::Browse() {
    const QString folder =
        Prompt().BrowsePath(this, QStringLiteral("Select a Directory"), dests_->text());
    if (folder.isEmpty())
        return;
    // Picking a real folder while the archive-folder box is ticked unticks it first. Otherwise
    // ArchiveFolderClicked would keep the field locked to the marker.
    if (chks_[4]->isChecked()) {
        chks_[4]->setChecked(false);
        changed_[4] = true;
        ArchiveFolderClicked();
    }
    dests_->setText(folder);
}

// Builds the dialog without an association callback. Ok then only accepts, and the caller reads
// answer_ and may store it itself.
std::unique_ptr<frmOptions> frmOptions::AnswerOnly(QWidget* parent) {
    auto dialog = std::make_unique<frmOptions>(nullptr, parent);
    dialog->answerOnly_ = true;
    return dialog;
}

void frmOptions::StoreAnswer(const OptionsAnswer& answer,
                             const std::function<void(bool remove)>& associate) {
    // A rejected answer writes nothing.
    if (!answer.Accepted)
        return;
    SaveAppSetting(kOptions, QStringLiteral("DisplaySplash"), Flag(answer.DisplaySplash));
    SaveAppSetting(kOptions, QStringLiteral("DisplayOpenDialog"), Flag(answer.DisplayOpenDialog));
    if (answer.AssociateChanged) {
        SaveAppSetting(kOptions, QStringLiteral("Accosiate"), Flag(answer.Associate));
        // The callback's argument is "remove", so unticking the box asks for the association to be
        // removed.
        if (associate)
            associate(!answer.Associate);
    }
    // A blank or whitespace-only folder is saved as the archive-folder marker instead.
    SaveAppSetting(kOptions, QStringLiteral("ExtractFolder"),
                   answer.ExtractFolder.trimmed().isEmpty() ? kArchiveFolder
                                                            : answer.ExtractFolder);
}

void frmOptions::Ok() {
    BusyCursor busy;
    answer_.Accepted = true;
    answer_.DisplaySplash = chks_[0]->isChecked();
    answer_.DisplayOpenDialog = chks_[1]->isChecked();
    answer_.Toolbar = chks_[2]->isChecked();
    answer_.StatusBar = chks_[3]->isChecked();
    answer_.Associate = chks_[5]->isChecked();
    answer_.AssociateChanged = changed_[5];
    // Cleared so a second Ok on the same dialog does not report the association as changed again.
    changed_[5] = false;
    answer_.ExtractFolder = dests_->text().trimmed().isEmpty() ? kArchiveFolder : dests_->text();
    if (answerOnly_) {
        accept();
        return;
    }

    // A connected handler takes over the bar choices. Without one, the parent window's bars are
    // shown or hidden directly.
    if (isSignalConnected(QMetaMethod::fromSignal(&frmOptions::ToolbarChosen)))
        emit ToolbarChosen(answer_.Toolbar);
    else if (QToolBar* toolbar = ToolbarOf(parentWidget()))
        toolbar->setVisible(answer_.Toolbar);
    if (isSignalConnected(QMetaMethod::fromSignal(&frmOptions::StatusBarChosen)))
        emit StatusBarChosen(answer_.StatusBar);
    else if (QStatusBar* statusBar = StatusBarOf(parentWidget()))
        statusBar->setVisible(answer_.StatusBar);
    // The bar choices are applied above but are not passed to the settings store here.
    StoreAnswer(answer_, associate_);
    accept();
}

} // namespace manager
