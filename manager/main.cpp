// keepvault: the whole command line is one archive path.
#include "ProgramSwitches.h"
#include "QtUserPrompt.h"
#include "frmMain.h"
#include "mdlMain.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char** argv) {
    if (const auto status = manager::ProgramSwitches::HandleInfoSwitch(argc, argv))
        return *status;
    std::unique_ptr<QApplication> app;
    {
        const manager::ProgramSwitches::DisplayGuard guard;
        app = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setApplicationName(QStringLiteral("Tessellar"));
    // The installed menu entry and icon (dist/); outside an installation the icon is
    // not found and the windows keep the toolkit's.
    QGuiApplication::setDesktopFileName(QStringLiteral(KV_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(KV_APP_ID)));
    manager::QtUserPrompt prompt;
    manager::SetPrompt(&prompt);
    auto window = manager::StartProgram(manager::CommandLinePath(QApplication::arguments()));
    if (!window)
        return 0;
    const int status = QApplication::exec();
    manager::SetPrompt(nullptr);
    return status;
}
