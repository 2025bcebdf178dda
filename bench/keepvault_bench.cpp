// Bench driver: runs keepvault's main window offscreen, as its tests build it, with a
// prompt that answers without asking anyone, and prints the seconds of the measured part.
//
//   keepvault_bench --password-file FILE add SOURCE ARCHIVE    Add Files of SOURCE
//   keepvault_bench --password-file FILE extract ARCHIVE FOLDER  Extract, entire archive
//   keepvault_bench --password-file FILE list ARCHIVE          open, then sort by each column
//
// ARCHIVE must exist for extract and list; for add it is made when missing. The window's
// settings live in a scratch HOME/XDG/TMPDIR of its own, removed at the end. Exit status 0
// when the command did its work without any message box.
#include "AppSettings.h"
#include "ContentsList.h"
#include "LatchServ.h"
#include "ScratchHome.h"
#include "UserPrompt.h"
#include "frmMain.h"
#include "mdlMain.h"

#include <QAction>
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Answers every question with what the bench was given; a message box counts as failure.
class BenchPrompt : public manager::UserPrompt {
public:
    QString password;
    QStringList files;
    QString destination;
    int messages = 0;

    int MsgBox(QWidget*, const QString& text, int, const QString&) override {
        ++messages;
        std::fprintf(stderr, "keepvault_bench: message: %s\n", text.toLocal8Bit().constData());
        return manager::MsgAnswer::Ok;
    }
    QString AskPassword(QWidget*, const QString&, const QString&) override { return password; }
    manager::ExtractAnswer AskExtractOptions(QWidget*, const QString&, bool) override {
        return {destination, true, true};
    }
    int ShowChoiceDialog(QWidget*, const QString&) override { return 1; } // yes to all
    manager::NewArchiveAnswer AskNewArchive(QWidget*) override { return {}; }
    QStringList ShowOpenDialog(QWidget*, const QString&, const QString&, bool) override {
        return files;
    }
    QString ShowSaveDialog(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString BrowsePath(QWidget*, const QString&, const QString&) override { return destination; }
};

class Scratch : public platform::ScratchHome {
public:
    Scratch() : platform::ScratchHome("keepvault-bench") {}
};

int Usage() {
    std::fprintf(stderr, "usage: keepvault_bench --password-file FILE add SOURCE ARCHIVE\n"
                         "       keepvault_bench --password-file FILE extract ARCHIVE FOLDER\n"
                         "       keepvault_bench --password-file FILE list ARCHIVE\n");
    return 2;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 4 || args[0] != "--password-file")
        return Usage();
    std::string password;
    {
        std::ifstream in(args[1]);
        std::getline(in, password);
    }
    // The window works with full paths, as its dialogs give them.
    for (std::size_t i = 3; i < args.size(); ++i)
        args[i] = fs::absolute(args[i]).lexically_normal().string();
    const std::string mode = args[2];
    const std::size_t needed = mode == "list" ? 4 : 5;
    if ((mode != "add" && mode != "extract" && mode != "list") || args.size() != needed)
        return Usage();

    Scratch scratch;
    if (!scratch.Ok()) {
        std::fprintf(stderr, "keepvault_bench: no scratch folder\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    manager::ResetFlags();
    manager::SaveAppSetting(QStringLiteral("Options"), QStringLiteral("DisplaySplash"),
                            QStringLiteral("0"));
    manager::SaveAppSetting(QStringLiteral("Options"), QStringLiteral("Accosiate"),
                            QStringLiteral("1"));
    BenchPrompt prompt;
    prompt.password = QString::fromStdString(password);
    manager::SetPrompt(&prompt);

    const QString archive = QString::fromStdString(mode == "add" ? args[4] : args[3]);
    if (mode == "add" && !fs::exists(archive.toStdString())) {
        LatchServ creator;
        creator.SetArchive(archive.toStdString());
        creator.SetPassword(password);
        creator.SetChunkSize(1024);
        if (creator.CreateArchive() & latch::Failure) {
            std::fprintf(stderr, "keepvault_bench: cannot create %s\n", args[4].c_str());
            return 1;
        }
    }

    double elapsed = 0;
    bool done = false;
    {
        auto window = std::make_unique<manager::frmMain>();
        manager::SetMainWindow(window.get());
        window->LoadForm({});
        QCoreApplication::processEvents();

        // Measured: opening the archive (tva opens it for its command too) and the command.
        const auto start = std::chrono::steady_clock::now();
        done = window->OpenArchiveFile(archive, prompt.password);
        if (done && mode == "list") {
            // Opening lists the archive; then every column is sorted once, and the window
            // lays out and paints after each step, as a person would see it.
            QCoreApplication::processEvents();
            for (int column = 0; column < 6; ++column) {
                window->sort_by(column);
                QCoreApplication::processEvents();
            }
        } else if (done && mode == "add") {
            prompt.files = {QString::fromStdString(args[3])};
            window->Action(QStringLiteral("mAddFiles"))->trigger();
        } else if (done) {
            prompt.destination = QString::fromStdString(args[4]);
            window->Action(QStringLiteral("mExtract"))->trigger();
        }
        QCoreApplication::processEvents();
        elapsed = Seconds(start);
        if (done && mode != "list")
            done = window->List()->RowCount() > 0;
        window->close();
        QCoreApplication::processEvents();
        manager::SetMainWindow(nullptr);
    }
    manager::SetPrompt(nullptr);
    if (!done || prompt.messages > 0) {
        std::fprintf(stderr, "keepvault_bench: %s failed\n", mode.c_str());
        return 1;
    }
    std::printf("%.6f\n", elapsed);
    return 0;
}
