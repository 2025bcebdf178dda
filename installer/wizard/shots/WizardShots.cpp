// Hoist1-shots: renders the installer's windows to PNG files for the documentation.
// Usage: Hoist1-shots OUT-FOLDER [SAMPLE-FOLDER]
// It installs the Notekeeper sample (made by scripts/make-examples.sh unless a folder
// made by it is given) into a scratch home of its own, page by page as a person would,
// then starts the uninstall wizard with its repair option. Every question is answered
// by the scripted interface below; nothing waits on a timer.
#include "installer/startup/StartupSwitches.h"
#include "installer/wizard/ShowPrep.h"
#include "installer/wizard/WizardMain.h"
#include "installer/wizard/WizardPrompts.h"
#include "installer/wizard/WizardUi.h"
#include "installer/wizard/frmbg.h"
#include "installer/wizard/frmex.h"
#include "installer/wizard/frmexPages.h"
#include "installer/wizard/frmprep.h"
#include "platform/ScratchHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#ifndef KV_SOURCE_DIR
#define KV_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using installer::PromptAnswer;

class Scratch : public platform::ScratchHome {
public:
    Scratch() : platform::ScratchHome("hoist1-shots") {}
};

// Answers from a queue, else the default button; the Process page can be photographed
// from inside the run when the bar passes a mark.
class ScriptedWizardUi : public installer::wizard::WizardUi {
public:
    std::deque<PromptAnswer> answers;
    std::function<void(int)> onProgress;

    PromptAnswer Ask(const std::string& text, installer::PromptButtons, installer::PromptIcon,
                     PromptAnswer defaultButton, const std::string&) override {
        std::cerr << "Hoist1-shots: asked \"" << text << "\"\n";
        if (answers.empty())
            return defaultButton;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::string AskOpenFile(const std::string&, std::uint32_t) override { return {}; }
    void SetProgress(int percent) override {
        WizardUi::SetProgress(percent);
        if (onProgress)
            onProgress(percent);
    }
};

class NoPrompts : public installer::wizard::WizardPrompts {
public:
    std::string AskFolder(const std::string&) override { return {}; }
    std::string AskSaveFile(const std::string&) override { return {}; }
    void OpenUrl(const std::string&) override {}
};

class Shooter {
public:
    explicit Shooter(std::string folder) : folder_(std::move(folder)) {}

    void Save(QWidget* widget, const std::string& name) {
        if (widget == nullptr) {
            std::cerr << "Hoist1-shots: no window for " << name << "\n";
            ++failures_;
            return;
        }
        // Texts set since the last event loop turn have their layout settled first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const std::string file = folder_ + "/" + name;
        if (!widget->grab().save(QString::fromStdString(file), "PNG")) {
            std::cerr << "Hoist1-shots: cannot write " << file << "\n";
            ++failures_;
            return;
        }
        std::cout << file << "\n";
    }
    void Missing(const std::string& what) {
        std::cerr << "Hoist1-shots: " << what << "\n";
        ++failures_;
    }
    int Failures() const { return failures_; }

private:
    std::string folder_;
    int failures_ = 0;
};

// The preparation window waits in its own loop: photograph it half-way through its
// countdown, then run the countdown out.
void DriveCountdown(Shooter* shooter) {
    QMetaObject::invokeMethod(
        qApp,
        [shooter] {
            int ticks = 0;
            while (installer::wizard::frmprep* prep = installer::wizard::CurrentPrep()) {
                if (shooter != nullptr && ticks == 4)
                    shooter->Save(prep, "wizard-prep.png");
                prep->dly_Timer();
                ++ticks;
            }
        },
        Qt::QueuedConnection);
}

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::string UninstallFile(const std::string& appDir) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(appDir, error)) {
        if (entry.path().extension() == ".exu")
            return entry.path().string();
    }
    return {};
}

