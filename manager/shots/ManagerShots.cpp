// keepvault-shots: renders the main window with an archive open and every dialog to PNG
// files for the documentation. Usage: keepvault-shots OUT-FOLDER
// Everything happens in a scratch home of its own. The questions of a real session
// (password, extract, overwrite) are answered by the prompt below, which photographs
// the program's own dialog before it answers; nothing waits on a timer.
#include "AppSettings.h"
#include "ArchivePaths.h"
#include "ContentsList.h"
#include "LatchServ.h"
#include "ScratchHome.h"
#include "ToolbarIcons.h"
#include "UserPrompt.h"
#include "frmMain.h"
#include "frmNew.h"
#include "frmOptions.h"
#include "frmextract.h"
#include "frmlic.h"
#include "frmmsgs.h"
#include "frmpass.h"
#include "frmproc.h"
#include "frmsplash.h"
#include "mdlMain.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample archive is created with this password, and the prompt types it into the password
// dialog and returns it, so the archive opens without a user.
const char* const kPassword = "garden";

class Scratch : public platform::ScratchHome {
public:
    // TVA_PASSWORD is removed from the environment before any window exists, so a value inherited
    // from the caller's shell plays no part in this run.
    Scratch() : platform::ScratchHome("keepvault-shots") { unsetenv("TVA_PASSWORD"); }
};

// Writes every shot into one folder and counts each failure; main turns a non-zero count into exit
// status 1.
class Shooter {
public:
    explicit Shooter(std::string folder) : folder_(std::move(folder)) {}

    // A null widget or a failed write is reported on stderr and counted; each written file's path
    // goes to stdout, one per line.
    void Save(QWidget* widget, const std::string& name) {
        if (widget == nullptr) {
            Missing("no window for " + name);
            return;
        }
        // Runs pending layout requests first, so the grab shows settled geometry rather than the
        // size before the layouts ran.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const std::string file = folder_ + "/" + name;
        // grab renders into a pixmap without the screen, which is why the offscreen platform
        // chosen in main is enough.
        if (!widget->grab().save(QString::fromStdString(file), "PNG")) {
            Missing("cannot write " + file);
            return;
        }
        std::cout << file << "\n";
    }
    // A dialog as it opens: shown, settled, photographed, closed.
    void SaveDialog(QWidget* dialog, const std::string& name) {
        dialog->show();
        // Lets the dialog lay itself out and paint before it is photographed; hiding it afterwards
        // keeps it out of later shots.
        QCoreApplication::processEvents();
        Save(dialog, name);
        dialog->hide();
    }
    void Missing(const std::string& what) {
        std::cerr << "keepvault-shots: " << what << "\n";
        ++failures_;
    }
    int Failures() const { return failures_; }

private:
    std::string folder_;
    int failures_ = 0;
};

// Answers a real session's questions, photographing the program's own dialogs first.
class ShotPrompt : public manager::UserPrompt {
public:
    // Installed through SetPrompt, so every question the session asks comes here; extractTo_ is
    // the target of every extraction answer.
    ShotPrompt(Shooter& shots, QString extractTo)
        : shots_(shots), extractTo_(std::move(extractTo)) {}

    // Shoot sets both flags before the second extraction. photographChoice is cleared on first
    // use, so only one overwrite question is photographed, and Shoot reads it afterwards to learn
    // whether the question came at all.
    bool photographExtract = false;
    bool photographChoice = false;

