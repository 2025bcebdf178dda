// The file and help commands: new, open, close, properties, options, help, about.
#include "AppSettings.h"
#include "ArchiveAssociation.h"
#include "ContentsList.h"
#include "HelpFile.h"
#include "ShellOpen.h"
#include "UserPrompt.h"
#include "frmMain.h"
#include "frmOptions.h"
#include "frmsplash.h"
#include "mdlMain.h"

#include <QFileInfo>
#include <QLineEdit>

#ifndef KV_MAKER_SITE
#define KV_MAKER_SITE "https://www.orvane.example"
#endif

namespace manager {

namespace {
const QString kOptions = QStringLiteral("Options");

// Shows an exclamation box titled with the product title; every caller in this file ignores the
// returned answer.
int Warn(QWidget* owner, const QString& text) {
    return Prompt().MsgBox(owner, text, MsgStyle::Exclamation, ProductTitle());
}
} // namespace

QString frmMain::ArchiveName() const {
    return QString::fromStdString(lserv_.Archive());
}

// A path and a password are both required, and an empty one cancels without a message. A separate
// engine writes the new file with a chunk size of 1024 and a fixed comment, so lserv_ keeps its
// current archive until OpenArchiveFile replaces it.
void frmMain::cmdNew() {
    const NewArchiveAnswer answer = Prompt().AskNewArchive(this);
    if (answer.Path.isEmpty() || answer.Password.isEmpty())
        return;
    LatchServ creator;
    creator.SetArchive(answer.Path.toStdString());
    creator.SetPassword(answer.Password.toStdString());
    creator.SetChunkSize(1024);
    creator.SetComment("Tessellar Encrypted Archive Format 1.0");
    // The engine's results are bit flags, so the Failure bit is tested rather than compared.
    if (creator.CreateArchive() & latch::Failure) {
        Warn(this, QStringLiteral("Error during archive creation, Archive maybe in use by another "
                                  "application or already opened. Access denied."));
        return;
    }
    OpenArchiveFile(answer.Path, answer.Password);
}

void frmMain::cmdOpen() {
    const QStringList chosen =
        Prompt().ShowOpenDialog(this, QStringLiteral("Open Archive"),
                                QStringLiteral("*.tva Tessellar Encrypted Archive|*.tva"), false);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.first();
    // Only an existing file is opened, and with an empty password, so OpenArchiveFile asks for
    // one.
    if (IO().FileExist(path.toStdString()))
        OpenArchiveFile(path, {});
}

void frmMain::cmdClose() {
    CloseArchive();
    enabler(false);
}

// The archive name is cleared even when the close fails, so ArchiveName() is empty afterwards. The
// result is true only when the Success bit is set.
bool frmMain::CloseArchive() {
    const std::int32_t result = lserv_.CloseArchive();
    lserv_.SetArchive({});
    return (result & latch::Success) != 0;
}

bool frmMain::OpenArchiveFile(const QString& path, const QString& password) {
    // The archive already open only gets the focus. Names that differ only in case are
    // different files here, so the test is whether both name the same file.
    const QString open = QFileInfo(ArchiveName()).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, hence the empty check. For
    // example, a link /b/x.tva to the open /a/x.tva resolves to the same canonical path, so the
    // window is only activated and true is returned.
    if (!ArchiveName().isEmpty() &&
        (path == ArchiveName() ||
         (!open.isEmpty() && QFileInfo(path).canonicalFilePath() == open))) {
        activateWindow();
        return true;
    }
    UnloadSplash();

    // A short-lived engine only reads the format and the comment.
    QString answer = password;
    {
        // The probe lives only inside this block, so it is gone before lserv_ opens the same path.
        LatchServ probe;
        probe.SetArchive(path.toStdString());
        if (probe.GetFormat() & latch::Failure) {
            // Only the fixed pieces carry macros: a path like "/home/n..." stays as it is.
            Warn(this, QStringLiteral("'") + path +
                           ExpandMacros(QStringLiteral("'/nis not a Tessellar Encrypted Archive "
                                                       "(TVA 1.0) file format./n/nOr Archive "
                                                       "already opened.")));
            return false;
        }
        // A password is asked for only when none was passed. The answer is stored in
        // Flags().passwordAnswer even when empty, and an empty answer stops the open.
        if (answer.isEmpty()) {
            const QString comment = QString::fromStdString(probe.GetComment());
            // The password dialog's own caption.
            DialogCaption(QStringLiteral("Password - ") +
                          QString::fromStdString(IO().TextSmaller(path.toStdString(), 12, "/")));
            answer = Prompt().AskPassword(this, comment, path);
            DialogCaption({});
            Flags().passwordAnswer = answer;
            if (answer.isEmpty())
                return false;
        }
    }
    if (OpenCurArchive(path, answer)) {
        enabler(true);
        return true;
    }
    // A failed open is followed by a close and disabled archive commands, so the window never
    // keeps a half-opened archive.
    CloseArchive();
    enabler(false);
    return false;
}

bool frmMain::OpenCurArchive(const QString& path, const QString& password) {
    // Any previous archive is closed first. The caption and the path box then show the new path
    // even if the open fails.
    cmdClose();
    lserv_.SetPassword(password.toStdString());
    lserv_.SetArchive(path.toStdString());
    setWindowTitle(ProductTitle() + QStringLiteral(" [") +
                   QString::fromStdString(IO().TextSmaller(path.toStdString(), 30, "/")) +
                   QStringLiteral("]"));
    Text1_->setText(path);
    // Cleared so that only FatalError texts raised during this OpenArchive call decide the
    // message. A wrong password wins, then the engine's own text, then the generic format warning.
    engineFailure_.clear();
    const std::int32_t result = lserv_.OpenArchive();
    if (result & latch::Success) {
        ShowContents();
        return true;
    }
    if (result & latch::BadPassword)
        Warn(this, QStringLiteral("Password is incorrect, access denied."));
    else if (!engineFailure_.isEmpty())
        Warn(this, engineFailure_); // the engine knows why (held by another window)
    else
        Warn(this, QStringLiteral("Invalid file format, file is not a TVA 1.0."));
    return false;
}

void frmMain::RefreshArchive() {
    // With no open archive there is nothing to refresh and the list is left as it is.
    if (!lserv_.IsOpen())
        return;
    lserv_.RefreshArchive();
    ShowContents();
}

// The setting "/archive" (in any case) puts the folder next to the archive, and any other value is
// used as the parent. In both cases the archive's file name is appended.
QString frmMain::ResolveFolder() const {
    const QString base =
        GetAppSetting(kOptions, QStringLiteral("ExtractFolder"), QStringLiteral("/archive"));
    const QFileInfo archive(ArchiveName());
    QString folder;
    if (base.toLower() == QStringLiteral("/archive")) {
        folder = QString::fromStdString(IO().Diriz(archive.path().toStdString())) +
                 archive.fileName() + u'/';
    } else {
        folder = QString::fromStdString(IO().Diriz(base.toStdString())) + archive.fileName() + u'/';
    }
    // A final ".tva/" is cut off and the slash is put back, so an archive named box.tva gives a
    // folder ending in "box/". The size test keeps a bare ".tva/" unchanged.
    if (folder.size() > 5 && folder.right(5).toLower() == QStringLiteral(".tva/")) {
        folder.chop(5);
        folder += u'/';
    }
    return folder;
}

void frmMain::cmdProperties() {
    if (!lserv_.IsOpen())
        return;
    const auto files = lserv_.Files();
    // Files() can return nothing, and that reports a count of 0.
    const int count = files ? static_cast<int>(files->Count()) : 0;
    Prompt().MsgBox(this, ContentsList::PropertiesMessage(ArchiveName(), count),
                    MsgStyle::Information, QStringLiteral("Archive Properties"));
}

void frmMain::cmdExit() {
    // When only a command is running, nothing is cancelled: the shutdown flag alone is left for
    // that command's end to act on.
    if (Flags().busy || commandRunning_) {
        // The shutdown path: the running process cancels as soon as it may, and its end
        // unloads the window.
        Flags().shutdown = true;
        if (Flags().busy) {
            lserv_.SetRequestCancel(true);
            lserv_.SetCancelAllowed(true);
        }
        return;
    }
    close();
}

void frmMain::cmdOptions() {
    const OptionsAnswer answer = Prompt().AskOptions(this, ToolbarMark(), StatusBarMark());
    if (!answer.Accepted)
        return;
    SetBusyCursor(true, false);
    // The commands invert the marks, so set them to the opposite first.
    Action(QStringLiteral("mToolbar"))->setChecked(!answer.Toolbar);
    cmdToolbar();
    Action(QStringLiteral("mStatusBar"))->setChecked(!answer.StatusBar);
    cmdStatusBar();
    // associate_ is passed so the stored answer can write or remove the file association.
    frmOptions::StoreAnswer(answer, associate_);
    SetBusyCursor(false, false);
}

void frmMain::cmdContents() {
    OpenHelp(this);
}

void frmMain::cmdWebsite() {
    platform::ShellOpen::Open(std::string(KV_MAKER_SITE) + "/?page=homepage");
}

void frmMain::cmdCheckForUpdates() {
    platform::ShellOpen::Open(std::string(KV_MAKER_SITE) + "/?page=download&checkupdates=1030");
}

void frmMain::cmdAbout() {
    // A splash already on screen is left alone.
    if (Flags().splashShown)
        return;
    frmsplash* splash = LoadSplash();
    // Stopping the timer keeps the splash from closing by itself, so it stays until a key or a
    // click.
    splash->Timer().stop();
    // The status text is the About item's caption with "&" removed, cleared after the status
    // delay.
    SetStatusText(Action(QStringLiteral("mAbout"))->text(), true, false);
    // Modal without a nested loop: a key or a click starts its fade-out.
    splash->setWindowModality(Qt::ApplicationModal);
    splash->show();
    splash->activateWindow();
}

} // namespace manager
