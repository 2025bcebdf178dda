// keepvault: the whole command line is one archive path.
#include "QtUserPrompt.h"
#include "frmMain.h"
#include "mdlMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessellar"));
    manager::QtUserPrompt prompt;
    manager::SetPrompt(&prompt);
    auto window = manager::StartProgram(manager::CommandLinePath(QApplication::arguments()));
    if (!window)
        return 0;
    const int status = QApplication::exec();
    manager::SetPrompt(nullptr);
    return status;
}