    // Logged and answered without a dialog: the low three bits of the style select the buttons, so
    // YesNo combined with any icon bits still gets Yes, and everything else gets Ok.
    int MsgBox(QWidget*, const QString& text, int style, const QString&) override {
        std::cerr << "keepvault-shots: asked \"" << text.toStdString() << "\"\n";
        return (style & 7) == manager::MsgStyle::YesNo ? manager::MsgAnswer::Yes
                                                       : manager::MsgAnswer::Ok;
    }
    // The program's own password dialog is built and every masked line edit is filled, so the shot
    // shows a typed password; the dialog is photographed and never run, and the password is
    // returned directly.
    QString AskPassword(QWidget* owner, const QString& comment, const QString& path) override {
        manager::frmpass dialog(owner, comment, path);
        for (QLineEdit* box : dialog.findChildren<QLineEdit*>()) {
            if (box->echoMode() != QLineEdit::Normal)
                box->setText(QString::fromLatin1(kPassword));
        }
        shots_.SaveDialog(&dialog, "keepvault-password.png");
        return QString::fromLatin1(kPassword);
    }
    manager::ExtractAnswer AskExtractOptions(QWidget* owner, const QString& defaultFolder,
                                             bool rowsSelected) override {
        if (photographExtract) {
            manager::frmextract dialog(owner, defaultFolder, rowsSelected);
            shots_.SaveDialog(&dialog, "keepvault-extract.png");
        }
        // The third member is the opposite of photographExtract: set for the first extraction and
        // clear for the photographed second one.
        return {extractTo_, false, !photographExtract};
    }
    int ShowChoiceDialog(QWidget* owner, const QString& message) override {
        if (photographChoice) {
            photographChoice = false;
            manager::frmmsgs dialog(owner, message);
            shots_.SaveDialog(&dialog, "keepvault-overwrite.png");
        }
        // The same answer is returned whether or not a photograph was taken, so both overwrite
        // questions are settled alike.
        return 5; // No to All
    }
    // The remaining questions get empty answers, except the save dialog, which returns whatever
    // Shoot put in saveAs.
    manager::NewArchiveAnswer AskNewArchive(QWidget*) override { return {}; }
    QStringList ShowOpenDialog(QWidget*, const QString&, const QString&, bool) override {
        return {};
    }
    QString ShowSaveDialog(QWidget*, const QString&, const QString&, const QString&) override {
        return saveAs;
    }
    QString BrowsePath(QWidget*, const QString&, const QString&) override { return {}; }

    QString saveAs;

private:
    Shooter& shots_;
    QString extractTo_;
};

// An archive of a club's folder: a few folders, files of several types, a comment.
std::string MakeArchive(const Scratch& scratch) {
    // Files are written under this folder, and each archive path is derived from a file's place
    // beneath it.
    const std::string base = scratch.Path("Garden club");
    // The contents are repeated filler of differing lengths, so the list shows a spread of sizes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"minutes-march.txt", std::string(2400, 'm')},
        {"docs/planting-guide.pdf", "%PDF-1.4\n" + std::string(48000, 'p')},
        {"docs/members.csv", "name,plot\n" + std::string(1800, 'c')},
        {"docs/newsletter.html", "<html>" + std::string(9600, 'h') + "</html>"},
        {"photos/roses.jpg", std::string(182000, 'j')},
        {"photos/greenhouse.png", std::string(96000, 'g')},
        {"photos/tulips.jpg", std::string(154000, 't')},
        {"tools/watering.sh", "#!/bin/sh\n" + std::string(700, 's')},
        {"tools/rota.xlsx", std::string(21000, 'x')},
        {"music/spring-fair.mp3", std::string(310000, 'a')},
    };
    const std::string archive = scratch.Path("garden-club.tva");
    // The archive is created and then opened before any file is added; the return codes are flag
    // sets tested against latch::Success.
    LatchServ engine;
    engine.SetArchive(archive);
    engine.SetPassword(kPassword);
    engine.SetComment("Garden club papers, spring season");
    // Any failed step returns an empty string, which Shoot reports as a missing sample archive.
    if (!(engine.CreateArchive() & latch::Success) || !(engine.OpenArchive() & latch::Success))
        return {};
    for (const auto& [relative, bytes] : files) {
        const std::string file = scratch.Write("Garden club/" + relative, bytes);
        if (!(engine.AddFile(file, ArchivePaths::ArchivePathOf(file, base), false) &
              latch::Success))
            return {};
    }
    // Closed here so that the main window opens it from disk, as it would any user's file.
    engine.CloseArchive();
    return archive;
}