// The installation, one page after the other; returns the uninstall file it left.
std::string Install(Shooter& shots, const std::string& script, const std::string& program) {
    ScriptedWizardUi ui;
    NoPrompts prompts;
    installer::wizard::WizardMain main(ui, prompts);
    DriveCountdown(&shots);
    if (!main.Start(installer::StartupSwitches::Read({script}), program)) {
        shots.Missing("the installation did not start");
        return {};
    }
    installer::wizard::frmex* window = main.Window();
    installer::wizard::frmexPages& pages = window->Pages();
    QCoreApplication::processEvents();

    if (installer::wizard::frmbg* background = main.Background()) {
        background->resize(1024, 640);
        QCoreApplication::processEvents();
        shots.Save(background, "wizard-background.png");
    } else {
        shots.Missing("no background window");
    }

    const char* const names[] = {"welcome",    "license", "readme", "information", "folder",
                                 "components", "group",   "ready",  "process",     "result"};
    auto shoot = [&](int step) {
        if (window->CurrentStep() != step) {
            shots.Missing("expected page " + std::to_string(step) + ", at page " +
                          std::to_string(window->CurrentStep()));
            return false;
        }
        QCoreApplication::processEvents();
        shots.Save(window, "wizard-" + std::to_string(step) + "-" + names[step] + ".png");
        return true;
    };
    auto next = [&] { window->cmds_Click(2); };

    if (!shoot(0))
        return {};
    next();
    if (!pages.chkaccept->isChecked())
        pages.chkaccept->click();
    if (!shoot(1))
        return {};
    next();
    if (!shoot(2))
        return {};
    next();
    pages.txtfname->setText(QStringLiteral("Jane Doe"));
    if (!shoot(3))
        return {};
    next();
    if (!shoot(4))
        return {};
    ui.answers.push_back(PromptAnswer::Yes); // make the folder
    next();
    if (!shoot(5))
        return {};
    next();
    if (!shoot(6))
        return {};
    next();
    if (!shoot(7))
        return {};

    // The Process page mid-run, once the bar is past half-way.
    bool midRun = false;
    ui.onProgress = [&](int percent) {
        if (!midRun && percent >= 50 && window->CurrentStep() == 8) {
            midRun = true;
            shots.Save(window, "wizard-8-process.png");
        }
    };
    next();
    ui.onProgress = nullptr;
    if (!midRun)
        shots.Missing("the run never passed half-way on the Process page");
    if (!main.State().RunSucceeded)
        shots.Missing("the installation did not succeed");
    if (!shoot(9))
        return {};

    const std::string exu = UninstallFile(main.State().AppDir);
    window->cmds_Click(0);
    Settle();
    return exu;
}

// The uninstall wizard as its shortcut starts it: Welcome with the repair option.
void UninstallWelcome(Shooter& shots, const std::string& exu, const std::string& program) {
    ScriptedWizardUi ui;
    NoPrompts prompts;
    installer::wizard::WizardMain main(ui, prompts);
    DriveCountdown(nullptr);
    if (!main.Start(installer::StartupSwitches::Read({"/u:" + exu}), program)) {
        shots.Missing("the uninstall did not start");
        return;
    }
    installer::wizard::frmex* window = main.Window();
    QCoreApplication::processEvents();
    if (window->Pages().repairer->isHidden())
        shots.Missing("the uninstall offers no repair");
    shots.Save(window, "uninstall-repair.png");
    window->cmds_Click(0);
    Settle();
}

std::string Sample(const Scratch& scratch, const std::string& given) {
    std::string folder = given;
    if (folder.empty()) {
        folder = scratch.Path("examples");
        const std::string command = "bash '" + std::string(KV_SOURCE_DIR) +
                                    "/scripts/make-examples.sh' '" + folder + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            return {};
    }
    const std::string script = folder + "/notekeeper/setup.ini";
    return fs::exists(script) ? script : std::string();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: Hoist1-shots OUT-FOLDER [SAMPLE-FOLDER]\n";
        return 2;
    }
    const std::string out = fs::absolute(argv[1]).string();
    const std::string given = argc == 3 ? fs::absolute(argv[2]).string() : std::string();
    Scratch scratch;
    if (!scratch.Ok()) {
        std::cerr << "Hoist1-shots: cannot make a scratch folder\n";
        return 1;
    }
    // Never the desktop: without a platform named, the offscreen one.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::error_code error;
    fs::create_directories(out, error);

    const std::string script = Sample(scratch, given);
    if (script.empty()) {
        std::cerr << "Hoist1-shots: the Notekeeper sample could not be made\n";
        return 1;
    }
    // The installer only needs a file to stand for its own program.
    const std::string program = scratch.Path("prog/Hoist1");
    fs::create_directories(scratch.Path("prog"), error);
    std::ofstream(program) << "program";

    QApplication app(argc, argv);
    QApplication::setApplicationName("Gantrix 1.0");
    Shooter shots(out);
    const std::string exu = Install(shots, script, program);
    if (exu.empty())
        shots.Missing("no uninstall file after the installation");
    else
        UninstallWelcome(shots, exu, program);
    return shots.Failures() == 0 ? 0 : 1;
}