// The order matters: the main window and the dialogs that need it as owner come first, inside a
// block; the licence and splash are shot after that window is gone.
void Shoot(Shooter& shots, const Scratch& scratch) {
    const std::string archive = MakeArchive(scratch);
    if (archive.empty()) {
        shots.Missing("the sample archive could not be made");
        return;
    }
    ShotPrompt prompt(shots, QString::fromStdString(scratch.Path("extracted/")));
    // The prompt is a local, so it is installed before any window can ask and is uninstalled at
    // the end, before it goes out of scope.
    manager::SetPrompt(&prompt);
    manager::ResetFlags();
    // Past the first start: no licence, association or splash in the way.
    manager::SaveAppSetting("Options", "DisplaySplash", "0");
    manager::SaveAppSetting("Options", "Accosiate", "1");

    {
        // The block bounds the main window's life, and SetMainWindow(nullptr) runs before the
        // window is destroyed, so MainWindow() never returns a destroyed window.
        manager::frmMain window;
        manager::SetMainWindow(&window);
        window.LoadForm({});
        // A fixed size keeps the shots the same from run to run.
        window.resize(860, 440);
        QCoreApplication::processEvents();
        // No password is passed here; the prompt's AskPassword supplies it when the archive asks.
        if (!window.OpenArchiveFile(QString::fromStdString(archive), {}))
            shots.Missing("the archive did not open");
        QCoreApplication::processEvents();

        // Everything out once, so that the second extraction meets existing files.
        window.Action("mExtract")->trigger();
        QCoreApplication::processEvents();

        manager::ContentsList* list = window.List();
        // Rows 1, 2 and 4 are each selected only when the model has that row, so a shorter list
        // still gives a shot.
        for (int row : {1, 2, 4}) {
            if (row < list->model()->rowCount())
                list->selectionModel()->select(list->model()->index(row, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
        }
        // Wide enough for whole names and types; the widths are the reader's to change.
        list->resizeColumnsToContents();
        // The status bar shows the summary of the current selection, as the main shot should.
        window.SetStatusText(list->MouseSummary(), false, true);
        QCoreApplication::processEvents();
        shots.Save(&window, "keepvault-main.png");

        prompt.photographExtract = true;
        prompt.photographChoice = true;
        window.Action("mExtract")->trigger();
        QCoreApplication::processEvents();
        // A flag still set means ShowChoiceDialog was never called during the second extraction.
        if (prompt.photographChoice)
            shots.Missing("the second extraction asked no overwrite question");

        // The progress dialog is filled directly rather than through a real process, so the shot
        // always shows 45 percent and one fixed file name.
        manager::frmproc progress(&window, true);
        progress.setWindowTitle(QStringLiteral("Extraction Process"));
        progress.SetPicture(manager::ToolbarIcon(6));
        progress.SetProgress(45, QStringLiteral("Garden club/photos/roses.jpg"));
        shots.SaveDialog(&progress, "keepvault-progress.png");

        // Set before frmNew is made, because showing it runs its save dialog, which this prompt
        // answers with saveAs.
        prompt.saveAs = QString::fromStdString(scratch.Path("spring-fair.tva"));
        manager::frmNew created(&window);
        created.show();
        QCoreApplication::processEvents(); // its save dialog, answered above
        shots.SaveDialog(&created, "keepvault-new.png");

        // The callback does nothing, so changes in the options dialog have no effect on this run.
        manager::frmOptions options(&window, [](bool) {});
        options.SetBarStates(true, true);
        shots.SaveDialog(&options, "keepvault-options.png");

        window.CloseArchive();
        QCoreApplication::processEvents();
        manager::SetMainWindow(nullptr);
    }

    manager::frmlic licence;
    for (QLineEdit* box : licence.findChildren<QLineEdit*>())
        box->setText(QStringLiteral("Jane Doe"));
    // The licence dialog's line edits are filled first, so the shot does not show empty fields.
    shots.SaveDialog(&licence, "keepvault-licence.png");

    if (manager::frmsplash* splash = manager::LoadSplash()) {
        // The splash timer is stopped so that it cannot fire while the splash is being
        // photographed.
        splash->Timer().stop();
        shots.SaveDialog(splash, "keepvault-splash.png");
    }
    // UnloadSplash runs even when LoadSplash returned null; flags and prompt are then reset for a
    // clean exit.
    manager::UnloadSplash();
    manager::ResetFlags();
    manager::SetPrompt(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output folder; anything else exits with 2, while failures during
    // the run exit with 1.
    if (argc != 2) {
        std::cerr << "usage: keepvault-shots OUT-FOLDER\n";
        return 2;
    }
    // Made absolute before anything else runs, so later changes of the working folder cannot move
    // the output.
    const std::string out = fs::absolute(argv[1]).string();
    Scratch scratch;
    if (!scratch.Ok()) {
        std::cerr << "keepvault-shots: cannot make a scratch folder\n";
        return 1;
    }
    // Never the desktop: without a platform named, the offscreen one.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::error_code error;
    // Errors are ignored here: a folder that cannot be made shows up as failed writes, which Save
    // reports and counts.
    fs::create_directories(out, error);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessellar"));
    Shooter shots(out);
    Shoot(shots, scratch);
    return shots.Failures() == 0 ? 0 : 1;
}
